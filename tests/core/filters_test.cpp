#include "baseclasses/task_memory.h"
#include "core/encoder_filter.h"
#include "core/param_set.h"
#include "core/param_set_proxy.h"
#include "core/params.h"
#include "core/persisted_settings.h"
#include "core/zero_renderer.h"
#include "tests/support/graph_rig.h"

#include <gmock/gmock.h>

#include <deque>

namespace zelto::test {
namespace {

constexpr REFERENCE_TIME kFrame = kUnitsPerSecond / 25;

// Codes a picture as 'K' or 'p', and gives them out three at a time.
class FakeEncoder final : public CZeltoEncoderFilter {
public:
    FakeEncoder() : CZeltoEncoderFilter(nullptr, GUID_NULL) {}
    using CZeltoEncoderFilter::LoadChapters;

    std::string_view failsIn;

private:
    HRESULT Init(const CMediaType*, DWORD, DWORD, DWORD) override { return S_OK; }
    HRESULT Exit() override { return S_OK; }
    HRESULT OnStart() override { return S_OK; }
    HRESULT OnStop() override { return S_OK; }
    HRESULT OnSeek(REFERENCE_TIME, REFERENCE_TIME) override { return S_OK; }

    HRESULT Types(int position, CMediaType& type) override
    {
        type = CMediaType(MEDIATYPE_Video, MEDIASUBTYPE_MJPG);
        type.SetSampleSize(0);
        type.SetFormat(FORMAT_VideoInfo, VIDEOINFOHEADER{});
        return position == 0 ? S_OK : VFW_S_NO_MORE_ITEMS;
    }
    HRESULT Add(IMediaSample*, bool forceKeyFrame) override
    {
        m_pending.push_back(forceKeyFrame ? 'K' : 'p');
        return Or("Add", m_pending.size() == 3 ? kOutputReady : kNoOutputYet);
    }
    HRESULT Get(IMediaSample* unit) override
    {
        if (m_pending.empty())
            return kNoUnit;
        SetSampleData(unit, {&m_pending.front(), 1});
        m_pending.pop_front();
        return Or("Get", m_pending.empty() ? kLastUnit : kMoreUnits);
    }
    HRESULT Flush() override { return Or("Flush", kOutputReady); }

    HRESULT Or(std::string_view call, HRESULT hr) const
    {
        return call == failsIn ? E_ACCESSDENIED : hr;
    }

    std::deque<BYTE> m_pending;
};

TEST(EncoderFilter, SkipsPrerollForcesKeyFramesAtChaptersAndDrainsAtTheEnd)
{
    const auto set = NewParamSet();
    SetParamUI4(set, 2, "chapters.count", "chapters");
    SetParamInt(set, 2 * kFrame, "chapter.time.0", "chapters");
    SetParamInt(set, 6 * kFrame - 1, "chapter.time.1", "chapters");
    const Stream pictures = Pictures({.count = 8});
    std::vector<Packet> packets = pictures.AllPackets();
    packets[0].start = -1;

    GraphRig rig;
    const auto encoder = rig.Add<FakeEncoder>();
    const auto sink = rig.Add<RecordingSink>();
    ASSERT_OK(encoder->LoadChapters(set));
    rig.Chain({rig.Add<TestSource>(Packets(pictures.types[0], packets)), encoder, sink});
    ASSERT_OK(rig.RunToCompletion());

    std::string coded;
    for (const Packet& packet : sink->Packets())
        coded += packet.data.at(0);
    EXPECT_EQ(coded, "pKppKpp");
    IZDEncoderStatistics::Statistics statistics;
    ASSERT_OK(Query<IZDEncoderStatistics>(encoder)->GetStatistics(&statistics));
    EXPECT_EQ(statistics.frames, 7u);
    EXPECT_GT(statistics.framesPerSecond, 0);
}

TEST(EncoderFilter, ReportsEveryFailureOfTheCodecToTheGraph)
{
    for (const char* call : {"Add", "Get", "Flush"}) {
        Stream pictures = Pictures();
        pictures.abortsOnFailure = false;
        GraphRig rig;
        const auto encoder = rig.Add<FakeEncoder>();
        encoder->failsIn = call;
        rig.Chain({rig.Add<TestSource>(pictures), encoder, rig.Add<RecordingSink>()});
        EXPECT_HR(rig.RunToCompletion(), E_ACCESSDENIED) << call;
    }
}

TEST(EncoderFilter, StoppingWhileDownstreamIsStuckRaisesNoError)
{
    GraphRig rig;
    const auto sink = rig.Add<RecordingSink>(SinkOptions{.holdAfter = 1});
    const auto source = rig.Add<TestSource>(Pictures({.count = kEndless}));
    rig.Chain({source, rig.Add<FakeEncoder>(), sink});
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return sink->IsHolding() && source->Pin().Taken() >= 11; }));
    EXPECT_OK(rig.Stop());
    EXPECT_FALSE(rig.WaitForEnd(std::chrono::milliseconds(0)));
}

