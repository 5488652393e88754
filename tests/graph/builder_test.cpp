#include "tests/graph/builder_rig.h"
#include "tests/graph/plugin_rig.h"
#include "tests/graph/stand_ins.h"

#include "baseclasses/task_memory.h"

#include <zelto/foreign/media_subtypes.h>
#include <zelto/profile_views.h>

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// The default profile, at 64x48, with stand-ins for its video encoder, watermark and muxer.
struct LayoutRig : BuilderRig {
    // The section before a colon holds for the settings after it until the next one. The output
    // size equals that of the default test pictures, so a case scales only if it changes the
    // source.
    LayoutRig() : BuilderRig(kStandardMpeg4)
    {
        Set(Format("filtergraph:muxer.clsid=%s muxer.name=muxer video.encoder.name.mpeg4.0=encoder "
                   "video.encoder.clsid.mpeg4.0=%s video.watermark.clsid.mpeg4.0=%s "
                   "resizer.0:video.size.width=64 video.size.height=48",
                   kStandInMuxerClass, kPassThroughClass, kPassThroughClass));
    }

    // Those of the filters, the source aside.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const ComPtr<IBaseFilter>& filter : FiltersOf(graph.Graph()))
            names.push_back(NameOf(filter));
        // Removes every filter of that name, so tests with several sources still see just what the
        // builder added.
        std::erase(names, "source");
        return names;
    }

    // The names of the filters downstream, along each one's first output.
    static std::string PathFrom(IPin* output)
    {
        // An unconnected pin ends the walk with an empty string. A filter whose first output is
        // unconnected therefore leaves a space after its name, while one without outputs, such as
        // the file writer, does not.
        const ComPtr<IPin> input = PeerOf(output);
        if (!input)
            return "";
        PIN_INFO info;
        Require(input->QueryPinInfo(&info));
        // QueryPinInfo hands out a reference to the filter; adopting it makes sure that it is
        // released.
        const auto filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
        const std::vector<ComPtr<IPin>> outputs = PinsOf(filter, PINDIR_OUTPUT);
        // Second and later outputs are not followed, so a branch to a preview does not appear in
        // the path.
        return NameOf(filter) + (outputs.empty() ? "" : " " + PathFrom(outputs[0]));
    }

    static std::string NameOf(IBaseFilter* filter)
    {
        FILTER_INFO info;
        Require(filter->QueryFilterInfo(&info));
        // The temporary takes over the graph reference from QueryFilterInfo and drops it at once.
        ComPtr<IFilterGraph>::Adopt(info.pGraph);
        return ToUtf8(info.achName);
    }

    // Registered for the lifetime of the rig, because Render creates these filters by their class.
    const RegisteredClass passThrough{kPassThroughClass, Create<PassThrough>};
    const RegisteredClass muxer{kStandInMuxerClass, Create<StandInMuxer>};
};

// Ends in a space so that further names can be appended to it.
const std::string kPlainVideo = "mediatype.0 resizer.0 frame_rate.0 ";
const std::string kVideoEnding = "preview.0 encoder muxer filewriter";

// Has neither a format block nor packets: enough to see where a stream is routed, but not meant to
// be played.
Stream Coded(REFGUID major, REFGUID subtype)
{
    return Packets(CMediaType(major, subtype), {});
}

bool IsRgb24(const CMediaType& type)
{
    return type.subtype == MEDIASUBTYPE_RGB24;
}

