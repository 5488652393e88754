// The sink's settings, pins and seeking, and what it hands to its private graph.

#include "baseclasses/task_memory.h"
#include "graph/sink/arrival_statistics.h"
#include "platform/guid_text.h"
#include "tests/graph/sink_rig.h"
#include "tests/graph/stand_ins.h"

#include <zelto/profile_views.h>

#include <gmock/gmock.h>
#include <ocidl.h>

#include <cstring>

namespace zelto::test {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;

constexpr REFERENCE_TIME kSecond = kUnitsPerSecond;

std::vector<std::wstring> PinNames(IBaseFilter* filter, PIN_DIRECTION direction = PINDIR_INPUT)
{
    std::vector<std::wstring> names;
    for (IPin* pin : PinsOf(filter, direction)) {
        // QueryId allocates the string for its caller, so each pin gets an owner of its own.
        TaskMemory<WCHAR> id;
        Require(pin->QueryId(id.Put()));
        names.push_back(id.Get());
    }
    return names;
}

// Lists the pages by the first field of their GUIDs, which is enough to tell them apart here.
// Asking a sink for its pages also makes it derive the profile's calculated values, and one test
// calls this for that effect alone.
std::vector<DWORD> PagesOf(IUnknown* object)
{
    CAUUID pages;
    Require(Query<ISpecifyPropertyPages>(object)->GetPages(&pages));
    std::vector<DWORD> ids;
    for (const GUID& page : std::span(pages.pElems, pages.cElems))
        ids.push_back(page.Data1);
    // The caller of GetPages owns the array, which can go once the numbers are copied.
    CoTaskMemFree(pages.pElems);
    return ids;
}

// Subpictures go straight to the muxer, so a stand-in for that sees just what the sink passes on.
Stream Subpictures(std::vector<Packet> packets = {})
{
    Stream stream = Packets(CMediaType(MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE), packets);
    // Two buffers of 100 bytes are few enough for a test to take them all and then see what
    // happens to the next request.
    stream.buffers = {.cBuffers = 2, .cbBuffer = 100};
    return stream;
}

// The test's thread takes the place of the sources' own.
struct HandFedSink : SinkRig {
    explicit HandFedSink(int streams)
    {
        // The sink already holds this profile, and the setting still counts because the private
        // graph is not built before Pause.
        Set("filtergraph:muxer.clsid=" + ToUtf8(GuidText(kStandInMuxerClass)));
        source = Feed(std::vector(streams, Subpictures()));
        // The sink is paused without its graph, so the source's own thread does not start and
        // cannot deliver packets between those of the test.
        Require(sink->Pause());
    }

    RecordingPin& MuxerPin(int index)
    {
        ComPtr<IGraphBuilder> inner;
        ComPtr<IBaseFilter> muxer;
        Require(renderer->GetInternalGraph(inner.Put()));
        Require(inner->FindFilterByName(L"mpeg4mux", muxer.Put()));
        return *static_cast<RecordingPin*>(static_cast<StandInMuxer*>(muxer.Get())->GetPin(index));
    }
    // Takes the path of a real source: a buffer from the connection's allocator, the packet
    // written into it, then delivery. It waits if all buffers are out. A failure at any step is
    // returned, so tests can expect one.
    HRESULT Deliver(int stream, const Packet& packet)
    {
        ComPtr<IMediaSample> sample;
        RETURN_IF_FAILED(source->Pin(stream).GetDeliveryBuffer(sample));
        RETURN_IF_FAILED(WritePacket(packet, sample));
        return source->Pin(stream).Deliver(sample);
    }
    // Runs before any member is destroyed, so the private graph stops while the muxer's class is
    // still registered and the source still connected.
    ~HandFedSink() { sink->Stop(); }

