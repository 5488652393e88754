// The encoders' records: how hosts exchange them, and what profiles put into them.

#include "core/two_pass_file.h"
#include "tests/encoders/encoder_rig.h"

#include <zelto/foreign/avc_kit.h>
#include <zelto/foreign/mpeg4_kit.h>
#include <zelto/mjpeg_settings.h>

#include <cstring>

namespace zelto::test {
namespace {

// The size goes in first because the filter checks it before it fills the record. The other fields
// start at zero.
template <class Record>
Record RecordOf(IBaseFilter* filter)
{
    Record record{sizeof record};
    Require(Query<IZDConfigureEncoder>(filter)->GetConfiguration(&record));
    return record;
}

// Uses a new filter outside any graph, so the record shows the defaults and the set, and nothing
// left over from an earlier case.
template <class Record>
Record Mapped(const Codec& codec, IZDParamSet* set)
{
    const auto filter = NewFilter(codec.clsid);
    Require(Apply(filter, set));
    return RecordOf<Record>(filter);
}

// The record's 32-bit words that are not 0, by their offsets.
using Words = std::map<std::size_t, DWORD>;

// Looks at the record as raw memory, so a field that moves is noticed even if its name and value
// stay. The record's size has to be a multiple of 4, or the last copy would read past its end.
template <class Record>
Words WordsOf(const Record& record)
{
    Words words;
    for (std::size_t offset = 0; offset < sizeof record; offset += sizeof(DWORD)) {
        DWORD word;
        std::memcpy(&word, reinterpret_cast<const BYTE*>(&record) + offset, sizeof word);
        // Leaving out zeros keeps the expected tables short, and a word that should be 0 still
        // fails the comparison, as an extra entry.
        if (word != 0)
            words[offset] = word;
    }
    return words;
}

template <class Record>
void CheckExchange(const Codec& codec)
{
    EncoderRig rig(codec);
    rig.AddSink();
    const auto configure = Query<IZDConfigureEncoder>(rig.encoder);
    EXPECT_HR(configure->GetConfiguration(nullptr), E_POINTER);
    EXPECT_HR(configure->SetConfiguration(nullptr), E_POINTER);
    EXPECT_HR(configure->SetTemporaryTwoPassFile(nullptr), E_POINTER);
    EXPECT_HR(Apply(rig.encoder, nullptr), E_POINTER);
    // Only these four bytes lie behind the pointer, so the filter must judge by the size alone
    // before it reads or writes further.
    DWORD shorter = sizeof(Record) - 1;
    EXPECT_HR(configure->GetConfiguration(&shorter), E_INVALIDARG);
    EXPECT_HR(configure->SetConfiguration(&shorter), E_INVALIDARG);

    auto record = RecordOf<Record>(rig.encoder);
    // Two arbitrary values that differ from the defaults. The filter has to hand them back as they
    // are, without adjusting them to each other or to its input.
    record.bitRate = 123'000;
    record.width = 7;
    ASSERT_OK(configure->SetConfiguration(&record));
    // Compares the whole records, so a field lost or altered on the way shows up even though the
    // test did not set it.
    EXPECT_EQ(WordsOf(RecordOf<Record>(rig.encoder)), WordsOf(record));
}

TEST(EncoderRecord, IsCheckedForItsSizeAndComesBackAsItWasGiven)
{
    CheckExchange<EAVC_Configuration>(kAvc);
    CheckExchange<EMXV_Params>(kMpeg4);
}

// Hosts reach these records by offset, so the tables pin down the layout as well as the values. A
// word may hold several smaller fields, as 0x0101 at 328 does.
TEST(AvcSettings, DefaultsAndKeysLieWhereHostsExpectThem)
{
    // The defaults of a filter that was given no set. Offset 0 holds the record's size of 1100,
    // and -2u is a signed -2 read as an unsigned word.
    EXPECT_EQ(WordsOf(RecordOf<EAVC_Configuration>(NewFilter(kAvc.clsid))), (Words{{0, 1100},
                                                                                   {108, 0x20077F},
                                                                                   {112, 4},
                                                                                   {128, 3},
                                                                                   {132, 27},
                                                                                   {140, 51},
                                                                                   {240, 1},
                                                                                   {244, 300},
                                                                                   {252, -2u},
                                                                                   {260, 1},
                                                                                   {268, 3},
                                                                                   {300, 15},
                                                                                   {304, 15},
                                                                                   {324, 1},
                                                                                   {328, 0x0101}}));
    // A set without keys still changes the record: the word at 128 goes from 3 to 2, the one at
    // 132 from 27 to 25, and those at 140, 300 and 304 become 0.
    EXPECT_EQ(WordsOf(Mapped<EAVC_Configuration>(kAvc, Settings({}))), (Words{{0, 1100},
                                                                              {108, 0x22077F},
                                                                              {112, 4},
                                                                              {128, 2},
                                                                              {132, 25},
                                                                              {240, 1},
                                                                              {244, 300},
                                                                              {252, -2u},
                                                                              {260, 1},
                                                                              {268, 3},
                                                                              {324, 1},
                                                                              {328, 1}}));

    // Moves many keys off their defaults at once, with values that can mostly be told apart in the
    // table below: the GOP sizes 5 and 50 arrive at 240 and 244, the rates 9000 and 8000 at 156
    // and 160.
    const auto set = Settings({{"avc.quality", 6},
                               {"avc.min_gop_size", 5},
                               {"avc.max_gop_size", 50},
                               {"avc.deblocking_strength", 1},
                               {"avc.max_reference_frames", 4},
                               {"avc.max_consecutive_b_frames", 2},
                               {"avc.features.bi_prediction", 0},
                               {"avc.features.cabac", 0},
                               {"avc.features.deblocking", 0},
                               {"avc.features.weighted_prediction", 0},
                               {"avc.features.EightEightTransform", 2},
                               {"avc.features.mbaff", 2},
                               {"video.bitrate", 9000},
                               {"video.bitrate.min", 8000},
                               {"avc.psp_compliant", 2},
                               {"avc.system.number_threads", 7},
                               {"avc.psychovisual_flags.picture_level", 1},
                               {"avc.psychovisual_flags.macroblock_level", 1}},
                              7);
    // The constraints can be written only while their lock is open, so this has to come before the
    // peak is set.
    const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
    // The peak is taken from the constraints group and not from a key of the encoder. It arrives
    // as 10,000 at offset 164.
    Require(SetParamUI4(set, 10'000, "video.bitrate.peak", "constraints.avc"));
    EXPECT_EQ(WordsOf(Mapped<EAVC_Configuration>(kAvc, set)), (Words{{0, 1100},
                                                                     {108, 0x234877},
                                                                     {112, 6},
                                                                     {128, 1},
                                                                     {132, 25},
                                                                     {156, 9000},
                                                                     {160, 8000},
                                                                     {164, 10'000},
                                                                     {212, 0x100},
                                                                     {216, 7},
                                                                     {240, 5},
                                                                     {244, 50},
                                                                     {252, 1},
                                                                     {256, 0x03000000},
                                                                     {260, 4},
                                                                     {268, 2},
                                                                     {324, 1},
                                                                     {328, 1}}));
    // None of the keys above names a two-pass file, yet the set has one when the mapping is done.
    EXPECT_EQ(GetParamString(set, kTwoPassFileKey, kGroup), L"tmp");
}

TEST(Mpeg4Settings, EachKeyChangesItsOwnFields)
{
    // The starting point of all the cases: each one alters a copy of this record as its key
    // should, and the result must match in every word.
    const auto plain = Mapped<EMXV_Params>(kMpeg4, Settings({}));
    EXPECT_EQ(plain.quality, 3);
    EXPECT_EQ(plain.rateControl, EMXV_RATE_CONSTANT);
    EXPECT_EQ(plain.bitRate, 2'000'000);
    // Bits 0, 1, 3 and 13. Bits 9 to 12 are clear, so the cases that set them really change
    // something.
    EXPECT_EQ(plain.tools, 0x200Bu);

    // Some keys must change nothing: a quality of 7 is past the last grade, and 2 leaves `4mv`
    // off. Others do not pass their number on: a picture flag of 5 is stored as 1, the macroblock
    // flag as 0x38, and four threads come with two workers, while a single thread also sets
    // `sliceless`.
    const std::pair<Keys::value_type, void (*)(EMXV_Params&)> cases[] = {
        {{"mpeg4.quality", 6}, [](auto& p) { p.quality = 6; }},
        {{"mpeg4.quality", 7}, [](auto&) {}},
        {{"mpeg4.features.4mv", 2}, [](auto&) {}},
        {{"mpeg4.features.4mv", 1}, [](auto& p) { p.tools |= 1 << 10; }},
        {{"mpeg4.features.unrestricted_motion_vectors", 1}, [](auto& p) { p.tools |= 1 << 9; }},
        {{"mpeg4.features.quarter_pixel", 1}, [](auto& p) { p.tools |= 1 << 11; }},
        {{"mpeg4.features.global_motion_compensation", 1}, [](auto& p) { p.tools |= 1 << 12; }},
        {{"mpeg4.min_gop_size", 9}, [](auto& p) { p.minGopSize = 9; }},
        {{"mpeg4.max_consecutive_b_frames", 1}, [](auto& p) { p.maxConsecutiveBFrames = 1; }},
        {{"mpeg4.psychovisual_flags.picture", 5}, [](auto& p) { p.psychovisual = 1; }},
        {{"mpeg4.psychovisual_flags.macroblock", 1}, [](auto& p) { p.psychovisual = 0x38; }},
        {{"mpeg4.vbv_informations", 2}, [](auto& p) { p.vbvInformation = 0; }},
        {{"mpeg4.system.number_threads", 4}, [](auto& p) { p.threadCount = 4, p.workerCount = 2; }},
        {{"mpeg4.system.number_threads", 1},
         [](auto& p) { p.threadCount = p.workerCount = p.sliceless = 1; }},
    };
    for (const auto& [key, change] : cases) {
        EMXV_Params expected = plain;
        change(expected);
        // Comparing all words rather than the one field also catches a key that spills into a
        // neighbouring field.
        EXPECT_EQ(WordsOf(Mapped<EMXV_Params>(kMpeg4, Settings({key}))), WordsOf(expected))
            << key.first;
    }
}

TEST(Mpeg4Settings, AMatrixCountsOnlyWholeAndWithMpegQuantization)
{
    const auto set = Settings({});
    // A matrix is 64 numbers of three digits, and 9 + 183 makes exactly those 192. They read as 8,
    // 16, 999 and then 111 throughout.
    const std::string text = "008016999" + std::string(183, '1');
    Require(SetParamString(set, text, "mpeg4.custom_matrix.intra", kGroup));
    // One digit short, so this text is not a whole matrix.
    Require(SetParamString(set, text.substr(1), "mpeg4.custom_matrix.inter", kGroup));
    // 17 is the default. The text would give 16 here, but it does not count until MPEG
    // quantization is on.
    EXPECT_EQ(Mapped<EMXV_Params>(kMpeg4, set).intraMatrix[1], 17);

    Require(SetParamInt(set, 1, "mpeg4.mpeg_quantization", kGroup));
    const auto params = Mapped<EMXV_Params>(kMpeg4, set);
    EXPECT_EQ(params.h263Quantization, 0);
    // 999 does not fit into a byte and keeps its low eight bits: 999 - 3 * 256 = 231.
    EXPECT_EQ(Bytes(params.intraMatrix, params.intraMatrix + 4), (Bytes{8, 16, 231, 111}));
    // The incomplete text is ignored altogether, and the default of 16 stays. Had it been read,
    // the first number would be 080 + 0, or 80 from `08016...` cut in threes.
    EXPECT_EQ(params.interMatrix[0], 16);
}

TEST(Mpeg4Settings, ThePeakComesFromTheLevelButForPspAndH263FromTheConstraints)
{
    // Far above what the level allows, so the peak shows which of the two sources it came from.
    constexpr int kAllowed = 90'000'000;
    // Builds a set that describes the stream as well as the encoder, because the level follows
    // from the picture's size and rate: here 160 by 160 at 25 pictures a second. The keys under
    // test are the only difference between the calls.
    const auto mapped = [&](const Keys& keys) {
        const auto set = Settings(keys, kAverageRate);
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        Require(SetParamString(set, "mpeg4", "video.stream.codec.0", "filtergraph"));
        Require(SetParamUI4(set, kAllowed, "video.bitrate.peak", "constraints.mpeg4"));
        for (const char* side : {"video.size.width", "video.size.height"})
            Require(SetParamUI4(set, 160, side, "resizer.0"));
        Require(SetParamUI4(set, 1, "video.time.increment", "frame_rate.0"));
        Require(SetParamUI4(set, 25, "video.time.resolution", "frame_rate.0"));
        return Mapped<EMXV_Params>(kMpeg4, set);
    };
    const auto byLevel = mapped({});
    // The level wins over the 90,000,000 of the constraints and also brings a buffer size.
    EXPECT_EQ(byLevel.peakBitRate, 128'000);
    EXPECT_GT(byLevel.vbvBufferSize, 0);
    // With the keys for H.263 the same constraint is taken as it is.
    EXPECT_EQ(mapped(kH263.keys).peakBitRate, kAllowed);
    // The PSP key takes the constraint too, and sets the buffer size to 0 along with a fixed
    // profile and level.
    const auto psp = mapped({{"mpeg4.psp_compliant", 1}});
    EXPECT_EQ(
        std::tuple(psp.peakBitRate, psp.vbvBufferSize, psp.restricted, psp.profile, psp.level),
        std::tuple(kAllowed, 0, 1, 0, 3));
}

TEST(MjpegSettings, GradesGiveQualitiesAndABadQualityFailsTheStart)
{
    // From grade 1 to 6 each step adds 60, so grade 6 gives 5 * 60 = 300. Grades outside that
    // range, such as 0 and 7, fall back to 120, the quality of grade 3.
    for (const auto& [grade, quality] : {std::pair{1, 0}, {2, 60}, {6, 300}, {0, 120}, {7, 120}})
        EXPECT_EQ(Mapped<MJPG_Settings>(kMjpeg, Settings({{"mjpg.quality", grade}})).quality,
                  quality);

    EncoderRig rig(kMjpeg);
    rig.AddSink();
    auto settings = RecordOf<MJPG_Settings>(rig.encoder);
    EXPECT_EQ(settings.mode, MJPG_MODE_FORMAT_A);
    settings.quality = 3000;
    // The record is accepted although the quality is out of range. The error appears only when the
    // encoder starts, which is why the rig needs a sink and a call to Pause.
    ASSERT_OK(Query<IZDConfigureEncoder>(rig.encoder)->SetConfiguration(&settings));
    EXPECT_HR(rig.encoder->Pause(), E_FAIL);
}

} // namespace
} // namespace zelto::test