TEST(GraphBuilder, ActsOnlyWithAProfileAGraphAndAFileName)
{
    LayoutRig rig;
    const auto pins = rig.Source({Pictures()});
    // Replaces the rig's prepared builder with an empty one, so that the getters can be seen
    // before anything is set.
    ASSERT_OK(CreateObjectInstance(CLSID_ZDGraphBuilder, rig.builder));
    ComPtr<IZDProfile> profile;
    Bstr name;
    EXPECT_HR(rig.builder->GetProfile(profile.Put()), E_NOINTERFACE);
    EXPECT_OK(rig.builder->GetFileName(name.Put()));
    EXPECT_EQ(name.Get(), nullptr);
    EXPECT_HR(rig.builder->SetProfile(nullptr), E_POINTER);

    ASSERT_OK(rig.builder->SetFileName(L"a.b"));
    ASSERT_OK(rig.builder->SetProfile(rig.profile));
    ASSERT_OK(rig.builder->SetFilterGraph(rig.graph.Graph()));
    // Profile and graph are set by now, so the file name is the cause: the three characters of
    // "a.b" are refused, the four of "a.bc" are accepted. Reset has the same requirement as
    // Render.
    EXPECT_HR(rig.Render(pins), VFW_E_CANNOT_RENDER);
    EXPECT_HR(rig.builder->Reset(), VFW_E_CANNOT_RENDER);
    ASSERT_OK(rig.builder->SetFileName(L"a.bc"));
    EXPECT_OK(rig.Render(pins));
}

TEST(GraphBuilder, BadEntriesChangeNothing)
{
    LayoutRig rig;
    const auto pins = rig.Source({Pictures(), Tone()});
    // Connects the first pin, which makes it the bad entry in the later call.
    ASSERT_OK(rig.Render({pins[0]}));
    const std::vector<std::string> before = rig.Names();
    EXPECT_HR(rig.builder->render_graph_ex(nullptr, 0, FALSE), E_POINTER);
    // A good entry stands first here and in the next call. Its filters must not appear either, so
    // a bad entry further on has to stop the whole render.
    EXPECT_HR(rig.Render({pins[1], {}}), E_POINTER);
    EXPECT_HR(rig.Render({pins[1], pins[0]}), VFW_E_ALREADY_CONNECTED);
    // A negative count is no error; it renders nothing.
    EXPECT_OK(rig.builder->render_graph_ex(pins.data(), -1, FALSE));
    EXPECT_EQ(rig.Names(), before);
}

TEST(GraphBuilder, TheVideoChainFollowsTheSourceAndTheSettings)
{
    const std::string deinterlace = "deinterlacer.0:video.deinterlace=1";
    const std::string deinterlacedFirst = "mediatype.0 deinterlacer.0 resizer.0 frame_rate.0 ";
    const std::string resizedFirst = "mediatype.0 resizer.0 deinterlacer.0 frame_rate.0 ";
    // The target is 64x48, or 3072 pixels. A 48x64 source has just as many and is deinterlaced
    // first; one of 66x48 has 3168 and is shrunk first.
    const struct {
        PictureOptions source;
        std::string settings;
        std::string chain;
        // Zero leaves the calculator alone. With 640 the resizer moves forward although the
        // connected pictures are 64x48, so the size given to the calculator counts too.
        ULONG widthForCalculator = 0;
    } cases[] = {
        {{}, "", kPlainVideo},
        {{.subtypes = {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_YV12}},
         "",
         "mediatype.0 colorspace.0 resizer.0 frame_rate.0 "},
        {{.width = 48, .height = 64}, deinterlace, deinterlacedFirst},
        {{.width = 66}, deinterlace, resizedFirst},
        {{}, deinterlace, resizedFirst, 640},
        {{}, "watermark.0:video.watermark.enabled=1", kPlainVideo + "watermark.0 "},
        {{}, Format("filtergraph:video.resize.proxy.mpeg4.0=%s", kUnknownClass), kPlainVideo}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        LayoutRig rig;
        // The default comes first so that a case can switch deinterlacing on again with a later
        // setting.
        rig.Set("deinterlacer.0:video.deinterlace=0 " + c.settings);
        if (c.widthForCalculator) {
            ZDSource source{.videoCount = 1};
            source.video[0].format = {ZDAspectPixel, c.widthForCalculator, 48, 1, 1, 1, 25};
            // Has to happen before the render, which decides the order of the chain.
            ASSERT_OK(Query<IZDProfileCalculator>(rig.profile)->SetSource(&source));
        }
        const auto pins = rig.Source({Pictures(c.source)});
        ASSERT_OK(rig.Render(pins));
        EXPECT_EQ(rig.PathFrom(pins[0].pin), c.chain + kVideoEnding);
    }
}