    const RegisteredClass muxerClass{kStandInMuxerClass, Create<StandInMuxer>};
    ComPtr<TestSource> source;
};

TEST(Sink, StartsAsAPreviewWithTheStandardProfileAndNoFile)
{
    const auto sink = NewSink();
    EXPECT_FALSE(Query<IZDRenderer>(sink)->IsEncodingEnabled());
    ComPtr<IZDProfile> profile, again;
    ASSERT_OK(Query<IZDProfileExchange>(sink)->GetProfile(profile.Put()));
    // Asking twice shows that the sink hands out one profile object and no copies, so a host's
    // changes reach the sink.
    ASSERT_OK(Query<IZDProfileExchange>(sink)->GetProfile(again.Put()));
    GUID guid;
    ASSERT_OK(profile->GetGUID(&guid));
    EXPECT_EQ(guid.Data1, 0x50000004u);
    EXPECT_EQ(profile.Get(), again.Get());
    EXPECT_THAT(PagesOf(sink), ElementsAre(0xA000002D, 0));

    ComPtr<IGraphBuilder> inner;
    // Nothing is connected and no file is named, so Pause fails. It must leave no private graph
    // behind, and Stop must still succeed.
    EXPECT_HR(sink->Pause(), E_INVALIDARG);
    EXPECT_HR(Query<IZDRenderer>(sink)->GetInternalGraph(inner.Put()), VFW_E_WRONG_STATE);
    EXPECT_OK(sink->Stop());

    const auto file = Query<IFileSinkFilter2>(sink);
    // 260 characters are the most that a name may have. The one with 261 is refused, and the
    // earlier name must survive that, as GetCurFile shows.
    const std::wstring longest(260, L'a');
    EXPECT_OK(file->SetFileName(longest.c_str(), nullptr));
    EXPECT_HR(file->SetFileName((longest + L'b').c_str(), nullptr), HRESULT(0x800700CE));
    TaskMemory<WCHAR> name;
    ASSERT_OK(file->GetCurFile(name.Put(), nullptr));
    EXPECT_EQ(name.Get(), longest);
}

TEST(Sink, OffersOneFreePinAndTakesWhatTheProfileLists)
{
    SinkRig rig;
    // With room for one audio stream, the tone on Input1 uses it up. The same type is then refused
    // on the free pin, Input3, while Input1 goes on accepting it.
    rig.Set("filtergraph:audio.stream.count=1");
    const auto source = rig.Feed({Pictures(), Tone(), Subpictures()});
    EXPECT_THAT(PinNames(rig.sink), ElementsAre(L"Input0", L"Input1", L"Input2", L"Input3"));
    EXPECT_THAT(PagesOf(rig.sink), ElementsAre(0xA000002B, 0xA000002C));
    EXPECT_THAT(PagesOf(rig.Pin(0)), ElementsAre());
    EXPECT_THAT(PagesOf(rig.Pin(1)), ElementsAre(0xA0000034));

    const CMediaType sound = Tone().types[0];
    EXPECT_OK(rig.Pin(1)->QueryAccept(&sound)) << "a pin's own stream";
    for (const CMediaType& refused :
         {sound, Pictures({.subtypes = {MEDIASUBTYPE_YVYU}}).types[0], CMediaType(MEDIATYPE_Text)})
        EXPECT_HR(rig.Pin(3)->QueryAccept(&refused), S_FALSE);

    // A connected pin takes a second ReceiveConnection from the pin it is already connected to, as
    // in a reconnection, but not from another one.
    EXPECT_OK(rig.Pin(1)->ReceiveConnection(&source->Pin(1), &sound));
    EXPECT_HR(rig.Pin(1)->ReceiveConnection(&source->Pin(0), &sound), VFW_E_ALREADY_CONNECTED);

    // Disconnect frees only the pin it is called on, so both ends need a call. Input1 then
    // disappears, and the others keep their names instead of moving up.
    ASSERT_OK(rig.Pin(1)->Disconnect());
    ASSERT_OK(source->Pin(1).Disconnect());
    EXPECT_THAT(PinNames(rig.sink), ElementsAre(L"Input0", L"Input2", L"Input3"));
}

TEST(Sink, AddsAFreePinWithEveryConnection)
{
    SinkRig rig;
    const auto source = rig.Feed({Pictures()});
    // These references keep both pin objects alive, whatever the sink does with its list after the
    // disconnection.
    const ComPtr<IPin> held = rig.Pin(0), spare = rig.Pin(1);
    ASSERT_OK(held->Disconnect());
    ASSERT_OK(source->Pin(0).Disconnect());
    ASSERT_OK(rig.graph.Connect(source, rig.sink));
    // The source has one stream, so the first listing shows one connected pin and two free ones.
    // By the second listing the surplus free pin is gone.
    EXPECT_THAT(PinNames(rig.sink), ElementsAre(L"Input0", L"Input1", L"Input2"));
    EXPECT_THAT(PinNames(rig.sink), ElementsAre(L"Input0", L"Input1")) << "one free pin is enough";
}

TEST(Sink, APinOrThePrivateGraphThatTheHostKeepsOutlivesTheSink)
{
    // The sink is a temporary that is released at the end of this statement, so the pin must keep
    // alive whatever QueryAccept needs.
    ComPtr<IPin> pin = FreePin(NewSink(), PINDIR_INPUT);
    const CMediaType type = Pictures().types[0];
    EXPECT_OK(pin->QueryAccept(&type));

    const LoadedCompanion companion;
    const TempFolder folder;
    // Declared outside the block, so that it is the reference that remains after the host's graph
    // and the sink are gone.
    ComPtr<IGraphBuilder> inner;
    {
        GraphRig graph;
        const auto sink = NewSink();
        graph.Add(sink);
        graph.Chain({graph.Add<TestSource>(Pictures()), sink});
        Require(Query<IZDRenderer>(sink)->SetPreviewOnly(FALSE));
        Require(Query<IFileSinkFilter>(sink)->SetFileName(FromPath(folder / "a").c_str(), nullptr));
        ASSERT_OK(graph.Pause());
        ASSERT_OK(Query<IZDRenderer>(sink)->GetInternalGraph(inner.Put()));
    }
    // The private source, the one filter without inputs, still knows its type.
    const auto filters = FiltersOf(inner);
    const auto source = std::ranges::find_if(filters, [](auto& f) { return PinNames(f).empty(); });
    ASSERT_NE(source, filters.end());
    EXPECT_OK(PinsOf(*source, PINDIR_OUTPUT).at(0)->QueryAccept(&type));
}

TEST(Sink, MayBeReleasedOnAnotherThreadWhileItsWindowHasMessagesWaiting)
{
    auto rig = std::make_unique<SinkRig>();
    rig->Feed({Pictures({.count = 1})});
    ASSERT_OK(rig->graph.Run());
    ComPtr<IGraphBuilder> inner;
    ASSERT_OK(rig->renderer->GetInternalGraph(inner.Put()));
    // The event makes the private graph post a message to the sink's window, which waits because
    // this thread is not pumping. Exchanging the pointer into a temporary drops the test's hold on
    // the private graph with this statement.
    ASSERT_OK(Query<IMediaEventSink>(std::exchange(inner, nullptr))->Notify(EC_USERABORT, 0, 0));
    // The picture may not have reached the file yet when the source's end came before Stop, and
    // the abort may cut the sink's own end short.
    const HRESULT stopped = rig->graph.Stop();
    ASSERT_TRUE(stopped == S_OK || stopped == E_FAIL || stopped == E_ABORT) << std::hex << stopped;
    // Takes a reference before the rig goes, so that the thread below releases the sink and not
    // the rig's destructor.
    ComPtr<IBaseFilter> sink = rig->sink;
    rig.reset();
    // Windows lets only the thread that created a window destroy it, so a release from elsewhere
    // has to ask this thread by message. Joining first makes sure that the message is in the queue
    // before the count starts.
    std::thread([&] { sink.Reset(); }).join();

    int messages = 0;
    // A null window handle fetches messages for every window of this thread. Dispatching them also
    // shows that the window procedure copes without its sink.
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++messages)
        DispatchMessageW(&message);
    EXPECT_GE(messages, 2) << "the event's, and the one that closes the window";
}