TEST(EncoderFilter, OutputBuffersHaveAFloorAndNeverWrap)
{
    const auto bufferSize = [](LONG width, LONG height) -> LONG {
        CMediaType type = Pictures().types[0];
        auto& picture = FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo)->bmiHeader;
        picture.biWidth = width;
        picture.biHeight = height;
        GraphRig rig;
        const auto encoder = rig.Add<FakeEncoder>();
        rig.Chain({rig.Add<TestSource>(Packets(type, {})), encoder});
        ALLOCATOR_PROPERTIES request{};
        const HRESULT hr = encoder->DecideBufferSize(MakeObject<CMemAllocator>(), request);
        return FAILED(hr) ? hr : request.cbBuffer;
    };
    EXPECT_EQ(bufferSize(1920, -1080), 3110400);
    EXPECT_EQ(bufferSize(16, 16), 2 << 20);
    EXPECT_HR(bufferSize(65536, 65536), E_OUTOFMEMORY);
}

TEST(ZeroRenderer, CompletesAndAnswersLikeAFileSink)
{
    GraphRig rig;
    const ComPtr<IBaseFilter> sink = NewZeroRenderer();
    rig.Add(sink);
    rig.Chain({rig.Add<TestSource>(Tone()), sink});
    EXPECT_OK(rig.RunToCompletion());
    ULONGLONG received = 0;
    for (const Packet& packet : Tone().AllPackets())
        received += packet.data.size();

    const auto file = Query<IFileSinkFilter2>(sink);
    const std::wstring longest(260, L'a');
    EXPECT_OK(file->SetFileName(longest.c_str(), nullptr));
    EXPECT_HR(file->SetFileName((longest + L'b').c_str(), nullptr), 0x800700CE);
    TaskMemory<WCHAR> name;
    EXPECT_OK(file->GetCurFile(name.Put(), nullptr));
    EXPECT_EQ(name.Get(), longest);

    ComPtr<IPin> pin;
    ASSERT_OK(sink->FindPin(L"Input", pin.Put()));
    const auto stream = Query<IStream>(pin);
    STATSTG status;
    // What it took tells a host how large a first pass coded a stream.
    EXPECT_OK(stream->Stat(&status, STATFLAG_NONAME));
    EXPECT_EQ(status.cbSize.QuadPart, received);
    stream->Write("0123456789", 10, nullptr);
    stream->Write("0123456789", 10, nullptr);
    EXPECT_OK(stream->Stat(&status, STATFLAG_NONAME));
    EXPECT_EQ(status.cbSize.QuadPart, received + 20);
}

template <HRESULT kAnswer>
class Adapter final : public CParamSetProxy {
public:
    using CParamSetProxy::CParamSetProxy;
    HRESULT ApplyParamSet(IZDParamSet*, const char*) override { return kAnswer; }
};

TEST(ParamSetProxy, IsOneObjectWithItsFilter)
{
    const auto proxy = MakeObject<Adapter<S_OK>>();
    const auto identity = Query<IUnknown>(proxy);
    EXPECT_FALSE(Query<IBaseFilter>(proxy));
    ComPtr<IUnknown> inner;
    EXPECT_HR(proxy->GetFilter(inner.Put()), S_FALSE);

    proxy->SetFilter((new RecordingSink({}, identity))->NonDelegatingUnknown());
    const auto filter = Query<IBaseFilter>(proxy);
    EXPECT_EQ(Query<IUnknown>(filter), identity);
    EXPECT_OK(Query<IZDObjectParamSet>(filter)->SetParamSet(nullptr, nullptr));
}

TEST(ParamSetProxy, LetsAFilterThatCanConfigureItself)
{
    const auto proxy = MakeObject<Adapter<S_OK>>();
    proxy->SetFilter((new Adapter<S_FALSE>(proxy->GetOwner()))->NonDelegatingUnknown());
    EXPECT_HR(Query<IZDObjectParamSet>(proxy)->SetParamSet(nullptr, nullptr), S_FALSE);
    EXPECT_EQ(Query<IZDParamSetProxy>(proxy).Get(), static_cast<IZDParamSetProxy*>(proxy.Get()));
}

template <class Record>
struct Persisted final : ComObject<CZeltoPersistStream<Record, 1>> {
    STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
    Record SettingsToSave() override { return record; }
    HRESULT LoadSettings(const Record& loaded) override { return SetOut(&record, loaded); }

    Record record{};
};

TEST(PersistedSettings, LoadOnlyFromABlockOfTheirOwnSize)
{
    ComPtr<IStream> stream;
    ASSERT_OK(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    const auto saved = MakeObject<Persisted<GUID>>();
    saved->record = MEDIATYPE_Video;
    ASSERT_OK(saved->Save(stream, TRUE));
    ULARGE_INTEGER size;
    stream->Seek({}, STREAM_SEEK_CUR, &size);
    EXPECT_EQ(size.QuadPart, 44u);
    saved->GetSizeMax(&size);
    EXPECT_EQ(size.QuadPart, 48u);

    const auto loaded = MakeObject<Persisted<GUID>>();
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    EXPECT_OK(loaded->Load(stream));
    EXPECT_EQ(loaded->record, MEDIATYPE_Video);
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    EXPECT_HR(MakeObject<Persisted<DWORD>>()->Load(stream), E_FAIL);
}

} // namespace
} // namespace zelto::test