TEST(GraphBuilder, StreamsAreNumberedByKindAndShareOneMuxer)
{
    LayoutRig rig;
    // The DTS stream goes to the muxer without an encoder but still takes audio number 0, which is
    // why the tone becomes aacenc.1. The text stream stays unconnected.
    const auto pins = rig.Source({Coded(MEDIATYPE_Audio, kSubtypeWaveDts),
                                  Coded(MEDIATYPE_Text, GUID_NULL), Pictures(), Tone(), Stream{},
                                  Coded(MEDIATYPE_Video, MEDIASUBTYPE_DVD_SUBPICTURE)});
    // An audio encoder class that cannot be created does not fail the render: stream 1 still gets
    // its aacenc.1.
    rig.Set(Format("filtergraph:audio.encoder.clsid.aac.1=%s", kUnknownClass));
    ASSERT_OK(rig.Render(pins));
    EXPECT_EQ(rig.PathFrom(pins[0].pin), "muxer filewriter");
    EXPECT_EQ(rig.PathFrom(pins[1].pin), "");
    EXPECT_THAT(rig.PathFrom(pins[2].pin), testing::EndsWith(kVideoEnding));
    EXPECT_EQ(rig.PathFrom(pins[3].pin), "aacenc.1 muxer filewriter");
    EXPECT_EQ(rig.PathFrom(pins[5].pin), "muxer filewriter");

    // A later render counts from 0 again, and a later name reaches the writer.
    const auto more = rig.Source({Tone()});
    ASSERT_OK(rig.Render(more));
    EXPECT_THAT(rig.PathFrom(more[0].pin), testing::AllOf(testing::StartsWith("aacenc.0 aacenc.0"),
                                                          testing::EndsWith(" muxer filewriter")));
    // Set after rendering, so the builder has to pass the name on to the writer already in the
    // graph.
    ASSERT_OK(rig.builder->SetFileName(L"other.mp4"));
    ComPtr<IBaseFilter> writer;
    ASSERT_OK(rig.graph.Graph()->FindFilterByName(L"filewriter", writer.Put()));
    TaskMemory<WCHAR> name;
    ASSERT_OK(Query<IFileSinkFilter>(writer)->GetCurFile(name.Put(), nullptr));
    EXPECT_STREQ(name.Get(), L"other.mp4");

    ASSERT_OK(rig.builder->Reset());
    // What remains are the two sources, which the test added and not the builder.
    EXPECT_EQ(FiltersOf(rig.graph.Graph()).size(), 2u);
}

TEST(GraphBuilder, AFailureTakesOutAllThatWasAdded)
{
    const struct {
        std::string settings;
        HRESULT result;
    } cases[] = {
        {"filtergraph:video.stream.codec.0=", E_FAIL},
        {"filtergraph:video.resize.proxy.mpeg4.0={nonsense}", CO_E_CLASSSTRING},
        {Format("filtergraph:video.encoder.clsid.mpeg4.0=%s", kUnknownClass), REGDB_E_CLASSNOTREG},
        {Format("filtergraph:video.resize.proxy.mpeg4.0=%s", kPassThroughClass), E_NOINTERFACE},
        {"frame_rate.0:video.framerate.method=3", E_FAIL}};
    for (const auto& c : cases) {
        LayoutRig rig;
        rig.Set(c.settings);
        // The tone comes first, so a failure in the video chain also has to undo an audio branch,
        // down to the connection of the source pin.
        const auto pins = rig.Source({Tone(), Pictures()});
        EXPECT_HR(rig.Render(pins), c.result) << c.settings;
        EXPECT_THAT(rig.Names(), ElementsAre()) << c.settings;
        EXPECT_EQ(PeerOf(pins[0].pin), nullptr);
    }
}

