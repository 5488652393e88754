/*
 * Runs one flat grey picture through the watermark filter and compares the bytes that reach the
 * sink with a picture stamped by the test's own arithmetic. A rig builds the graph, a test hands
 * over settings through the filter's own interface, a parameter set or a saved stream, and Output
 * then runs the graph. Settings have to arrive before that run, since the filter refuses them
 * unless it is stopped. The rounding limits of the blend are checked on the blend function
 * directly, without a graph.
 */
#include "core/param_set.h"
#include "core/params.h"
#include "encoders/watermark/mask.h"
#include "platform/text.h"
#include "tests/graph/filter_behind_source.h"
#include "tests/support/tool.h"

#include <zelto/classes.h>

#include <gmock/gmock.h>

#include <shlwapi.h>

namespace zelto::test {
namespace {

using Settings = IZDWatermark::Settings;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Of 20 by 10 pixels: black, with a white top left quarter.
std::filesystem::path DrawImage(const std::filesystem::path& file)
{
    // The conversion to rgb24 comes before the crop, because a format with subsampled chroma would
    // round the odd height of 5.
    ToolOutput({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                "color=white:10x6,format=rgb24,crop=10:5,pad=20:10:0:0:black", "-frames:v", 1,
                file});
    return file;
}

// The picture with that image stamped into `area`.
Bytes Stamped(Bytes picture, RECT area)
{
    // Only the right and bottom edges are clipped, so `area` must not start at a negative
    // position. An empty area leaves the picture as it was.
    for (int y = area.top; y < std::min<int>(area.bottom, kHeight); ++y) {
        for (int x = area.left; x < std::min<int>(area.right, kWidth); ++x) {
            // The middle is that of the whole area, even where part of it is cut off. For {3, 5,
            // 23, 15} white covers x from 3 to 12 and y from 5 to 9.
            const bool white = 2 * x < area.left + area.right && 2 * y < area.top + area.bottom;
            picture[y * kWidth + x] += white ? 8 : -8;
        }
    }
    return picture;
}

// The source delivers a single sample of `length` bytes of 100. The default is a whole picture:
// 3072 bytes of luma and 1536 of chroma.
struct WatermarkRig : FilterBehindSource {
    explicit WatermarkRig(size_t length = kWidth * kHeight * 3 / 2)
        : FilterBehindSource(Packets(Pictures().types[0], {{Bytes(length, 100), 0, 1}}),
                             CLSID_ZDWatermark)
    {
    }

    Bytes Output()
    {
        Require(RunToCompletion());
        return sink->Packets().back().data;
    }
    HRESULT Apply(IZDParamSet* set) const
    {
        return Query<IZDObjectParamSet>(filter)->SetParamSet(set, nullptr);
    }
    Settings Current() const
    {
        Settings settings;
        Require(watermark->GetSettings(&settings));
        return settings;
    }

