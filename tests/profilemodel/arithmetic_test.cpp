/*
 * Checks the profile model's arithmetic by calling it directly with numbers worked out by hand.
 * The level classes are built over a parameter set and take their options and constraints from it,
 * so those tests write keys first and then ask for an index or a limit. The picture, dependency
 * and audio rate tests need no set: they pass values in and compare what comes back. Many rows sit
 * on a boundary or one step past it.
 */
#include "core/param_set.h"
#include "profilemodel/audio_rates.h"
#include "profilemodel/codec_levels.h"
#include "profilemodel/dependency_order.h"
#include "profilemodel/picture_ratios.h"
#include "tests/profilemodel/test_profile.h"

namespace zelto::test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

TEST(Levels, TheLowestThatHoldsTheStreamIsFound)
{
    const auto set = NewParamSet();
    const CAVCLevels avc(set);
    const CMpeg4Levels mpeg4(set);
    // 720 x 576 is 45 x 36 = 1620 macroblocks, or 40,500 a second at 25 frames. The next row
    // changes only the bit rate, and that alone moves it up one index.
    EXPECT_EQ(avc.GetLevelIndex(720, 576, 1, 25, FALSE, 2'000'000), 8);
    EXPECT_EQ(avc.GetLevelIndex(720, 576, 1, 25, FALSE, 10'000'001), 9);
    EXPECT_EQ(avc.GetLevelIndex(176, 144, 1, 15, FALSE, 0), 0);
    // Interlaced pictures need an even number of macroblock rows, so 144 lines count as 10 rows
    // rather than 9, and 11 x 10 = 110 macroblocks no longer fit index 0.
    EXPECT_EQ(avc.GetLevelIndex(176, 144, 1, 15, TRUE, 0), 2) << "ten rows of macroblocks";
    EXPECT_EQ(mpeg4.GetLevelIndex(176, 144, 1, 15, FALSE, 100'000), 2);
    EXPECT_EQ(mpeg4.GetLevelIndex(1920, 1080, 1, 25, FALSE, 30'000'000), 15);
    // The object built above must notice this later change: the same stream moves from index 2 to
    // 6.
    SetParamInt(set, 1, "mpeg4.features.quarter_pixel", "mpeg4enc.0");
    EXPECT_EQ(mpeg4.GetLevelIndex(176, 144, 1, 15, FALSE, 100'000), 6);

    // 65,536 x 65,536 macroblocks would wrap to 0 in 32 bits and look like the smallest picture;
    // the answer must be the last index instead.
    EXPECT_EQ(avc.GetLevelIndex(1 << 20, 1 << 20, 1, 25, FALSE, 0), 15) << "2^32 macroblocks";
    EXPECT_EQ(mpeg4.GetLevelIndex(8192, 8192, 1, 25, FALSE, 0), 19);
    // The frame time is zero here, so a frame rate can't be had by plain division.
    EXPECT_EQ(CDefaultLevels(set).GetLevelIndex(176, 144, 0, 25, FALSE, 0), 14);
    EXPECT_EQ(avc.GetMaxMacroblockRate(16), 0u);
    EXPECT_EQ(mpeg4.GetMaxMacroblockRate(-1), 0u);
}

TEST(Levels, FillInAPeakThatIsMissingOrTooLow)
{
    const RoundProfile p;
    p.Put("constraints.avc", "video.bitrate.peak", 12'000'000);
    // The peak is passed on by reference, so the lambda returns its own copy as the call left it.
    const auto avcPeak = [&](int mode, ULONG peak) {
        CAVCLevels(p.set).AdjustRateLimits(mode, peak);
        return peak;
    };
    EXPECT_EQ(avcPeak(0, 0), 10'000'000u);
    EXPECT_EQ(avcPeak(0, 999'999), 10'000'000u);
    // A peak that is high enough stays as it is, even above the 12,000,000 put in the constraints;
    // mode 2 below fills in nothing.
    EXPECT_EQ(avcPeak(0, 50'000'000), 50'000'000u);
    EXPECT_EQ(avcPeak(2, 0), 0u);

    p.Put("constraints.mpeg4", "video.bitrate.peak", 3'000'000);
    const auto mpeg4Limits = [&](int mode) {
        // Both limits start at zero, so a zero in the checks below means the mode left that one
        // alone: mode 3 fills only the second, mode 1 neither.
        std::pair<ULONG, ULONG> limits;
        CMpeg4Levels(p.set).AdjustRateLimits(mode, limits.first, limits.second);
        return limits;
    };
    EXPECT_THAT(mpeg4Limits(0), FieldsAre(3'000'000, 1310720));
    EXPECT_THAT(mpeg4Limits(3), FieldsAre(0, 1310720));
    EXPECT_THAT(mpeg4Limits(1), FieldsAre(0, 0));

    // The modes that decide nothing still read what the others read, as a read enters a missing
    // key into the set, and a profile file keeps it.
    const auto keysAfter = [](auto adjust) {
        // A fresh set for each count, so that only keys entered by this one call are in it.
        const auto set = NewParamSet();
        adjust(set);
        int keys = 0;
        Require(ForEachParam(set, [&](const IZDParamItem&) { return ++keys, S_OK; }));
        return keys;
    };
    ULONG peak = 0, buffer = 0;
    EXPECT_EQ(keysAfter([&](IZDParamSet* set) { CAVCLevels(set).AdjustRateLimits(2, peak); }), 7);
    EXPECT_EQ(
        keysAfter([&](IZDParamSet* set) { CMpeg4Levels(set).AdjustRateLimits(1, peak, buffer); }),
        6 + 5);
}

TEST(PictureRatios, AlignAndCropKeepThePixelAspect)
{
    auto picture = CPictureRatios::WithPar(728, 487, {16, 15});
    // 728 goes up to 736, the next multiple of 16, and a step of 0 leaves the height alone. The
    // pixel aspect stays 16:15, so the picture's aspect has to change.
    picture.Align(16, 0);
    EXPECT_THAT(picture, FieldsAre(736, 487, 736 * 16, 487 * 15, 16, 15));

    picture = CPictureRatios::WithDar(720, 576, {4, 3});
    EXPECT_HR(picture.Crop({0, 0, 720, 577}), E_INVALIDARG);
    // 4:3 at 720 x 576 means 16:15 pixels. Cut to 704 wide, the picture's aspect is 704 x 16 : 576
    // x 15, which reduces to 176:135.
    EXPECT_OK(picture.Crop({8, 0, 712, 576}));
    EXPECT_THAT(picture, FieldsAre(704, 576, 176, 135, 16, 15));
    // The inner size is 8 wider than the outer one and is clipped to 640; the spare 120 lines are
    // split into 60 above and below.
    EXPECT_THAT(CenterRect({640, 480}, {648, 360}), FieldsAre(0, 60, 640, 420));
}

TEST(PictureRatios, ATargetIsCompletedFromTheSource)
{
    const CPictureRatios source{1920, 1080, 16, 9, 1, 1};
    // Zeros are values to be filled in. For 4:3 the height of 1080 is kept and the width becomes
    // 1440; 12:5 would need 2592 at that height, so the width stays 1920 and the height drops to
    // 800. Where size and both ratios are given, the source's 16:9 is fitted inside: 720 x 576
    // becomes 720 x 432.
    const std::pair<CPictureRatios, CPictureRatios> cases[] = {
        {{0, 0, 4, 3, 0, 0}, {1440, 1080, 4, 3, 1, 1}},
        {{0, 0, 12, 5, 0, 0}, {1920, 800, 12, 5, 1, 1}},
        {{0, 0, 0, 0, 4, 3}, {1440, 1080, 16, 9, 4, 3}},
        {{0, 0, 0, 0, 3, 4}, {1920, 810, 16, 9, 3, 4}},
        {{0, 0, 4, 3, 3, 4}, {1920, 1080, 4, 3, 3, 4}},
        {{640, 480, 0, 0, 0, 0}, {640, 480, 16, 9, 4, 3}},
        {{640, 480, 2, 1, 0, 0}, {640, 480, 2, 1, 3, 2}},
        {{640, 480, 0, 0, 1, 1}, {640, 480, 4, 3, 1, 1}},
        {{640, 0, 0, 0, 1, 1}, {640, 360, 16, 9, 1, 1}},
        {{0, 300, 4, 3, 0, 0}, {400, 300, 4, 3, 1, 1}},
        {{720, 576, 4, 3, 16, 15}, {720, 432, 16, 9, 16, 15}},
        {{960, 360, 8, 3, 1, 1}, {640, 360, 16, 9, 1, 1}}};
    CPictureRatios result;
    for (int i = 0; const auto& [target, expected] : cases) {
        EXPECT_OK(CRatioPreview::CalculateTargetPictureRatios(source, {}, target, result));
        EXPECT_TRUE(result == expected)
            << "case " << i << ": " << result.width << " x " << result.height;
        ++i;
    }
    EXPECT_HR(CRatioPreview::CalculateTargetPictureRatios(source, {}, {640}, result), E_NOTIMPL);
    EXPECT_HR(CRatioPreview::CalculateTargetPictureRatios(source, {}, {}, result), E_FAIL);

    EXPECT_OK(CRatioPreview::CalculateSurroundingPictureRatios({1440, 1080, 4, 3, 1, 1},
                                                               {0, 0, 16, 9, 1, 1}, result));
    EXPECT_EQ(result, source);
}

TEST(DependencyOrder, ValuesFollowWhatTheyNeedAndCirclesAreRefused)
{
    Dependencies edges;
    // With no edges the names come out in reverse, which also decides the order of c and a at the
    // end.
    EXPECT_THAT(GetDependencyOrder(edges, {"a", "b", "c"}), ElementsAre("c", "b", "a"));
    // The first name of an edge needs the second. An accepted edge is added to the list, so asking
    // for a, b again gives S_FALSE.
    for (const Dependency& edge : Dependencies{{"b", "d"}, {"a", "b"}, {"c", "b"}})
        EXPECT_OK(CheckForCircularDependencies(edges, edge));
    EXPECT_HR(CheckForCircularDependencies(edges, {"a", "b"}), S_FALSE);
    // d would need itself directly, through b, or through a and b.
    for (const char* needs : {"d", "b", "a"})
        EXPECT_HR(CheckForCircularDependencies(edges, {"d", needs}), E_FAIL) << needs;
    EXPECT_THAT(GetDependencyOrder(edges, {"a", "b", "c"}), ElementsAre("d", "b", "c", "a"));
}

TEST(AudioRates, FreeValuesRoundToSteps)
{
    EXPECT_EQ(kAacSteps.SamplingRateIndex(44100), 7u);
    // Sampling rates between two steps go up, and those past the end take the last step.
    EXPECT_EQ(kAacSteps.SamplingRateIndex(44101), 8u);
    EXPECT_EQ(kAacSteps.SamplingRateIndex(100'000), 11u);
    EXPECT_EQ(kMp3Steps.SamplingRateIndex(100'000), 9u);
    EXPECT_EQ(kMp3Steps.BitrateIndex(127'999), 10u);
    EXPECT_EQ(kMp3Steps.BitrateIndex(500'000), 15u);
    EXPECT_EQ(kAacSteps.BitrateIndex(1), 1u);
    EXPECT_EQ(AmrBitrate(kAmrNarrowBandBitrates, 12201), 12200u);

    // 64,000 for one channel gives the same quality as the 128,000 for two in the audio view's
    // test.
    EXPECT_NEAR(BitrateToQuality(64'000, ZDLayoutMono, 44100), 0.4107, 1e-4);
    EXPECT_NEAR(BitrateToQuality(66'500, ZDLayoutStereo, 44100), 0.25, 1e-4);
    EXPECT_NEAR(BitrateToQuality(16'000, ZDLayoutStereo, 48000), 0.0402, 1e-4);
    EXPECT_EQ(BitrateToQuality(8000, ZDLayoutStereo, 48000), 0);
    EXPECT_EQ(BitrateToQuality(448'000, ZDLayoutStereo, 44100), 1);
}

} // namespace
} // namespace zelto::test