TEST(GraphBuilder, AFirstPassEndsInNullSinksThatOutliveResetAndHoldNothingUp)
{
    LayoutRig rig;
    ASSERT_OK(rig.profile->SetRateCtrl(3));
    const auto pins = rig.Source({Pictures(), Tone()});
    // The second round checks that leftovers do harm to nothing: the run completes with the two
    // old null renderers, now unconnected, still in the graph.
    for (int run = 1; run <= 2; ++run) {
        ASSERT_OK(rig.Render(pins));
        EXPECT_OK(rig.graph.RunToCompletion());
        ASSERT_OK(rig.builder->Reset());
        // A run leaves one null renderer for each of the two streams, so there are 2 names after
        // the first and 4 after the second.
        EXPECT_THAT(rig.Names(), testing::AllOf(testing::SizeIs(2 * run),
                                                testing::Each(HasSubstr("ZeroRenderer"))));
    }
    // A first pass yields statistics and no movie.
    EXPECT_FALSE(std::filesystem::exists(rig.file));
    EXPECT_OK(rig.profile->RemoveTwoPassFiles());
}

TEST(GraphBuilder, APreviewGetsAConverterOnlyIfItNeedsOne)
{
    for (const BOOL previewOnly : {TRUE, FALSE}) {
        for (const bool wantsRgb : {true, false}) {
            LayoutRig rig;
            // A first pass needs no muxer or writer, and deinterlacing is off, so the number of
            // filters below is fixed.
            rig.Set("rate_control=3 deinterlacer.0:video.deinterlace=0");
            const auto preview =
                MakeObject<RecordingSink>(SinkOptions{.accepts = wantsRgb ? IsRgb24 : nullptr});
            auto pins = rig.Source({Pictures()});
            pins[0].previewFilter = preview;
            ASSERT_OK(rig.Render(pins, previewOnly));
            // Preview only gives the three filters of the plain chain and the preview itself, 4 in
            // all. The full render adds preview.0, the encoder and a null renderer, which makes 7.
            // A sink that insists on RGB costs one more, the converter.
            EXPECT_EQ(rig.Names().size(), (previewOnly ? 4u : 7u) + wantsRgb);
            ASSERT_OK(rig.graph.RunToCompletion());
            EXPECT_EQ(preview->Packets().size(), 10u);
            EXPECT_EQ(IsRgb24(preview->Pin().CurrentMediaType()), wantsRgb);
            ASSERT_OK(rig.builder->Reset());
            // Reset takes the given preview out of the graph after a preview-only render and
            // leaves it there after a full one.
            EXPECT_EQ(preview->Graph() == nullptr, previewOnly);
        }
    }
}

TEST(GraphBuilder, ASourceThatReconnectsWithAnotherSizeInMidStreamIsScaledToTheSameFrame)
{
    LayoutRig rig;
    const Stream small = Pictures(), large = Pictures({.width = 128, .height = 96});
    // Declared ahead of the stream because the packet function refers to it; it is filled further
    // down, before the graph runs.
    std::vector<ZDRenderPin> pins;
    Stream stream = small;
    // The buffers are agreed on while the small type is connected, so they have to be big enough
    // for the large pictures from the start.
    stream.buffers = large.buffers;
    stream.packet = [&](int index, const CMediaType& type) {
        // From the sixth picture on the source has another size. It announces this on the live
        // connection first, so that the picture is read with its new type.
        if (index == 5)
            ThrowHError(PeerOf(pins[0].pin)->ReceiveConnection(pins[0].pin, &large.types[0]));
        // In 4:2:0 the luma is two thirds of the data, so a third is half of the luma: 1536 of
        // 4608 bytes at 64x48.
        Packet packet = (index < 5 ? small : large).packet(index, type);
        // The lower half of the luma is bright; read at the old size, it would all be dark.
        const size_t half = packet.data.size() / 3;
        // The inner fill returns the place where it stopped, and the outer one goes on from there.
        std::fill_n(std::fill_n(packet.data.begin(), half, 50), half, 200);
        return packet;
    };
    const auto preview = MakeObject<RecordingSink>();
    pins = rig.Source({stream});
    pins[0].previewFilter = preview;
    rig.Set("resizer.0:video.par.width=1 video.par.height=1");
    ASSERT_OK(rig.Render(pins, TRUE));
    ASSERT_OK(rig.graph.RunToCompletion());
    ASSERT_EQ(preview->Packets().size(), 10u);
    // Row 44 of 48 lies in the bright half. Read at the old size, a large picture would supply its
    // first 3072 luma bytes, all within its 6144 dark ones, and this would be 50.
    for (const Packet& frame : preview->Packets())
        EXPECT_NEAR(frame.data.at(64 * 44), 200, 2);
}