    const ComPtr<RecordingSink> sink = AddSink();
    const ComPtr<IZDWatermark> watermark = Query<IZDWatermark>(filter);
};

const Bytes kPlain(kWidth* kHeight * 3 / 2, 100);

// Leaves out what the source needs, such as a file or stream name, so that a test can add it or
// see the set refused.
ComPtr<IZDParamSet> EnabledWith(IZDWatermark::Source source)
{
    const ComPtr<IZDParamSet> set = NewParamSet();
    SetParamInt(set, 1, "video.watermark.enabled", "watermark");
    SetParamUI4(set, source, "video.watermark.source", "watermark");
    return set;
}

TEST(Watermark, ChangesTheLumaUnderItsMaskAndNothingElse)
{
    const TempFolder folder;
    Settings settings{.size = sizeof(Settings), .source = IZDWatermark::kFile, .enabled = TRUE};
    // The copy brings no terminator. The name ends because the rest of the record was initialised
    // to zero.
    std::ranges::copy(ToAnsi(FromPath(DrawImage(folder / "mark.bmp"))), settings.fileName);
    // A right or bottom of 0 takes the image's own size: 3 + 20 gives 23 and 5 + 10 gives 15. In
    // the second case only the height does, 4 + 10 = 14. The last three start outside the picture,
    // and are accepted but draw nothing.
    const std::pair<RECT, RECT> cases[] = {{{3, 5, 0, 0}, {3, 5, 23, 15}},       // its own size
                                           {{4, 4, 44, 0}, {4, 4, 44, 14}},      // stretched
                                           {{50, 40, 70, 52}, {50, 40, 70, 52}}, // past two edges
                                           {{64, 0, 0, 0}, {}},
                                           {{0, 48, 0, 0}, {}},
                                           {{-1, 0, 0, 0}, {}}};
    for (const auto& [rectangle, area] : cases) {
        WatermarkRig rig;
        settings.rectangle = rectangle;
        ASSERT_OK(rig.watermark->PutSettings(&settings));
        EXPECT_EQ(rig.Output(), Stamped(kPlain, area)) << rectangle.left << ", " << rectangle.top;
    }
}

TEST(Watermark, LeavesLevelsThatWouldWrap)
{
    MonoBitmap mask(4, 1);
    // The highest bit is the leftmost pixel, so the first two are raised by 8 and the last two
    // lowered. 247 becomes 255 and 8 becomes 0, while 248 and 7 would leave the range of a byte
    // and stay.
    mask.Bits()[0] = 0b1100'0000;
    Bytes luma{247, 248, 8, 7};
    BlendWatermarkLuma(mask, {0, 0}, luma, 4);
    EXPECT_THAT(luma, testing::ElementsAre(255, 248, 0, 7));
}

TEST(Watermark, StartsWithItsOwnPictureAndPassesShortSamplesOn)
{
    const Bytes marked = WatermarkRig().Output();
    EXPECT_EQ(marked[15 * kWidth + 16], 100);
    EXPECT_EQ(marked[16 * kWidth + 16], 108);
    EXPECT_EQ(marked[30 * kWidth + 26], 92);
    // 2000 bytes are less than the luma alone, and pass through unchanged.
    EXPECT_EQ(WatermarkRig(2000).Output(), Bytes(2000, 100));
}

TEST(Watermark, TakesAStreamFromAParameterSetAndSavesNoPointer)
{
    const TempFolder folder;
    ComPtr<IStream> image, saved;
    ASSERT_OK(SHCreateStreamOnFileW(FromPath(DrawImage(folder / "mark.png")).c_str(), STGM_READ,
                                    image.Put()));
    {
        WatermarkRig rig;
        const auto set = EnabledWith(IZDWatermark::kStream);
        // A stream source without a name is an invalid argument. A name that the set's object
        // store does not know fails with E_FAIL instead.
        EXPECT_HR(rig.Apply(set), E_INVALIDARG);
        SetParamString(set, L"logo", "video.watermark.istream", "watermark");
        EXPECT_HR(rig.Apply(set), E_FAIL);
        ASSERT_OK(Query<IZDObjectStore>(set)->PutObject(L"logo", image));
        SetParamInt(set, 50, "video.watermark.resource.rect.right", "watermark");
        SetParamInt(set, 30, "video.watermark.resource.rect.bottom", "watermark");
        ASSERT_OK(rig.Apply(set));
        Settings settings = rig.Current();
        // Settings read back from the filter can be put again as long as they carry the stream.
        ASSERT_OK(rig.watermark->PutSettings(&settings));

        const auto persist = Query<IPersistStream>(rig.filter);
        ASSERT_OK(CreateStreamOnHGlobal(nullptr, TRUE, saved.Put()));
        ASSERT_OK(persist->Save(saved, TRUE));
        ASSERT_OK(saved->Seek({}, STREAM_SEEK_SET, nullptr));
        ASSERT_OK(persist->Load(saved));
        // Loading drops the stream but not the picture made from it. Only right and bottom were
        // set, so left and top are the parameters' default of 10.
        EXPECT_EQ(rig.Output(), Stamped(kPlain, {10, 10, 50, 30}));
        settings = rig.Current();
        EXPECT_HR(rig.watermark->PutSettings(&settings), E_FAIL);
    }
    // The rig and the set are gone with their scope, so a count other than 0 means that the filter
    // kept a reference.
    EXPECT_EQ(image.Detach()->Release(), 0u);
}

TEST(Watermark, NeverUsesAPointerFromASavedBlock)
{
    WatermarkRig rig;
    const auto persist = Query<IPersistStream>(rig.filter);
    ComPtr<IStream> saved;
    ASSERT_OK(CreateStreamOnHGlobal(nullptr, TRUE, saved.Put()));
    ASSERT_OK(persist->Save(saved, TRUE));
    Settings forged = rig.Current();
    forged.source = IZDWatermark::kStream;
    std::ranges::fill(forged.fileName, 'x');
    // Saving leaves the position at the end, and the settings are the last thing written, so going
    // back by their size lands on their start. The size is made signed before it is negated.
    ASSERT_OK(saved->Seek({.QuadPart = -LONGLONG{sizeof forged}}, STREAM_SEEK_CUR, nullptr));
    ASSERT_OK(saved->Write(&forged, sizeof forged, nullptr));
    ASSERT_OK(saved->Seek({}, STREAM_SEEK_SET, nullptr));

    ASSERT_OK(persist->Load(saved));
    const Settings loaded = rig.Current();
    // The kind of source survives loading but the pointer does not, so putting these settings back
    // finds no stream.
    EXPECT_TRUE(loaded.source == IZDWatermark::kStream && !loaded.stream);
    EXPECT_HR(rig.watermark->PutSettings(&loaded), E_FAIL);
}

TEST(Watermark, BadSettingsLeaveTheOldOnesAndNoPicture)
{
    WatermarkRig rig;
    EXPECT_HR(rig.Apply(EnabledWith(IZDWatermark::kFile)), E_FAIL);
    Settings settings = rig.Current();
    for (const LONG right : {15, 2'000'000'000}) {
        settings.rectangle.right = right;
        EXPECT_HR(rig.watermark->PutSettings(&settings), E_FAIL);
    }
    settings.source = IZDWatermark::kFile;
    // Fills the whole field and so leaves no terminator in it.
    std::ranges::fill(settings.fileName, 'x');
    EXPECT_HR(rig.watermark->PutSettings(&settings), E_FAIL);
    EXPECT_EQ(rig.Current().source, IZDWatermark::kResource);
    // The record still names the built-in picture, yet after the failures nothing is drawn.
    EXPECT_EQ(rig.Output(), kPlain);

    ASSERT_OK(rig.Pause());
    // The two interfaces report a filter that is not stopped with different codes.
    EXPECT_HR(rig.watermark->PutSettings(&settings), VFW_E_NOT_STOPPED);
    EXPECT_HR(rig.Apply(NewParamSet()), VFW_E_WRONG_STATE);
}

TEST(Watermark, RefusesAFileNameThatIsTooLongForItsField)
{
    const TempFolder folder;
    WriteText(folder / "mark.bmp", "");
    std::wstring name = FromPath(folder.Path());
    // Each `/.` makes the path longer but still names the same folder, so the length is the only
    // thing wrong with it.
    while (name.size() < MAX_PATH)
        name += L"/.";
    const auto set = EnabledWith(IZDWatermark::kFile);
    SetParamString(set, name + L"/mark.bmp", "video.watermark.file.name", "watermark");
    EXPECT_HR(WatermarkRig().Apply(set), E_INVALIDARG);
}

} // namespace
} // namespace zelto::test
