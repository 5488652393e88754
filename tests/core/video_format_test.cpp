/*
 * Checks the helpers that derive aspect ratios, frame rates, interlacing and frame counts from a
 * DirectShow media type. Most tests wrap a format block in a media type and compare the result
 * with a value worked out by hand. The ratio and rate helpers take plain numbers and need no media
 * type.
 */
#include "baseclasses/seeking.h"
#include "core/video_format.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// The format GUID is not checked against the block, so a test can pair them wrongly on purpose.
template <class Block>
CMediaType VideoType(REFGUID format, const Block& block)
{
    CMediaType type(MEDIATYPE_Video);
    type.SetFormat(format, block);
    return type;
}

TEST(VideoFormat, AnOldBlockTakesItsAspectFromTheSourceOrThePicture)
{
    VIDEOINFOHEADER info{.AvgTimePerFrame = 400000,
                         .bmiHeader = {.biWidth = 720, .biHeight = -576}};
    // Captures the block by reference, so each call sees its current source rectangle.
    const auto aspect = [&] {
        const CMediaType type = VideoType(FORMAT_VideoInfo, info);
        const CVideoInfoHeader2 format(&type);
        return AspectRatio{format.dwPictAspectRatioX, format.dwPictAspectRatioY};
    };
    EXPECT_EQ(aspect(), (AspectRatio{720, 576}));
    // The width is 712 - 8 = 704 and the height 570 - 0 = 570.
    info.rcSource = {8, 0, 712, 570};
    EXPECT_EQ(aspect(), (AspectRatio{704, 570}));

    // The first block is too small for the GUID it claims, and the second GUID is not a video
    // format.
    for (const CMediaType& type :
         {VideoType(FORMAT_VideoInfo2, info), VideoType(FORMAT_WaveFormatEx, info)})
        EXPECT_FALSE(CVideoInfoHeader2(&type).valid);
    EXPECT_FALSE(CVideoInfoHeader2(nullptr).valid);
}

TEST(VideoFormat, RatiosAndRates)
{
    // 16 * 480 to 9 * 720 is 7680 to 6480, which reduces to 32 to 27.
    EXPECT_EQ(PixelAspectRatio8(720, 480, {16, 9}), (AspectRatio{32, 27}));
    // 1000 to 999 does not fit 8 bits. Both terms divided by 4 without remainder give 250 and 249.
    EXPECT_EQ(PixelAspectRatio8(999, 1000, {1, 1}), (AspectRatio{250, 249}));
    EXPECT_EQ(PixelAspectRatio8(720, 576, {0, 0}), (AspectRatio{1, 1}));
    EXPECT_EQ(DisplayAspectRatio(720, 576, {16, 15}), (AspectRatio{4, 3}));
    EXPECT_EQ(FrameRateFromAvgTimePerFrame(333667), (FrameRate{30000, 1001}));
    // Near 30 frames per second but not equal to it: 10000000 / 333334 is 29.9999, cut to three
    // decimals.
    EXPECT_EQ(FrameRateFromAvgTimePerFrame(333334), (FrameRate{29999, 1000}));
    EXPECT_EQ(FrameRateFromAvgTimePerFrame(0, {25, 1}), (FrameRate{25, 1}));
}

TEST(VideoFormat, TheSampleDecidesOnInterlacingOnlyWhereTheTypeLetsIt)
{
    // Compare the third and fourth rows: 0x05 settles both answers itself, while 0x85 leaves the
    // second one to the sample.
    const struct {
        DWORD type, sample;
        Interlacing expected;
    } cases[] = {{0x00, 0x04, {false, false}},
                 {0x01, 0x0C, {true, false}},
                 {0x05, 0, {true, true}},
                 {0x85, 0x00, {true, false}},
                 {0x81, 0x0C, {false, true}}};
    for (const auto& row : cases) {
        const CMediaType type =
            VideoType(FORMAT_VideoInfo2, VIDEOINFOHEADER2{.dwInterlaceFlags = row.type});
        const AM_SAMPLE2_PROPERTIES sample{.dwTypeSpecificFlags = row.sample};
        EXPECT_EQ(InterlaceFlagsFromMediaType(&type, &sample), row.expected) << row.type;
        EXPECT_EQ(InterlaceFlagsFromMediaType(&type, nullptr), Interlacing{});
    }
}

TEST(VideoFormat, FramesAreCountedToTheStopOrElseOverTheDuration)
{
    const CMediaType type = VideoType(FORMAT_VideoInfo, VIDEOINFOHEADER{.AvgTimePerFrame = 400000});
    const auto upstream = MakeObject<ComObject<CSourceSeeking>>();
    upstream->SetSegment(
        {.start = kUnitsPerSecond, .stop = 3 * kUnitsPerSecond, .duration = 10 * kUnitsPerSecond});
    // At 400000 units a frame there are 25 frames per second, so the two seconds from 1 to 3 hold
    // 50. Counting over the duration would give 250.
    EXPECT_EQ(EstimateFrameCount(&type, upstream), 50u);
    upstream->SetSegment({.duration = 10 * kUnitsPerSecond});
    EXPECT_EQ(EstimateFrameCount(&type, upstream), 250u);
    EXPECT_EQ(EstimateFrameCount(&type, nullptr), 0u);
}

} // namespace
} // namespace zelto
