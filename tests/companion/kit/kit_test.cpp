#include "tests/companion/kit/kit_rig.h"
#include "tests/support/probe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelto::test {
namespace {

Bytes Pictures(int count)
{
    return Ffmpeg({"-f", "lavfi", "-i", "testsrc2=176x144:25,noise=alls=4:allf=t", "-frames:v",
                   count, "-pix_fmt", "yuv420p", "-f", "rawvideo"});
}

struct Expected {
    const char* format;
    const char* profile;
    bool reordered;
};

// With a forced key picture, and a flush in mid-stream.
template <class Record>
void ExpectFaithful(const Record& record, const Expected& expected)
{
    SCOPED_TRACE(std::string{expected.format} + " " + expected.profile);
    static const Bytes source = Pictures(40);
    const auto stream = Encode(record, {.pictures = source, .keyPicture = 13, .flushBefore = 30});
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->units.size(), 40u);
    EXPECT_TRUE(std::ranges::find(stream->units, 13, &KitUnit::picture)->key);
    EXPECT_EQ(!std::ranges::is_sorted(stream->units, {}, &KitUnit::picture), expected.reordered);
    for (int i = 0; i < 40; ++i)
        EXPECT_GE(stream->units[i].picture, i - 1) << "more than one frame of reordering";

    const TempFolder folder;
    const auto file = folder / (std::string{"stream."} + expected.format);
    WriteBytes(file, stream->file);
    EXPECT_EQ(Probe(file).streams.at(0)["profile"], expected.profile);
    EXPECT_EQ(DecodeErrors(file), "");
    EXPECT_GT(Psnr(Ffmpeg({"-i", file, "-fps_mode", "passthrough", "-f", "rawvideo"}), source), 32);
}

TEST(Kit, AvcGivesEveryPictureBackWithTheToolsAskedFor)
{
    EAVC_Configuration record = AvcRecord();
    ExpectFaithful(record, {"h264", "Constrained Baseline", false});
    record.bFrames = record.cabac = record.weightedPrediction = 1;
    ExpectFaithful(record, {"h264", "Main", true});
    record.transform8x8 = record.interlacing = 1;
    ExpectFaithful(record, {"h264", "High", true});
    record.profile = EAVC_PROFILE_BASELINE;
    record.level = 12;
    ExpectFaithful(record, {"h264", "Constrained Baseline", false});
}

TEST(Kit, AvcUsesSeveralReferencesOnlyWithTheirFlag)
{
    const Bytes source = Pictures(5);
    EAVC_Configuration record = AvcRecord();
    const Bytes withOne = Encode(record, {source}).value().file;
    record.maxReferenceFrames = 4;
    EXPECT_TRUE(Encode(record, {source}).value().file == withOne);
    record.multiReferences = 1;
    EXPECT_FALSE(Encode(record, {source}).value().file == withOne);
}

TEST(Kit, Mpeg4AndH263GiveEveryPictureBackWithoutToolsThatTheyLack)
{
    EMXV_Params record = Mpeg4Record();
    record.tools |= EMXV_TOOL_QUARTER_PIXEL | EMXV_TOOL_GLOBAL_MOTION;
    record.h263Quantization = 0;
    record.interMatrix[63] = 40;
    ExpectFaithful(record, {"m4v", "Advanced Simple Profile", true});
    record.profile = 0;
    ExpectFaithful(record, {"m4v", "Simple Profile", false});
    record.profile = -1;
    record.shortHeader = 1;
    ExpectFaithful(record, {"h263", "unknown", false});
    record.sorenson = 1;
    ExpectFaithful(record, {"flv", "unknown", false});
}

template <class Record, class Mode>
void ExpectTwoPassesOnTarget(Record record, Mode first, Mode second)
{
    constexpr int kSeconds = 30;
    const Bytes source = Pictures(25 * kSeconds);
    Bytes statistics;
    record.bitRate = 200'000;
    record.peakBitRate = 768'000;
    record.rateControl = second;
    EXPECT_FALSE(Encode(record, {source, &statistics})) << "a second pass needs a first";
    record.rateControl = first;
    ASSERT_TRUE(Encode(record, {source, &statistics}));
    record.rateControl = second;
    const auto stream = Encode(record, {source, &statistics});
    ASSERT_TRUE(stream);
    EXPECT_NEAR(stream->file.size() * 8.0 / kSeconds / record.bitRate, 1, 0.05);
}

TEST(Kit, TwoPassesOfAvcMeetTheRate)
{
    EAVC_Configuration record = AvcRecord();
    record.bFrames = record.cabac = record.weightedPrediction = 1;
    ExpectTwoPassesOnTarget(record, EAVC_RATE_FIRST_PASS, EAVC_RATE_SECOND_PASS);
}

TEST(Kit, TwoPassesOfMpeg4MeetTheRate)
{
    ExpectTwoPassesOnTarget(Mpeg4Record(), EMXV_RATE_FIRST_PASS, EMXV_RATE_SECOND_PASS);
}

TEST(Kit, TwoPassesOfMpeg4SurviveAShortClipAndARateOutOfReach)
{
    for (const auto& [count, bitRate] : {std::pair{1, 200'000}, {5, 200'000}, {30, 1000}}) {
        const Bytes source = Pictures(count);
        Bytes statistics;
        EMXV_Params record = Mpeg4Record();
        record.bitRate = bitRate;
        record.rateControl = EMXV_RATE_FIRST_PASS;
        ASSERT_TRUE(Encode(record, {source, &statistics}));
        record.rateControl = EMXV_RATE_SECOND_PASS;
        EXPECT_EQ(std::ssize(Encode(record, {source, &statistics}).value().units), count);
    }
}

TEST(Kit, RefusesPicturesThatTheSyntaxOrLevelCannotHold)
{
    const Bytes none;
    EAVC_Configuration avc = AvcRecord();
    EXPECT_TRUE(Encode(avc, {none}));
    avc.level = 10; // 15 pictures a second at this size.
    EXPECT_FALSE(Encode(avc, {none}));
    avc = AvcRecord();
    avc.width = 175;
    EXPECT_FALSE(Encode(avc, {none}));

    EMXV_Params h263 = Mpeg4Record();
    h263.width = 160;
    EXPECT_TRUE(Encode(h263, {none}));
    h263.shortHeader = 1;
    EXPECT_FALSE(Encode(h263, {none}));
}

} // namespace
} // namespace zelto::test
