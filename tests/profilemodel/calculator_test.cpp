/*
 * Tests the calculator that fits a profile to a source, a target or a file size, and estimates the
 * sizes of the streams. A source is either passed with the call or stored first with SetSource,
 * which the calls without a source argument rely on. The last argument of the optimizing calls
 * decides whether the profile is changed: with TRUE the tests read the new values back from its
 * objects, with FALSE only the result record counts. The later tests feed in bad records, huge
 * counts and random values, where a clean error is as good as an answer.
 */
#include "baseclasses/media_type.h"
#include "baseclasses/task_memory.h"
#include "tests/profilemodel/test_profile.h"

#include <mmreg.h>

#include <random>

namespace zelto::test {
namespace {

using testing::FieldsAre;

// Asks for nothing, for calls that refuse a null target.
constexpr ZDTarget kNoTarget{};

// One picture stream and one stereo sound stream, both starting at 0 and equally long, with the
// duration in units of 100 ns.
ZDSource Movie(LONGLONG duration)
{
    return {.video = {{SquarePicture(1280, 720), 0, duration}},
            .videoCount = 1,
            .audio = {{{48000, ZDLayoutStereo, 16}, 0, duration}},
            .audioCount = 1};
}

TEST(Calculator, EstimatesSizes)
{
    const RoundProfile p;
    p.Put("aacenc.0", "audio.bitrate", 128'000);
    p.Put("mpeg4mux", "mpeg4mux.streaming_extention", 0);
    // 10.9 seconds. The sound is counted for 10 whole ones, 128,000 / 8 x 10 = 160,000 bytes, and
    // the subpicture for its own 5: 8000 / 8 x 5 = 5000.
    ZDSource source = Movie(109'000'000);
    source.subpicture[source.subpictureCount++] = {8000, 0, 5 * kUnitsPerSecond};
    ASSERT_OK(p.calculator->SetSource(&source));
    std::array<LONGLONG, 4> s{};
    EXPECT_OK(p.calculator->GetEstimatedSizes(&s[0], &s[1], &s[2], &s[3]));
    EXPECT_THAT(s, FieldsAre(2'616'000, 160'000, 5000, 6080));
}

TEST(Calculator, SharesOutAFileSize)
{
    const RoundProfile p;
    p.Put("mpeg4mux", "mpeg4mux.streaming_extention", 0);
    const ZDSource source = Movie(100 * kUnitsPerSecond);
    const ZDTarget target{.audio = {{.bitrate = 128'000}}};
    ZDTarget result;
    EXPECT_OK(p.calculator->OptimizeBitrateWithSource(&source, &target, 10'000'000, &result, TRUE));
    // 10,000,000 bytes over 100 seconds are 800,000 bit/s. The sound takes its 128,000 and a
    // further 600 goes to neither stream, which leaves 671,400 for the picture.
    EXPECT_EQ(result.video[0].bitrate, 800'000u - 128'000 - 600);
    EXPECT_EQ(p.Get("avcenc.0", "video.bitrate"), result.video[0].bitrate);
    EXPECT_EQ(p.Get("resizer.0", "video.size.width"), result.video[0].format.width);

    // 1000 bytes allow 80 bit/s, less than the sound alone. The call reports S_FALSE but still
    // fills in a low picture rate.
    EXPECT_HR(p.calculator->OptimizeBitrateWithSource(&source, &target, 1000, &result, FALSE),
              S_FALSE);
    EXPECT_LT(result.video[0].bitrate, 40'000u) << "not the profile's own rate";
    ZDSource timeless = source;
    // Without a duration a size can't be turned into a bit rate, so the profile's own rate, stored
    // by the first call, is used.
    timeless.video[0].duration = 0;
    EXPECT_OK(
        p.calculator->OptimizeBitrateWithSource(&timeless, &target, 10'000'000, &result, FALSE));
    EXPECT_EQ(result.video[0].bitrate, p.Get("avcenc.0", "video.bitrate"));

    // A budget just above 2^32 bit/s.
    EXPECT_OK(
        p.calculator->OptimizeBitrateWithSource(&source, &target, 53'690'000'000, &result, FALSE));
    // 53,690,000,000 x 8 / 100 is 4,295,200,000 bit/s. Kept in 32 bits it would wrap to 232,704,
    // and the picture would be planned for a tiny budget.
    EXPECT_EQ(result.video[0].format.width, 720u);

    // A size of 0 sets no limit.
    EXPECT_OK(p.calculator->OptimizeBitrateWithSource(&source, &target, 0, &result, FALSE));
    EXPECT_EQ(result.video[0].bitrate, p.Get("avcenc.0", "video.bitrate"));
    EXPECT_THAT(std::pair(result.videoCount, result.audioCount), FieldsAre(1, 1));
}

TEST(Calculator, ToATargetCountsTheSourcesStreamsEvenWhenOneFails)
{
    const RoundProfile p;
    p.Put("filtergraph", "audio.stream.count", 2);
    // The second sound stream is uncompressed, so it is the one that fails once the source has
    // two.
    p.Put("filtergraph", "audio.stream.codec.1", L"pcm");
    p.Put("filtergraph", "audio.encoder.name.pcm.1", L"pcmenc.1");
    p.Put("pcmenc.1", "auto.automatic", 1);
    ZDSource source = Movie(10 * kUnitsPerSecond);
    source.audio[source.audioCount++] = source.audio[0];
    const ZDTarget target{.audio = {{.bitrate = 128'000}, {.bitrate = 128'000}}};
    ZDTarget result{};
    EXPECT_HR(p.calculator->OptimizeToTargetWithSource(&source, &target, &result, FALSE), E_FAIL)
        << "uncompressed sound has no bit rate to fit";
    // The counts must be filled in even though the call failed.
    EXPECT_EQ(result.audioCount, 2u);

    // A record that held a movie before keeps no picture for a source without one.
    ZDSource sound = source;
    // With one sound stream left, the uncompressed one is not reached and the call succeeds.
    sound.audioCount = 1;
    sound.videoCount = 0;
    sound.video[0] = {};
    // Set by hand to a stale value, so that the 0 checked below must come from the call.
    result.videoCount = 1;
    EXPECT_OK(p.calculator->OptimizeToTargetWithSource(&sound, &target, &result, FALSE));
    EXPECT_THAT(std::pair(result.videoCount, result.audioCount), FieldsAre(0, 1));
}

TEST(Calculator, RefusesBadRecords)
{
    const TestProfile p;
    ZDTarget result;
    // A source with no streams at all is refused. With a null target as well, the pointer error
    // wins.
    ZDSource source{};
    EXPECT_HR(p.calculator->OptimizeBitrateWithSource(&source, &kNoTarget, 1000, &result, FALSE),
              E_INVALIDARG);
    EXPECT_HR(p.calculator->OptimizeToTargetWithSource(&source, nullptr, &result, FALSE),
              E_POINTER);
    // More sound streams than a source may have, which must be caught before the count is used as
    // a bound.
    source.audioCount = 17;
    EXPECT_HR(p.calculator->SetSource(&source), E_INVALIDARG);
    EXPECT_HR(p.calculator->OptimizeWithSource(&source, &result, FALSE), E_INVALIDARG);
    ZDSource* stored = nullptr;
    // The refused record was not stored, so there is none to return.
    EXPECT_HR(p.calculator->GetSource(&stored), S_FALSE);
}

TEST(Calculator, TakesItsSourceFromMediaTypes)
{
    CMediaType video(MEDIATYPE_Video), audio(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    // 333667 units are recognized as 1001/30000 of a second, and the negative height, which marks
    // a top-down bitmap, comes out as 480.
    video.SetFormat(FORMAT_VideoInfo,
                    VIDEOINFOHEADER{.AvgTimePerFrame = 333667, .bmiHeader = {0, 640, -480}});
    audio.SetFormat(FORMAT_WaveFormatEx, WAVEFORMATEX{WAVE_FORMAT_PCM, 6, 48000, 0, 0, 24});
    DSSourceInfo picture{video, 7}, sound{audio, 8};
    // Repeats are deliberate: of five entries, one picture and two sounds are kept. The null at
    // the end counts only when 6 is passed.
    DSSourceInfo* sources[] = {&sound, &picture, &picture, &sound, &sound, nullptr};

    const TestProfile p;
    const auto calculator = Query<IZDProfileCalculator2>(p.profile);
    ASSERT_OK(calculator->SetSource(sources, 5));
    TaskMemory<ZDSource> source;
    ASSERT_OK(p.calculator->GetSource(source.Put()));
    EXPECT_THAT(std::pair(source->videoCount, source->audioCount), FieldsAre(1, 2));
    EXPECT_THAT(source->video[0],
                FieldsAre(FieldsAre(1, 640, 480, 640, 480, 1001, 30000, testing::_), 0, 7));
    // The layout is a code and not a channel count: six channels give 4.
    EXPECT_THAT(source->audio[1], FieldsAre(FieldsAre(48000, 4, 24, 0, 0), 0, 8));

    EXPECT_HR(calculator->SetSource(sources, 6), E_POINTER);
    // One byte less than the structure needs, so the format block can't be read as a
    // VIDEOINFOHEADER.
    --picture.mediaType.cbFormat;
    EXPECT_HR(calculator->SetSource(sources, 2), VFW_E_TYPE_NOT_ACCEPTED);
    // The change is made through audio but must show in sound, as both use the same format block.
    // The tag now promises an extension that the plain WAVEFORMATEX doesn't have.
    FormatAs<WAVEFORMATEX>(audio, FORMAT_WaveFormatEx)->wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    EXPECT_HR(calculator->SetSource(sources, 1), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(Calculator, EveryBuiltInProfileKeepsItsOwnValues)
{
    const ZDSource source = Movie(kUnitsPerSecond);
    for (const auto& builtIn : profiles::BuiltInProfiles()) {
        const TestProfile p(builtIn.id.Data1);
        // Takes size, display aspect and bit rate together, so that one comparison covers what
        // storing the result might have changed.
        const auto picture = [&] {
            std::array<ULONG, 5> v{};
            p.video->GetSize(&v[0], &v[1], 0);
            p.video->GetDar(&v[2], &v[3], 0);
            p.video->GetBitrate(&v[4], 0);
            return v;
        };
        const auto before = picture();
        ZDTarget result;
        EXPECT_OK(p.calculator->OptimizeWithSource(&source, &result, TRUE))
            << Format("%s", builtIn.id);
        EXPECT_EQ(picture(), before) << Format("%s", builtIn.id);
    }
}

TEST(Calculator, AbsurdCountsAreErrors)
{
    const TestProfile p;
    // Each of these counts would drive a loop of about two billion steps or an allocation to
    // match, so it has to be refused before use.
    p.Put("", {{"video.bitrate.calc.type", 2}, {"video.bitrate.calc.dependency.count", INT32_MAX}});
    p.Put("filtergraph", "audio.stream.count", INT32_MAX);
    p.Put("codec", "codec.audio.count", INT32_MAX);
    const ZDSource source = Movie(kUnitsPerSecond);
    ZDTarget result;
    ULONG count = 0;
    TaskMemory<ZDAudioCapability> records;
    EXPECT_HR(p.calculator->OptimizeWithSource(&source, &result, TRUE), E_INVALIDARG);
    EXPECT_HR(p.profile->RemoveTwoPassFiles(), E_INVALIDARG);
    EXPECT_HR(
        Query<IZDEnumAudioCapabilities>(p.profile)->GetAudioCapabilities(&count, records.Put()),
        E_INVALIDARG);
}

// The sanitizers and the deadline are the judges here, besides the one check.
TEST(Calculator, SurvivesAbsurdProfilesAndSources)
{
    const Variant values[] = {Variant(0),     Variant(1),       Variant(2),
                              Variant(3),     Variant(-1),      Variant(UINT32_MAX),
                              Variant(1e300), Variant(L"text"), Variant()};
    constexpr LONGLONG kNumbers[] = {0, 1, -1, 3, 65535, INT32_MAX, INT64_MAX, INT64_MIN};
    // The fixed seed makes every run draw the same values, so a failing round can be repeated.
    std::mt19937 random(5);
    const auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
    for (const ULONG id : {kAvcStandard, kMpeg4Psp, ULONG{0x80000002}}) {
        const TestProfile p(id);
        // The original values are gathered before any are changed, because each round writes them
        // back.
        std::vector<std::tuple<std::string, std::string, Variant>> keys;
        Require(ForEachParam(p.set, [&](const IZDParamItem& item) {
            const std::string object = item.object, key = item.key;
            if (object.starts_with("constraints") || object.ends_with("r.0") ||
                key.ends_with("calc.type") || key.ends_with("count"))
                keys.emplace_back(object, key, item.value);
            return S_OK;
        }));
        for (int round = 0; round < 60; ++round) {
            // About one key in twelve gets an odd value and the others are restored, so damage to
            // these keys doesn't pile up from round to round.
            for (const auto& [object, key, value] : keys)
                p.Put(object, key, random() % 12 ? value : pick(values));
            ZDSource source = Movie(pick(kNumbers));
            ZDTarget target{}, result;
            ZDVideoFormat& picture = source.video[0].format;
            for (ULONG* field :
                 {&picture.aspectKind, &picture.width, &picture.height, &picture.aspectWidth,
                  &picture.aspectHeight, &picture.timeIncrement, &target.video[0].format.width,
                  &target.video[0].bitrate, &source.audio[0].format.channelLayout,
                  &source.audio[0].format.samplingRate, &target.audio[0].bitrate}) {
                // About one field in six is replaced. The cast keeps the low 32 bits, so -1
                // becomes 4294967295 and INT64_MIN becomes 0.
                if (random() % 6 == 0)
                    *field = static_cast<ULONG>(pick(kNumbers));
            }
            // One round in three sets a target ratio, either the picture's or the pixels' but not
            // both, with zero and negative terms among the choices.
            if (random() % 3 == 0)
                (random() % 2 ? target.video[0].dar : target.video[0].par) = {pick(kNumbers),
                                                                              pick(kNumbers)};

            // Has to come first, as the calls below work on the stored source.
            Require(p.calculator->SetSource(&source));
            LONGLONG size = 0;
            // The four calls run in this order before the first check, and since they store their
            // results, each meets what the one before left. Error codes other than E_UNEXPECTED
            // are accepted.
            for (const HRESULT hr :
                 {p.calculator->Optimize(&result, TRUE),
                  p.calculator->OptimizeToTarget(&target, &result, TRUE),
                  p.calculator->OptimizeBitrate(&target, pick(kNumbers), &result, TRUE),
                  p.calculator->GetEstimatedSizes(&size, &size, &size, &size)})
                ASSERT_NE(hr, E_UNEXPECTED) << "an exception got out in round " << round;
        }
    }
}

} // namespace
} // namespace zelto::test