// A sound card that plays only the first stream that it is made for.
class OneStreamRenderer : public RecordingSink {
public:
    // The counter is read once, at construction: the first object accepts whatever it is offered
    // and later ones refuse everything. A test therefore has to set made to 0 before its first
    // render.
    explicit OneStreamRenderer(IUnknown* outer)
        : RecordingSink({.accepts = [first = made++ == 0](auto&) { return first; }}, outer)
    {
        ++living;
    }
    ~OneStreamRenderer() override { --living; }
    static inline int made = 0;
    // Counts the objects in existence, which shows whether somebody still holds a renderer that is
    // no longer in the graph.
    static inline int living = 0;
};

TEST(GraphBuilder, AnAudioPreviewThatFailsLosesOnlyItsOwnStream)
{
    OneStreamRenderer::made = 0;
    const RegisteredClass sound(CLSID_DSoundRender, Create<OneStreamRenderer>);
    LayoutRig rig;
    const auto pins = rig.Source({Tone(), Tone()});
    // Succeeds although the second stream finds no renderer. That stream's encoder has to be gone
    // too, which the list of names shows.
    ASSERT_OK(rig.Render(pins, TRUE));
    EXPECT_EQ(rig.PathFrom(pins[0].pin), "aacenc.0 AudioPreview");
    EXPECT_THAT(rig.Names(), UnorderedElementsAre("aacenc.0", "AudioPreview"));
    EXPECT_EQ(OneStreamRenderer::living, 1) << "the builder keeps the refused renderer for Reset";
    ASSERT_OK(rig.builder->Reset());
    EXPECT_THAT(rig.Names(), ElementsAre());
    EXPECT_EQ(OneStreamRenderer::living, 0);
}

// Neither directly nor behind the converter.
class RefusingRenderer : public RecordingSink {
public:
    // The default argument lets a test make one directly, while the class factory passes an outer
    // object.
    explicit RefusingRenderer(IUnknown* outer = nullptr)
        : RecordingSink({.accepts = [](auto&) { return false; }}, outer)
    {
    }
};

TEST(GraphBuilder, AVideoPreviewThatFailsFailsTheRenderAndLeavesNothing)
{
    // Takes the place of the renderer that the builder creates by itself when an entry brings no
    // preview.
    const RegisteredClass mixer(CLSID_VideoMixingRenderer, Create<RefusingRenderer>);
    const RegisteredClass sound(CLSID_DSoundRender, Create<OneStreamRenderer>);
    for (const bool given : {false, true}) {
        // The count would otherwise carry over and make the audio preview fail in the second
        // round.
        OneStreamRenderer::made = 0;
        LayoutRig rig;
        // The audio preview succeeds first, so empty names at the end mean that a finished branch
        // was removed as well.
        auto pins = rig.Source({Tone(), Pictures()});
        const auto preview = MakeObject<RefusingRenderer>();
        if (given)
            pins[1].previewFilter = preview;
        EXPECT_HR(rig.Render(pins, TRUE), VFW_E_NO_ACCEPTABLE_TYPES) << "given: " << given;
        EXPECT_THAT(rig.Names(), ElementsAre()) << "given: " << given;
        // A preview that the caller supplied must not stay in the graph either, although the
        // caller still owns it.
        EXPECT_EQ(preview->Graph(), nullptr);
    }
}