TEST(Sink, PreviewsWithTheFilterOfTheStreamsOwnPinAndPassesFlushesOn)
{
    SinkRig rig;
    ASSERT_OK(rig.renderer->SetPreviewOnly(TRUE));
    const auto source = rig.Feed({Tone(), Pictures()});
    const ComPtr<IPin> freed = rig.Pin(0);
    // With the tone's pin freed, the pictures are the only stream left but still sit on Input1.
    // Their preview must therefore be set under index 1, not 0.
    ASSERT_OK(freed->Disconnect());
    ASSERT_OK(source->Pin(0).Disconnect());

    const auto preview = MakeObject<RecordingSink>();
    ComPtr<IBaseFilter> given;
    HWND window;
    EXPECT_HR(rig.renderer->SetPreview(preview, 3, nullptr), E_INVALIDARG);
    EXPECT_HR(rig.renderer->GetPreview(given.Put(), 1, &window), VFW_E_NOT_FOUND);
    // Before this call GetPreview finds nothing at index 1; after it the same request succeeds.
    ASSERT_OK(rig.renderer->SetPreview(preview, 1, nullptr));
    ASSERT_OK(rig.renderer->GetPreview(given.Put(), 1, &window));

    ASSERT_OK(rig.graph.Run());
    ASSERT_EQ(rig.graph.WaitForEnd().value().code, EC_COMPLETE);
    EXPECT_EQ(preview->Packets().size(), 10u);
    // The first pass brings ten pictures. From 0.2 seconds on there are five left, so the
    // recording has to grow from 10 to 15.
    LONGLONG start = kSecond / 5;
    ASSERT_OK(rig.seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    // The pictures after a seek come from the source's thread, so they have to be waited for.
    EXPECT_TRUE(WaitUntil([&] { return preview->Packets().size() == 15; }));
    EXPECT_THAT(preview->Calls(), Contains("end flush"));
    // The rig did name a file, but a preview must not create it.
    EXPECT_FALSE(exists(rig.file));
}

TEST(Sink, WhileEncodingPassesOnEverythingButFlushesAndASecondEnd)
{
    HandFedSink rig(1);
    const ComPtr<IPin> pin = rig.Pin(0);
    const Packet packet{{1, 2, 3}, 0, kSecond};
    Packet changed = packet;
    // A new type travels on the sample itself, without a reconnection, and the sink has to hand it
    // on and adopt it for its pin.
    changed.type = CMediaType(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_DVD_SUBPICTURE);

    EXPECT_OK(pin->NewSegment(7, 9, 1));
    // The flush encloses a delivery to show both effects: the muxer hears of neither call, and the
    // sample sent in between still arrives.
    EXPECT_OK(pin->BeginFlush());
    EXPECT_OK(rig.Deliver(0, packet));
    EXPECT_OK(pin->EndFlush());
    EXPECT_OK(rig.Deliver(0, changed));
    EXPECT_OK(pin->EndOfStream());
    // The second end is accepted from upstream but must not reach the muxer, where the list below
    // has a single one.
    EXPECT_OK(pin->EndOfStream());
    const Recording seen = rig.MuxerPin(0).Recorded();
    EXPECT_THAT(seen.calls, ElementsAre("segment 7", "sample", "sample", "end"));
    EXPECT_THAT(seen.packets, ElementsAre(packet, changed));
    CMediaType type;
    ASSERT_OK(pin->ConnectionMediaType(type.Put()));
    EXPECT_EQ(type, changed.type);
    // The stand-in cannot reconnect, so it finds the type on the sample, and the private source
    // offers the new type alone.
    IPin* stream = rig.MuxerPin(0).GetConnected();
    EXPECT_OK(stream->QueryAccept(&*changed.type));
    EXPECT_HR(stream->QueryAccept(&Subpictures().types[0]), S_FALSE);
}

TEST(Sink, LendsThePrivateGraphsBuffersAndAFlushGetsPastAWaitForOne)
{
    HandFedSink rig(1);
    // This allocator lends out the buffers of the private graph. Once both are taken here, the
    // muxer's own allocator has none left either and times out at once.
    IMemAllocator* upstream = rig.source->Pin(0).Allocator();
    ComPtr<IMediaSample> first, second, third;
    ASSERT_OK(upstream->GetBuffer(first.Put(), nullptr, nullptr, 0));
    ASSERT_OK(upstream->GetBuffer(second.Put(), nullptr, nullptr, 0));
    EXPECT_EQ(first->GetSize(), 100);
    EXPECT_HR(rig.MuxerPin(0).Allocator()->GetBuffer(third.Put(), nullptr, nullptr, AM_GBF_NOWAIT),
              VFW_E_TIMEOUT);

    // Blocks in GetBuffer, since both buffers are held by the test. It can end only by Stop, which
    // decommits the allocator.
    std::thread waiter([&] {
        EXPECT_HR(upstream->GetBuffer(third.Put(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    });
    // Gives the waiter time to be inside GetBuffer, so that the flush really meets a wait.
    std::this_thread::sleep_for(20ms);
    // Flushes are swallowed while encoding, so the sink is turned to preview first to let this one
    // take the full way.
    EXPECT_OK(rig.renderer->SetPreviewOnly(TRUE));
    EXPECT_OK(rig.Pin(0)->BeginFlush());
    EXPECT_OK(rig.Pin(0)->EndFlush());
    EXPECT_OK(rig.sink->Stop());
    // Returns only if Stop has freed the waiter. It also has to come before the end of the test,
    // as the thread uses its local variables by reference.
    waiter.join();
    // The buffer was obtained before Stop, but a stopped sink refuses it all the same.
    EXPECT_HR(rig.source->Pin(0).Deliver(first), VFW_E_WRONG_STATE);
}

TEST(Sink, RunsAlsoWhenUpstreamAsksForNoBuffers)
{
    // An allocator without buffers could not be committed, and the private graph not paused.
    SinkRig rig;
    rig.Set("filtergraph:muxer.clsid=" + ToUtf8(GuidText(kStandInMuxerClass)));
    // The setting above names this class, which has to be registered by the time Pause builds the
    // private graph.
    const RegisteredClass muxerClass{kStandInMuxerClass, Create<StandInMuxer>};
    Stream asksNothing = Subpictures();
    asksNothing.buffers = {};
    rig.Feed({asksNothing});
    EXPECT_OK(rig.sink->Pause());
    EXPECT_OK(rig.sink->Stop());
}

TEST(Sink, TellsThePrivateGraphWhetherUpstreamStillReadsItsBuffers)
{
    // Another branch upstream may still read a buffer that a filter inside would write into.
    HandFedSink rig(1);
    const auto input = Query<IMemInputPin>(rig.Pin(0));
    ComPtr<IMemAllocator> allocator;
    ASSERT_OK(input->GetAllocator(allocator.Put()));
    // The private graph is already paused here, so each call has to reach the muxer's pin at once.
    // Going from TRUE to FALSE shows that the mark can also be taken back.
    for (const BOOL readOnly : {TRUE, FALSE}) {
        ASSERT_OK(input->NotifyAllocator(allocator, readOnly));
        EXPECT_EQ(rig.MuxerPin(0).IsReadOnly(), bool(readOnly));
    }
}

TEST(Sink, ItsPositionIsThatOfTheSlowestStream)
{
    HandFedSink rig(3);
    // Each packet starts at zero and ends at the given second, so the position follows the end
    // times.
    const auto deliver = [&](int stream, int seconds) {
        Require(rig.Deliver(stream, {{1}, 0, seconds * kSecond}));
        // The start value of -1 would show up if the call succeeded without writing a position.
        LONGLONG position = -1;
        Require(rig.seeking->GetCurrentPosition(&position));
        return position / kSecond;
    };
    // The lowest end counts, and a stream that has brought nothing counts as 0. So 9 alone gives
    // 0, 9 and 2 still give 0, then 9, 2 and 7 give 2, and 9, 8 and 7 give 7.
    EXPECT_EQ(deliver(0, 9), 0);
    EXPECT_EQ(deliver(1, 2), 0);
    EXPECT_EQ(deliver(2, 7), 2);
    EXPECT_EQ(deliver(1, 8), 7);
    // A new segment sets stream 1 back, and its next packet ends at 1. The lowest end would then
    // be 1, but the position stays at 7.
    ASSERT_OK(rig.Pin(1)->NewSegment(0, 0, 1));
    EXPECT_EQ(deliver(1, 1), 7) << "never backwards";

    LONGLONG position = -1;
    ASSERT_OK(rig.sink->Stop());
    EXPECT_OK(rig.seeking->GetCurrentPosition(&position));
    EXPECT_EQ(position, 0);
    EXPECT_HR(rig.seeking->GetCurrentPosition(nullptr), E_POINTER);
}

TEST(Sink, SeeksAudioFirstAndAnswersForTheLongestStream)
{
    // Notes when it is positioned, which only IMediaPosition can do. The video has no other.
    struct OldPin : Implements<CSourceStream, CPosPassThru> {
        OldPin(CSource& source, CMediaType type, std::vector<std::string>& calls)
            : Implements(source, L"Out"), type(type), calls(calls)
        {
        }
        HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override
        {
            // Hides seeking on the video pin, so that the sink has to fall back to IMediaPosition
            // there. The audio pin still offers it, but has nothing upstream that could carry it
            // out.
            if (iid == IID_IMediaSeeking && type.majortype == MEDIATYPE_Video) {
                *object = nullptr;
                return E_NOINTERFACE;
            }
            return Implements::NonDelegatingQueryInterface(iid, object);
        }
        HRESULT GetMediaType(int position, CMediaType& offered) override
        {
            offered = type;
            return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
        }
        HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES&) override { return S_OK; }
        HRESULT FillBuffer(IMediaSample*) override { return S_FALSE; }
        IPin* UpstreamPin() override { return nullptr; }
        STDMETHODIMP put_CurrentPosition(REFTIME seconds) override
        {
            calls.push_back((type.majortype == MEDIATYPE_Audio ? "audio " : "video ") +
                            std::to_string(int(seconds)));
            return S_OK;
        }
        const CMediaType type;
        std::vector<std::string>& calls;
    };

    std::vector<std::string> calls;
    SinkRig rig;
    LONGLONG time = -1;
    // Without any stream the length is zero and no error.
    EXPECT_OK(rig.seeking->GetDuration(&time));
    EXPECT_EQ(time, 0);
    const auto old = rig.graph.Add<CSource>(nullptr, GUID_NULL);
    // The video is connected first, so the audio coming first in the calls below cannot be due to
    // the order of the pins.
    for (const Stream& stream : {Pictures(), Tone()}) {
        old->AddStream<OldPin>(stream.types[0], calls);
        ASSERT_OK(rig.graph.Connect(old, rig.sink));
    }
    // Neither old pin can tell a duration, so the sink has no answer to give.
    EXPECT_HR(rig.seeking->GetDuration(&time), E_NOTIMPL);
    time = 3 * kSecond;
    EXPECT_OK(rig.seeking->SetPositions(&time, AM_SEEKING_AbsolutePositioning, nullptr, 0));
    EXPECT_THAT(calls, ElementsAre("audio 3", "video 3"));

    // The tone of 50 packets lasts two seconds and decides the answer over the one of 25. The old
    // pins that know no duration no longer make the call fail.
    rig.Feed({Tone({.count = 50}), Tone({.count = 25})});
    EXPECT_OK(rig.seeking->GetDuration(&time));
    EXPECT_EQ(time, 2 * kSecond);
    EXPECT_OK(rig.seeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME));
    EXPECT_HR(rig.seeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_FALSE);
}

TEST(Sink, InterleavesUnlessToldOtherwiseOrASplitterWouldStall)
{
    // In automatic mode the subtype decides, and two of those listed turn interleaving off. The
    // last two rows swap the outcome, to show that an explicit mode wins over the subtype.
    const struct {
        int mode;
        GUID subtypeInHostGraph;
        int sync;
    } cases[] = {{ZDSyncAutomatic, MEDIASUBTYPE_MJPG, 1},
                 {ZDSyncAutomatic, MEDIASUBTYPE_MPEG2_VIDEO, 0},
                 {ZDSyncAutomatic, FourccSubtype(0x0161), 0},
                 {ZDSyncOn, MEDIASUBTYPE_MPEG2_VIDEO, 1},
                 {ZDSyncOff, MEDIASUBTYPE_MJPG, 0}};
    for (const auto& [mode, subtype, sync] : cases) {
        SinkRig rig;
        rig.Feed({Pictures()});
        // This chain runs beside the sink and is not connected to it, so the sink must look
        // through the whole host graph for the subtype.
        rig.graph.Chain(
            {rig.graph.Add<TestSource>(Packets(CMediaType(MEDIATYPE_Video, subtype), {})),
             rig.graph.Add<RecordingSink>()});
        // Neither result is 7, so a 0 or 1 read back must have been written by the sink, over the
        // host's own value.
        rig.Set("mpeg4mux:sync=7");
        ASSERT_OK(rig.renderer->SetSyncMode(mode));
        ASSERT_OK(rig.sink->Pause());
        EXPECT_EQ(GetParamInt(ParamSetOf(rig.profile), "sync", "mpeg4mux"), sync) << mode;
        rig.sink->Stop();
    }
}

TEST(Sink, DerivesValuesFromItsInputsOrFromTheHostsSourceAndLeavesNoneOfItsOwn)
{
    SinkRig rig;
    rig.Feed({Pictures({.width = 320, .height = 240})});
    const auto calculator = Query<IZDProfileCalculator>(rig.profile);
    // The pages are prepared for as a run is.
    const auto derivedWidth = [&] {
        // The list is thrown away; the call is made because it has the sink calculate the values.
        PagesOf(rig.sink);
        return GetParamInt(ParamSetOf(rig.profile), "video.size.width", "resizer.0");
    };
    TaskMemory<ZDSource> stored;
    // The calculation fails with this type, so the width keeps the 64 from the rig's settings, and
    // the source that the sink lent to the calculator must be gone again.
    rig.Set(":video.resolution.calc.type=99");
    EXPECT_EQ(derivedWidth(), 64);
    EXPECT_HR(calculator->GetSource(stored.Put()), S_FALSE) << "after a failure";
    rig.Set(":video.resolution.calc.type=1");
    // Now the width comes from the connected input of 320 by 240. The sink again leaves no source
    // behind, so a later run cannot pick up old sizes.
    EXPECT_EQ(derivedWidth(), 320);
    EXPECT_HR(calculator->GetSource(stored.Put()), S_FALSE);

    const ZDSource hosts{.video = {{{ZDAspectPixel, 480, 360, 1, 1, 1, 25}}}, .videoCount = 1};
    // A source set by the host goes before the connected input, so the width is 480 and not 320,
    // and it stays stored afterwards.
    ASSERT_OK(calculator->SetSource(&hosts));
    EXPECT_EQ(derivedWidth(), 480);
    EXPECT_OK(calculator->GetSource(stored.Put()));
}

TEST(Sink, ReachesTheTeeAndTheMuxersPropertiesOnlyDuringARun)
{
    SinkRig rig;
    Stream subpictures = Subpictures();
    // Keeps the format of the pictures and changes just the subtype, so the stream counts as
    // subpictures.
    subpictures.types = {Pictures().types[0]};
    subpictures.types[0].subtype = MEDIASUBTYPE_DVD_SUBPICTURE;
    rig.Feed({Pictures(), subpictures});
    const auto properties = Query<IKsPropertySet>(rig.Pin(1));
    DWORD interval = 0, support = 0;
    const auto askForPalette = [&] {
        return properties->QuerySupported(AM_KSPROPSETID_DvdSubPic, 0, &support);
    };
    EXPECT_HR(rig.renderer->GetVideoPreviewSettings(0, &interval), VFW_E_WRONG_STATE);
    EXPECT_HR(askForPalette(), E_NOTIMPL);

    ASSERT_OK(rig.graph.Pause());
    EXPECT_OK(askForPalette());
    // The palette can be set but not read, so the support flags name setting alone.
    EXPECT_EQ(support, DWORD{KSPROPERTY_SUPPORT_SET});
    EXPECT_OK(rig.renderer->SetVideoPreviewSettings(FALSE, 0, 250));
    // S_FALSE reports that the preview is switched off, while the interval of 250 is kept and
    // returned.
    EXPECT_HR(rig.renderer->GetVideoPreviewSettings(0, &interval), S_FALSE);
    EXPECT_EQ(interval, 250u);
    EXPECT_HR(rig.renderer->SetVideoPreviewSettings(TRUE, 1, 0), VFW_E_NOT_FOUND);
}

TEST(Sink, MeasuresTheRateOverTheIntervalsThatItHasSeen)
{
    ArrivalStatistics statistics;
    auto now = ArrivalStatistics::Clock::now();
    const auto arrive = [&](int count, auto interval) {
        // The clock is a plain variable moved on by hand, so the figures do not depend on the
        // speed of the machine.
        while (count-- > 0)
            statistics.Count(now += interval);
        return statistics.Read(now);
    };
    EXPECT_EQ(arrive(5, 40ms).samples, 0u) << "the first reading starts the count";
    const IZDRendererPin::Statistics filling = arrive(11, 40ms);
    // The five samples before the first reading are left out, so this is 11 and not 16.
    EXPECT_EQ(filling.samples, 11u);
    EXPECT_EQ(filling.rate, 0) << "the first eleven samples fill the queues";
    // The twelfth sample ends the first interval that counts: one in 40 ms makes 25 a second.
    EXPECT_DOUBLE_EQ(arrive(1, 40ms).rate, 25);
    EXPECT_DOUBLE_EQ(arrive(127, 40ms).rate, 25) << "a full ring";
    // These 128 intervals of 20 ms push out all the older ones. If any 40 ms interval remained,
    // the rate would be below 50.
    const IZDRendererPin::Statistics later = arrive(128, 20ms);
    EXPECT_DOUBLE_EQ(later.rate, 50) << "the ring holds the last 128 intervals";
    // 11 + 1 + 127 + 128 samples make 267. The time since the first reading is 139 times 40 ms
    // plus 128 times 20 ms, or 8120 ms.
    EXPECT_EQ(later.samples, 267u);
    EXPECT_EQ(later.elapsed, 8120);
}

TEST(Sink, GivesTheTrueRateOfASteadySourceFromItsTwelfthSampleOn)
{
    using std::chrono::duration;
    for (const double perSecond : {0.5, 1.0, 23.976, 25.0, 29.97, 50.0, 100.0}) {
        ArrivalStatistics statistics;
        auto now = ArrivalStatistics::Clock::now();
        statistics.Read(now);
        // The stream starts a while after the reading began, as a graph's does.
        now += 3s;
        const auto interval = std::chrono::duration_cast<ArrivalStatistics::Clock::duration>(
            duration<double>(1 / perSecond));
        // Of 200 samples the first eleven do not count, which leaves 189 intervals, enough to go
        // past the 128 that the ring holds.
        for (int sample = 1; sample <= 200; ++sample) {
            statistics.Count(now += interval);
            const double rate = statistics.Read(now).rate;
            if (sample < 12)
                ASSERT_EQ(rate, 0) << "after " << sample << " samples";
            else
                ASSERT_NEAR(rate, perSecond, perSecond * 0.02)
                    << "at " << perSecond << " a second, after " << sample << " samples";
        }
    }
}

TEST(Sink, ABurstOfSamplesThatFillsTheQueuesIsNoPartOfTheRate)
{
    ArrivalStatistics statistics;
    auto now = ArrivalStatistics::Clock::now();
    statistics.Read(now);
    now += 3s;
    // If these counted, the first reading below would see eleven intervals in 50 ms, or 220 a
    // second instead of 25.
    for (int sample = 1; sample <= 11; ++sample)
        statistics.Count(now += 1ms);
    // Then 25 a second; the rate is read after so many samples of these.
    int measured = 0;
    // The counts are totals, so the rounds add 1, 9, 40 and 80 samples. The last total goes past
    // the ring's 128 intervals.
    for (const int readAfter : {1, 10, 50, 130}) {
        while (measured < readAfter) {
            statistics.Count(now += 40ms);
            ++measured;
        }
        EXPECT_DOUBLE_EQ(statistics.Read(now).rate, 25) << "after " << measured << " samples";
    }
}

TEST(Sink, APinCountsItsSamplesFromTheFirstReadingAfterAPause)
{
    HandFedSink rig(1);
    const auto pin = Query<IZDRendererPin>(rig.Pin(0));
    const Packet packet{{1, 2, 3}, 0, kSecond};
    const auto read = [&] {
        IZDRendererPin::Statistics statistics;
        // Fills the structure with a nonzero pattern, so that zeros found later must come from
        // GetStatistics. Every byte is compared, padding included.
        std::memset(&statistics, 0xA5, sizeof statistics);
        Require(pin->GetStatistics(&statistics));
        return statistics;
    };
    const auto isZero = [](const IZDRendererPin::Statistics& statistics) {
        const auto bytes = std::as_bytes(std::span(&statistics, 1));
        return std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; });
    };
    EXPECT_HR(pin->GetStatistics(nullptr), E_POINTER);
    // The second round repeats the first after Stop and Pause, and would see old counts if a pause
    // did not start afresh.
    for (int run = 1; run <= 2; ++run) {
        // This sample comes before the first reading, which starts the count, so that reading is
        // still all zeros.
        ASSERT_OK(rig.Deliver(0, packet));
        EXPECT_TRUE(isZero(read())) << "run " << run;
        for (int sample = 1; sample <= 11; ++sample)
            ASSERT_OK(rig.Deliver(0, packet));
        const IZDRendererPin::Statistics filling = read();
        EXPECT_EQ(filling.samples, 11u);
        EXPECT_EQ(filling.rate, 0) << "the first eleven samples fill the queues";
        // Real time passes here, perhaps less than a millisecond, so neither the elapsed time nor
        // the rate has an exact expected value.
        EXPECT_GE(filling.elapsed, 0);
        ASSERT_OK(rig.Deliver(0, packet));
        EXPECT_GT(read().rate, 0);
        ASSERT_OK(rig.sink->Stop());
        ASSERT_OK(rig.sink->Pause());
    }
}

} // namespace
} // namespace zelto::test
