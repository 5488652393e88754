/*
 * Checks how the video side of a profile stores, limits and derives size, pixel aspect, frame rate
 * and bit rate. Most tests start from RoundProfile, whose simple limits let the expected numbers
 * be worked out by hand. Describe shows a computed format and Stored shows what the profile holds,
 * so a test can tell a result that was merely returned from one that was also written. One test
 * runs the built-in catalogue against a plain second implementation of the narrowing to a bit
 * rate.
 */
#include "profilemodel/picture_ratios.h"
#include "profilemodel/video_stream.h"
#include "tests/profilemodel/test_profile.h"

#include <optional>

namespace zelto::test {
namespace {

using testing::FieldsAre;

// The rate is printed as resolution over increment, that is frames a second, and the crop as
// left,top-right,bottom.
std::string Describe(const ZDVideoFormat& f)
{
    return Format("%dx%d %d:%d %d/%d at %d,%d-%d,%d", f.width, f.height, f.aspectWidth,
                  f.aspectHeight, f.timeResolution, f.timeIncrement, f.crop.left, f.crop.top,
                  f.crop.right, f.crop.bottom);
}

// Size, pixel aspect, frame rate and bit rate.
std::string Stored(const TestProfile& p)
{
    ULONG v[7];
    Require(p.video->GetSize(&v[0], &v[1], 0));
    Require(p.video->GetPar(&v[2], &v[3], 0));
    // GetFramerate gives the increment first, so the two slots are swapped to print frames a
    // second.
    Require(p.video->GetFramerate(&v[5], &v[4], 0));
    Require(p.video->GetBitrate(&v[6], 0));
    return Format("%dx%d %d:%d %d/%d %d", v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
}

// The last argument asks for the outcome to be stored. Result and bit rate are dropped here, and
// the tests look at the profile with Stored.
HRESULT Derive(const TestProfile& p, const ZDVideoFormat& source)
{
    ZDVideoFormat result;
    ULONG bitrate = 0;
    return Query<IZDProfileVideo2>(p.profile)->Optimize(&source, &result, &bitrate, 0, TRUE);
}

TEST(VideoView, SettersRefuseOrClampAndReportALock)
{
    const RoundProfile p;
    // Without clamping, a value outside the limits is refused: 721 is over the width of 720, 1 is
    // under 12'000 bits, and 4 frames are under 5. A resolution of zero is no rate at all and is
    // refused even with clamping.
    EXPECT_HR(p.video->SetSize(721, 480, 0, FALSE), E_INVALIDARG);
    EXPECT_HR(p.video->SetBitrate(1, 0, FALSE), E_INVALIDARG);
    EXPECT_HR(p.video->SetFramerate(1, 4, 0, FALSE), E_INVALIDARG);
    EXPECT_HR(p.video->SetFramerate(1, 0, 0, TRUE), E_INVALIDARG);
    EXPECT_HR(p.video->SetPar(0, 1, 0), E_INVALIDARG);
    EXPECT_EQ(Stored(p), "640x480 1:1 25/1 1000000");

    // With clamping the nearest limit is stored, and S_FALSE tells that it differs from the
    // request. The rate of 60000/1001, about 59.94, is cut to 30/1 as well, but there plain
    // success is expected.
    EXPECT_HR(p.video->SetSize(721, 576, 0, TRUE), S_FALSE);
    EXPECT_HR(p.video->SetBitrate(1, 0, TRUE), S_FALSE);
    EXPECT_OK(p.video->SetFramerate(1001, 60000, 0, TRUE));
    EXPECT_OK(p.video->SetPar(64, 45, 0));
    EXPECT_EQ(Stored(p), "720x576 64:45 30/1 12000");
    ULONG x = 0, y = 0;
    // The display aspect is the frame's shape times the pixel aspect: 720/576 × 64/45 = 16/9.
    EXPECT_OK(p.video->GetDar(&x, &y, 0));
    EXPECT_THAT(std::pair(x, y), FieldsAre(16, 9));
    EXPECT_HR(p.video->GetDar(&x, &y, 1), E_FAIL);

    p.Put("constraints.avc", "video.square_pixel", 1);
    EXPECT_HR(p.video->SetPar(4, 3, 0), E_FAIL);
    Query<IZDLockObject>(p.profile)->Lock(TRUE);
    // 2:2 is a square pixel and passes the check that 4:3 fails above, so the call gets as far as
    // the lock, which answers S_FALSE.
    EXPECT_HR(p.video->SetPar(2, 2, 0), S_FALSE);
    EXPECT_HR(p.video->SetFramerate(1, 25, 0, FALSE), S_FALSE);
}

TEST(VideoView, RecommendsRoundBitrates)
{
    const RoundProfile p;
    const auto recommend = [&](ULONG width, ULONG height, ULONG rate) {
        ULONG low = 0, high = 0, best = 0;
        Require(Query<IZDVideoBounderies>(p.profile)->GetRecommendedBitrateBounderies(
            width, height, 1, rate, FALSE, &low, &high, &best, 0));
        return std::tuple(low, high, best);
    };
    // The best value is width × height × rate × 0.25: 640 × 480 × 25 / 4 = 1'920'000, and 176 ×
    // 144 × 15 / 4 = 95'040.
    EXPECT_THAT(recommend(640, 480, 25), FieldsAre(430'000, 6'300'000, 1'920'000));
    EXPECT_THAT(recommend(176, 144, 15), FieldsAre(12'000, 200'000, 95'040));
    // With zero bits for each pixel the product is 0, and the recommendation rises to the lowest
    // bit rate allowed.
    p.Put("constraints.avc", "video.bits_per_pixel", 0.0);
    EXPECT_THAT(recommend(640, 480, 25), FieldsAre(12'000, 24'000, 12'000));
}

TEST(VideoView, OptimizesToABitrate)
{
    const RoundProfile p;
    const ZDVideoFormat source = SquarePicture(1920, 1080);
    const ZDRatio fourToThree{4, 3};
    ZDVideoFormat result;
    ULONG bitrate = 5'000'000;
    // The requested 50 frames are cut to 30. The 16:9 picture is 720 × 405, and a 4:3 frame would
    // be 540 high, which becomes 544 in steps of 16. The picture is centred: (544 - 405) / 2 gives
    // 69, and 69 + 405 = 474.
    EXPECT_OK(p.video->OptimizeToBitrate(&source, &bitrate, &fourToThree, nullptr, 1, 50, &result,
                                         0, FALSE));
    EXPECT_EQ(Describe(result), "720x544 45:34 30/1 at 0,69-720,474");
    EXPECT_EQ(Stored(p), "640x480 1:1 25/1 1000000");

    bitrate = 500'000;
    // The bit rate is reckoned from the picture without its borders. At 25 frames, 384 × 216 would
    // need 518'400 and is too much, while 368 × 208 needs 478'400 and fits.
    EXPECT_OK(p.video->OptimizeToBitrate(&source, &bitrate, &fourToThree, nullptr, 0, 0, &result, 0,
                                         TRUE));
    EXPECT_EQ(Stored(p), "368x272 1:1 25/1 500000");

    // Slower than the profile allows: nothing is stored.
    ZDVideoFormat slow = SquarePicture(1280, 720);
    // 2 frames a second are under the limit of 5. The source gets a crop of its own, so that a
    // crop stored in spite of the failure would show below.
    slow.timeResolution = 2;
    slow.crop = {0, 0, 1280, 720};
    bitrate = 500'000;
    EXPECT_HR(p.video->OptimizeToBitrate(&slow, &bitrate, nullptr, nullptr, 0, 0, &result, 0, TRUE),
              E_FAIL);
    EXPECT_EQ(Stored(p), "368x272 1:1 25/1 500000");
    EXPECT_EQ(VideoStream(p.set, 0).GetCrop({}).bottom, 0);

    bitrate = 30'000'000;
    EXPECT_HR(p.video->OptimizeToBitrate(&source, &bitrate, &fourToThree, nullptr, 0, 0, &result, 0,
                                         FALSE),
              S_FALSE);
    // The offer is over the maximum of 20'000'000, so it is replaced by what the largest picture
    // needs, 720 × 405 × 25 / 4 = 1'822'500, and the change is reported with S_FALSE.
    EXPECT_EQ(bitrate, 720u * 405 * 25 / 4);

    // A profile limited to square pixels cannot take a requested pixel aspect of 4:3.
    p.Put("constraints.avc", "video.square_pixel", 1);
    EXPECT_HR(p.video->OptimizeToBitrate(&source, &bitrate, nullptr, &fourToThree, 0, 0, &result, 0,
                                         FALSE),
              E_INVALIDARG);
}

TEST(VideoView, BuiltInProfilesChooseKnownFrames)
{
    const struct {
        ULONG profile;
        ZDVideoFormat source;
        ZDRatio dar;
        ULONG offered;
        const char* frame;
        ULONG taken;
    } cases[] = {
        {0x50000004,
         {ZDAspectPixel, 1920, 1080, 1, 1, 1001, 60000},
         {0, 0},
         200000,
         "256x144 16:9 30/1 at 0,0-256,144",
         200000},
        {0x50000004,
         {ZDAspectPixel, 1920, 1080, 1, 1, 1001, 60000},
         {4, 3},
         200000,
         "256x192 4:3 30/1 at 0,24-256,168",
         200000},
        {0x50000004,
         {ZDAspectPixel, 1920, 1080, 1, 1, 1001, 60000},
         {16, 9},
         200000,
         "256x144 16:9 30/1 at 0,0-256,144",
         200000},
        {0x50000007,
         {ZDAspectPixel, 1920, 1080, 1, 1, 1001, 60000},
         {0, 0},
         200000,
         "240x128 15:8 30000/1001 at 0,0-240,128",
         200000},
        {0x50000007,
         {ZDAspectPixel, 1920, 1080, 1, 1, 1001, 60000},
         {4, 3},
         200000,
         "240x176 15:11 30000/1001 at 0,24-240,152",
         200000},
        {0x50000007,
         {ZDAspectPixel, 1920, 1080, 1, 1, 1001, 60000},
         {16, 9},
         200000,
         "240x128 15:8 30000/1001 at 0,0-240,128",
         200000},
        {0x60000002,
         {ZDAspectPixel, 1080, 1920, 1, 1, 1, 30},
         {0, 0},
         200000,
         "80x144 5:9 15/1 at 0,0-80,144",
         26244},
        {0x60000006,
         {ZDAspectPixel, 1920, 800, 1, 1, 1, 25},
         {0, 0},
         200000,
         "480x200 12:5 25/1 at 0,0-480,200",
         264000},
        {0x60000006,
         {ZDAspectPixel, 1920, 800, 1, 1, 1, 25},
         {4, 3},
         200000,
         "480x360 4:3 25/1 at 0,80-480,280",
         264000},
        {0x60000006,
         {ZDAspectPixel, 1920, 800, 1, 1, 1, 25},
         {16, 9},
         200000,
         "480x272 30:17 25/1 at 0,36-480,236",
         264000},
        {0x6000000B,
         {ZDAspectPixel, 853, 480, 1, 1, 1001, 24000},
         {0, 0},
         200000,
         "320x184 40:23 24000/1001 at 0,0-320,184",
         200000},
        {0x6000000B,
         {ZDAspectPixel, 853, 480, 1, 1, 1001, 24000},
         {4, 3},
         200000,
         "320x240 4:3 24000/1001 at 0,30-320,210",
         200000},
        {0x6000000B,
         {ZDAspectPixel, 853, 480, 1, 1, 1001, 24000},
         {16, 9},
         200000,
         "320x184 40:23 24000/1001 at 0,0-320,184",
         200000},
    };
    for (const auto& [profile, source, dar, offered, frame, taken] : cases) {
        SCOPED_TRACE(Format("%x, %s", profile, Describe(source)));
        ULONG bitrate = offered;
        ZDVideoFormat result;
        // Any change of the offered bit rate gives S_FALSE, whether it is lowered, as from 200000
        // to 26244, or raised to 264000.
        EXPECT_HR(TestProfile(profile).video->OptimizeToBitrate(&source, &bitrate, &dar, nullptr, 0,
                                                                0, &result, 0, FALSE),
                  taken == offered ? S_OK : S_FALSE);
        EXPECT_EQ(Describe(result), frame);
        EXPECT_EQ(bitrate, taken);
    }
}

TEST(VideoView, AnAlignmentOfZeroCountsAsOne)
{
    const RoundProfile p;
    // The alignment is also the step by which the width shrinks; with zero taken as such the
    // search would stay where it is. Counted as one, it goes down pixel by pixel from 500 to 301.
    p.Put("constraints.avc", {{"video.width.align", 0}, {"video.height.align", 0}});
    const ZDVideoFormat source = SquarePicture(500, 500);
    ZDVideoFormat result;
    ULONG bitrate = 570'000; // carries 301 × 301 pixels, and not 302 × 302
    EXPECT_OK(
        p.video->OptimizeToBitrate(&source, &bitrate, nullptr, nullptr, 0, 0, &result, 0, FALSE));
    EXPECT_EQ(Describe(result), "301x301 1:1 25/1 at 0,0-301,301");

    // The same search is now reached through the calculation types, with the bit rate read from
    // the encoder's own key.
    p.Put("avcenc.0", "video.bitrate", 570'000);
    p.Put("", {{"video.resolution.calc.type", 2}, {"video.dar.calc.type", 2}});
    EXPECT_OK(Derive(p, source));
    EXPECT_EQ(Stored(p), "301x301 1:1 25/1 570000");
}

// The narrowing of a picture for a bit rate in its plain form, which knows no push past a size that
// repeats: from the largest picture of the source's shape that the profile allows, one alignment
// narrower at a time. Empty when it has not ended after many steps.
std::optional<ULONG> PlainlyNarrowed(const TestProfile& p, const ZDVideoFormat& format,
                                     ULONG bitrate, PictureSize& picture)
{
    const VideoConstraints limits = VideoStream(p.set, 0).GetConstraints();
    const ULONG allowed = limits.bitrate.Clamp(bitrate);
    FrameRate rate = FrameRateOf(format);
    // The rate is cut at the top only; a source slower than the lowest allowed rate is not raised
    // here.
    if (IsFaster(rate, limits.highestRate))
        rate = limits.highestRate;
    CPictureRatios source = CPictureRatios::FromVideoFormat(format);
    source.NormalizeRatios();
    // The shape keeps the ratios of the source and leaves the size at zero, since fit fills it in
    // for each attempt. When pixels must be square, the display ratio becomes the normalised width
    // to height.
    CPictureRatios shape{
        0, 0, source.darWidth, source.darHeight, source.parWidth, source.parHeight};
    if (limits.squarePixel == 1)
        shape = {0, 0, source.width, source.height, 1, 1};
    // Fits the source picture into a box of the given size while keeping the shape, so one side of
    // the result may be smaller than the box.
    const auto fit = [&](LONGLONG width, LONGLONG height, CPictureRatios& fitted) {
        CPictureRatios target = shape;
        target.width = width;
        target.height = height;
        Require(CRatioPreview::CalculateTargetPictureRatios(source, format.crop, target, fitted));
    };
    const auto estimate = [&](const CPictureRatios& of) {
        ULONG value = 0;
        limits.EstimateBitrate(of.width, of.height, rate, value);
        return value;
    };

    CPictureRatios fitted;
    fit(limits.width.max, limits.height.max, fitted);
    // A source smaller than the limits on both sides is kept at its own size and not enlarged.
    if (fitted.width > source.width && fitted.height > source.height)
        fitted = source;
    CPictureRatios best = fitted;
    ULONG bestEstimate = estimate(fitted), fittedEstimate = bestEstimate;
    // best is the last size accepted and fitted the next candidate, so both start equal. The loop
    // does not run at all when the largest picture already fits the bit rate.
    for (int step = 0; bestEstimate > allowed; ++step) {
        if (step == 100'000)
            return std::nullopt;
        // The test comes before the candidate is accepted. A size below the limits is thrown away,
        // and best stays at the previous one even if that needs more than the allowed bit rate.
        if (fitted.width < limits.width.min || fitted.height < limits.height.min ||
            fittedEstimate < limits.bitrate.min)
            break;
        best = fitted;
        bestEstimate = fittedEstimate;
        // One alignment is taken off the width and the height follows in proportion, rounded down:
        // with steps of 16, 720 × 405 goes to 704 × 396 before it is aligned.
        const LONGLONG width = fitted.width - limits.alignment.width;
        const LONGLONG height = fitted.height * width / fitted.width;
        if (width <= 0 || height <= 0)
            return std::nullopt;
        fit(width, height, fitted);
        // The first picture is not aligned, but each later one is. Rounding up here can undo the
        // step just made, and then the loop goes round in circles until the step limit ends it.
        fitted.Align(limits.alignment.width, limits.alignment.height);
        fittedEstimate = estimate(fitted);
    }
    picture = {ULONG(best.width), ULONG(best.height)};
    // An offer within the limits is kept if the picture needs less. If it was clamped, or the
    // smallest picture still needs more, the estimate takes its place.
    return bestEstimate < allowed && allowed == bitrate ? bitrate : bestEstimate;
}

TEST(VideoView, OptimizingToABitrateEndsForEveryProfileWhereverPlainNarrowingWould)
{
    // Wide, upright, small and odd-sized pictures, and one given by display aspect with a crop
    // inside the frame.
    constexpr ZDVideoFormat kSources[] = {
        SquarePicture(1920, 800),  SquarePicture(1920, 1080),
        SquarePicture(1080, 1920), SquarePicture(176, 144),
        SquarePicture(853, 480),   {ZDAspectDisplay, 720, 576, 16, 9, 1, 25, {8, 72, 712, 504}}};
    std::vector<std::string> endless;
    int compared = 0;
    for (const auto& builtIn : profiles::BuiltInProfiles()) {
        const TestProfile p(builtIn.id.Data1);
        for (const ZDVideoFormat& source : kSources) {
            for (const ULONG offered : {10'000, 100'000, 700'000, 50'000'000}) {
                SCOPED_TRACE(Format("%s, %s, %d", builtIn.id, Describe(source), offered));
                ZDVideoFormat result;
                ULONG bitrate = offered;
                // S_FALSE is fine here, because many offers lie outside a profile's limits; the
                // returned bit rate is compared below.
                ASSERT_TRUE(SUCCEEDED(p.video->OptimizeToBitrate(
                    &source, &bitrate, nullptr, nullptr, 0, 0, &result, 0, FALSE)));
                const auto [left, top, right, bottom] = result.crop;
                // The crop must be a real area inside the frame. The signed comparisons come
                // first, so the casts to ULONG cannot turn a negative edge into a huge number.
                ASSERT_TRUE(0 <= left && left < right && ULONG(right) <= result.width && 0 <= top &&
                            top < bottom && ULONG(bottom) <= result.height)
                    << Describe(result);

                PictureSize picture;
                const std::optional<ULONG> taken = PlainlyNarrowed(p, source, offered, picture);
                // The real call has already returned with a valid crop at this point. The plain
                // form gives no answer to compare with, so the case is noted and skipped.
                if (!taken) {
                    endless.push_back(Format("%x %dx%d %d", builtIn.id.Data1, source.width,
                                             source.height, offered));
                    continue;
                }
                ++compared;
                EXPECT_EQ(bitrate, *taken);
                // The narrowed picture can be slightly larger than the aligned frame, such as 81
                // pixels for a frame of 80, and is then cut to the frame.
                EXPECT_EQ(ULONG(result.crop.right - result.crop.left),
                          std::min(picture.width, result.width));
                EXPECT_EQ(ULONG(result.crop.bottom - result.crop.top),
                          std::min(picture.height, result.height));
            }
        }
    }
    // Where alignment rounds a step back to the size it started from.
    EXPECT_THAT(endless, testing::Contains("50000007 1920x800 100000"));
    // Guards against a plain form that gives up so often that hardly anything is compared.
    EXPECT_GT(compared, 1000);
}

TEST(VideoView, OptimizesToASize)
{
    const RoundProfile p;
    const ZDVideoFormat source = SquarePicture(1280, 720);
    // The target asks for 2 frames a second, which is raised to 5. A 16:9 picture in a 4:3 frame
    // of 576 lines is 432 high, with 72 lines above and below. The bit rate is 720 × 432 × 5 / 4 =
    // 388'800, and the pixel aspect 4/3 × 576/720 = 16/15.
    const ZDVideoFormat target{ZDAspectDisplay, 720, 576, 4, 3, 1, 2};
    ZDVideoFormat result;
    ULONG bitrate = 0;
    EXPECT_OK(p.video->OptimizeToSize(&source, &target, &result, &bitrate, 0, TRUE));
    EXPECT_EQ(Describe(result), "720x576 4:3 5/1 at 0,72-720,504");
    EXPECT_EQ(Stored(p), "720x576 16:15 5/1 388800");

    // The size asked for needs 388'800, more than the new maximum, so the bit rate stops at the
    // limit and the frame has to become narrower.
    p.Put("constraints.avc", "video.bitrate.max", 200'000);
    EXPECT_OK(p.video->OptimizeToSize(&source, &target, &result, &bitrate, 0, FALSE));
    EXPECT_EQ(bitrate, 200'000u);
    EXPECT_LT(result.width, 720u);

    // A target without a size falls back on the default size in the profile. The pixel aspect of
    // 16:15 stored by the first call still applies, hence 320/240 × 16/15 = 64/45.
    const ZDVideoFormat noTarget{.timeIncrement = 1, .timeResolution = 5};
    p.Put("resizer.0",
          {{"video.size.use.default", 1}, {"video.size.width", 320}, {"video.size.height", 240}});
    EXPECT_OK(p.video->OptimizeToSize(&source, &noTarget, &result, &bitrate, 0, FALSE));
    EXPECT_EQ(Describe(result), "320x240 64:45 5/1 at 0,0-320,240");
}

TEST(VideoView, DerivesValuesByTheirTypes)
{
    // The crop leaves 704 of the 720 columns, and derived sizes and shapes go by that part.
    const ZDVideoFormat source{ZDAspectDisplay, 720, 576, 4, 3, 1, 50, {8, 0, 712, 576}};
    // Each set of types gets a fresh profile, so nothing stored by one case reaches the next. A
    // failure is returned as its code in hex.
    const auto derived = [&](std::initializer_list<std::pair<const char*, int>> types) {
        const RoundProfile p;
        p.Put("", types);
        const HRESULT hr = Derive(p, source);
        return FAILED(hr) ? Format("%x", hr) : Stored(p);
    };
    EXPECT_EQ(derived({}), "640x480 1:1 25/1 1000000");
    // Size and aspect come from the source, and its 50 frames are cut to 30. The computed bit rate
    // is 704 × 576 × 30 / 4 = 3'041'280.
    EXPECT_EQ(derived({{"video.resolution.calc.type", 1},
                       {"video.dar.calc.type", 1},
                       {"video.framerate.calc.type", 1},
                       {"video.bitrate.calc.type", 2}}),
              "704x576 16:15 30/1 3041280");
    // The cropped source has a display aspect of 704/576 × 16/15 = 176/135, and in a frame of 640
    // × 480 that needs a pixel aspect of 44/45.
    EXPECT_EQ(derived({{"video.par.calc.type", 2}, {"video.dar.calc.type", 1}}),
              "640x480 44:45 25/1 1000000");
    // The size is sought for the stored 1'000'000 bits a second: 432 × 352 needs 950'400.
    EXPECT_EQ(derived({{"video.resolution.calc.type", 2}, {"video.dar.calc.type", 2}}),
              "432x352 1:1 25/1 1000000");
    // The codes are E_FAIL for size and pixel aspect both left to be computed, E_NOTIMPL for a
    // computed frame rate and E_INVALIDARG for an unknown type.
    EXPECT_EQ(derived({{"video.resolution.calc.type", 2}, {"video.par.calc.type", 2}}), "80004005");
    EXPECT_EQ(derived({{"video.framerate.calc.type", 2}}), "80004001");
    EXPECT_EQ(derived({{"video.dar.calc.type", 3}}), "80070057");

    const RoundProfile locked;
    locked.Put("", "video.resolution.calc.type", 1);
    // The lock comes after the type is put. Deriving then still succeeds, but the profile keeps
    // its old size.
    Query<IZDLockObject>(locked.profile)->Lock(TRUE);
    EXPECT_OK(Derive(locked, source));
    EXPECT_EQ(Stored(locked), "640x480 1:1 25/1 1000000");
}

} // namespace
} // namespace zelto::test