ZELTO_CLSID(kGenericAvi, 80000002);

TEST(GraphBuilder, AFileWriterWithoutAStreamIsNamedAsTheCause)
{
    const RegisteredClass writer(kStreamlessWriterClass, Create<StreamlessWriter>);
    // The two profiles fail with different codes, yet the log has to name the same cause for both.
    const std::pair<GUID, HRESULT> cases[] = {{kStandardAvc, E_NOINTERFACE},
                                              {kGenericAvi, VFW_E_NO_TRANSPORT}};
    for (const auto& [profile, refusal] : cases) {
        // Made before the rig so that it records everything from the setup on.
        const RecordedLog log;
        BuilderRig rig(profile);
        rig.Set(Format("filtergraph:filewriter.clsid=%s", kStreamlessWriterClass));
        EXPECT_HR(rig.Render(rig.Source({Pictures()})), refusal);
        EXPECT_THAT(log.Text(),
                    HasSubstr(Format("the file writer %s has no IStream on its input pin",
                                     kStreamlessWriterClass)));
        EXPECT_THAT(log.Text(), HasSubstr("ZeltoCompanion's"));
    }
}

TEST(GraphBuilder, PluginsComeLastInTheirOrder)
{
    const std::filesystem::path library = BrightnessModule();
    // Two entries of the example plug-in, the first with that path and class.
    const auto render = [&](LayoutRig& rig, const std::filesystem::path& path, GUID clsid) {
        rig.Set(Format("video.plugingraph.0:plugingraph.count=2 plugingraph.name.0=first "
                       "plugingraph.name.1=second plugingraph.clsid.0=%s plugingraph.clsid.1=%s",
                       clsid, kBrightnessClass));
        const ComPtr<IZDParamSet> set = ParamSetOf(rig.profile);
        // Paths are set one by one because the settings text separates its entries with spaces,
        // and a path may contain one.
        Require(SetParamString(set, FromPath(path), "plugingraph.path.0", "video.plugingraph.0"));
        Require(
            SetParamString(set, FromPath(library), "plugingraph.path.1", "video.plugingraph.0"));
        const auto pins = rig.Source({Pictures()});
        const HRESULT hr = rig.Render(pins);
        // Turns a failure into text, so that a mismatch in the substring check shows the HRESULT.
        return SUCCEEDED(hr) ? rig.PathFrom(pins[0].pin) : Format("failed with %08X", hr);
    };
    // The plug-ins follow the built-in filters in the order of their index and still stand before
    // the preview branch, so a preview shows their effect.
    const std::string kChain = "frame_rate.0 first second preview.0";
    {
        LayoutRig rig;
        EXPECT_THAT(render(rig, library, kBrightnessClass), HasSubstr(kChain));
        ASSERT_OK(rig.builder->Reset());
        // Reset leaves the plug-ins in the graph while it takes out the builder's other filters.
        EXPECT_THAT(rig.Names(), UnorderedElementsAre("first", "second"));
    }
    // Installed, a plug-in is found by its class wherever the path points; a class that no module
    // lists is left out, even with the path of a listed module.
    {
        LayoutRig rig;
        EXPECT_THAT(render(rig, rig.folder / "missing.dll", kBrightnessClass), HasSubstr(kChain));
    }
    {
        LayoutRig rig;
        // The first entry is skipped without failing the render, and the second still takes its
        // place in the chain.
        EXPECT_THAT(render(rig, library, GUID{1}), HasSubstr("frame_rate.0 second preview.0"));
    }
    // Without a class, the listed module at the path gives its plug-in.
    LayoutRig rig;
    EXPECT_THAT(render(rig, library, GUID{}), HasSubstr(kChain));
}

} // namespace
} // namespace zelto::test
