// The track writers in the muxer core, without a graph.

#include "mp4/track_kinds.h"
#include "mp4/video_track.h"
#include "tests/mp4/muxer_rig.h"

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

using testing::ElementsAre;

// A test with several tracks adds the others to the core first, since Open adds the last one and
// opens the file.
class Tracks : public testing::Test {
protected:
    CMuxerBaseTrack& Open(const CMediaType& type, const MovieSettings& settings = {})
    {
        CMuxerBaseTrack* track = core.AddTrack(type);
        Require(track && core.Open(&file->pin, settings) ? S_OK : E_FAIL);
        return *track;
    }

    // The movie's tables are complete only once the core is closed, so tests look into movie after
    // this call.
    ProbeReport Finish()
    {
        EXPECT_TRUE(core.Close());
        return ProbeMovie(movie);
    }

    // The core is declared last and so destroyed first, while the pin that it writes to still
    // exists.
    const ComPtr<MemoryFile> file = MakeObject<MemoryFile>();
    const Bytes& movie = file->pin.bytes;
    CMuxer core;
};

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TrackKinds, FormatsThatGiveNoSoundFileAreRefused)
{
    const auto cutShort = [](CMediaType type) {
        --type.cbFormat;
        return type;
    };
    const auto changed = [](CMediaType type, WORD WAVEFORMATEX::*field, WORD value) {
        FormatAs<WAVEFORMATEX>(type, FORMAT_WaveFormatEx)->*field = value;
        return type;
    };
    const std::pair<const char*, CMediaType> kCases[] = {
        {"no frame time", VideoType(kSubtypeH264, FORMAT_VideoInfo2, {.frameTime = 0})},
        {"no sequence header", VideoType(kSubtypeMP4V, FORMAT_MPEG2Video)},
        {"header cut short",
         cutShort(VideoType(kSubtypeAVC1, FORMAT_MPEG2Video, {.sequenceHeader = Bytes(20)}))},
        {"block cut short", cutShort(VideoType(kSubtypeH263, FORMAT_VideoInfo))},
        {"extra bytes cut short", cutShort(AudioType(kSubtypeMP4A, 48000, kAacConfig))},
        {"configuration beyond the extra bytes",
         changed(AudioType(kSubtypeMP4A, 48000, {0, 0, 0, 0, 15, 0, 3, 0, 0x11, 0x90}),
                 &WAVEFORMATEX::wFormatTag, 0x2803)},
        {"one SLS configuration", AudioType(FourccSubtype("SLS1"), 48000, {0, 2, 0x11, 0x90})},
        {"24-bit PCM",
         changed(AudioType(MEDIASUBTYPE_PCM, 48000), &WAVEFORMATEX::wBitsPerSample, 24)},
        {"MPEG-2 audio", AudioType(kSubtypeWaveMp3, 22050)},
        {"DTS", AudioType(MEDIASUBTYPE_DTS, 48000)},
        {"subpictures as audio", SubpictureType(MEDIATYPE_Audio)},
    };
    for (const auto& [name, type] : kCases)
        EXPECT_FALSE(CheckTrackMediaType(type)) << name;
}

// 15000/1001 is 14.985 pictures a second, half of the clock of 30000/1001, and 15/1 just exceeds
// it; 64,001 bit/s is one bit over 64,000. The least level isn't the lowest number: 45 is expected
// at 64,001 bit/s, though 20 would admit that stream too.
TEST(H263Levels, AreTheLeastThatAdmitTheStream)
{
    const struct {
        Extent size;
        FrameRate rate;
        uint32_t bitRate;
        int level;
    } cases[] = {
        {{176, 144}, {15000, 1001}, 64'000, 10},
        {{176, 144}, {15, 1}, 64'000, 20}, // faster than half the picture clock
        {{176, 144}, {15000, 1001}, 64'001, 45},
        {{128, 96}, {15000, 1001}, 128'000, 45},
        {{176, 144}, {15, 1}, 128'000, 20}, // faster than 45 allows
        {{128, 96}, {30000, 1001}, 128'000, 20},
        {{352, 288}, {15000, 1001}, 128'000, 20},
        {{352, 288}, {30000, 1001}, 128'000, 30},
        {{352, 288}, {25, 1}, 705'000, 40},
        {{352, 240}, {60000, 1001}, 2'000'000, 50},
        {{352, 288}, {60000, 1001}, 2'000'000, 60},
        {{704, 576}, {25, 1}, 705'000, 70},
        {{1408, 1152}, {25, 1}, 705'000, 70}, // beyond every level
    };
    for (const auto& [size, rate, bitRate, level] : cases) {
        EXPECT_EQ(H263LevelOf(size, rate, bitRate), level)
            << size.width << "x" << size.height << " at " << rate.rate << "/" << rate.scale << ", "
            << bitRate;
    }
}

// What a ring has allocated, not what it counts: a slot that once held a large sample must not
// keep its buffer, and the slots stop growing where the core would write anyway.
TEST(RingQueue, HoldsOnlyWhatIsQueued)
{
    constexpr size_t kLarge = 4 << 20;
    const Bytes large(kLarge), small(100);
    const auto sample = [](const Bytes& data) { return ZM4F_Sample{.data = data, .duration = 1}; };
    CRingQueue ring;
    ring.Init(1000, 0);
    // Each round puts 32 MiB through the ring. If a single slot kept its buffer, HeldBytes would
    // stay above 4 MiB, far over the allowance of 64 pointers a slot, which is 512 bytes in a
    // 64-bit build.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 8; ++i)
            ring.Push(sample(large));
        for (int i = 0; i < 8; ++i)
            ring.Pop();
    }
    for (int i = 0; i < 8; ++i)
        ring.Push(sample(small));
    const size_t slots = ring.SlotCount() * 64 * sizeof(void*); // slot records, generously
    EXPECT_EQ(ring.Bytes(), 8 * small.size());
    EXPECT_LT(ring.HeldBytes(), ring.Bytes() + slots) << "popped samples keep their buffers";
    ring.Init(1000, 0);
    EXPECT_LT(ring.HeldBytes(), slots) << "Init keeps the samples' buffers";

    CRingQueue fresh;
    fresh.Init(1000, 0);
    // Pushes kMostQueuedSamples + 1 samples. The slots must number exactly as many, which growth
    // by mere doubling need not give.
    for (size_t i = 0; i <= kMostQueuedSamples; ++i)
        fresh.Push(sample(small));
    EXPECT_EQ(fresh.SlotCount(), kMostQueuedSamples + 1) << "more slots than the core lets fill";
}

TEST_F(Tracks, ALateFirstSampleDelaysTheTrackAndInterlacedJpegHasTwoFields)
{
    const DWORD bottomFirst = AMINTERLACE_IsInterlaced;
    // 417,083 units are 1001/24000 s, hence the time base. The flags lack AMINTERLACE_Field1First,
    // so the bottom field comes first.
    auto& track = Open(VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, {417083, bottomFirst}));
    EXPECT_OK(track.Write({Bytes(10), 2 * kUnitsPerSecond}));
    EXPECT_EQ(Finish().streams.at(0)["time_base"], "1/24000");
    EXPECT_THAT(After(movie, "fiel", 2), ElementsAre(2, 9));
    // The twelve bytes are version and flags, the number of entries and the first entry's
    // duration: an empty edit of 2 s at 90,000 ticks a second.
    EXPECT_EQ(BigEndian(ByteSpan(After(movie, "elst", 12)).last(4)), 180'000);
}

TEST_F(Tracks, PicturesWithoutATimeFollowEachOther)
{
    auto& track = Open(VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, {417083}));
    EXPECT_OK(track.Write({Bytes(10), kUnitsPerSecond}));
    EXPECT_OK(track.Write({Bytes(10)}));
    EXPECT_OK(track.Write({Bytes(10)}));
    // The delay of the first picture is in the edit list, which ProbeMovie ignores, so the times
    // begin at 0 and go on in steps of 1001/24000 s.
    EXPECT_THAT(Column(Finish().packets, "pts"), ElementsAre(0, 1001, 2002));
}

TEST_F(Tracks, SlsBecomesTwoTracksAndABadPacketBlocksNothing)
{
    const auto type = AudioType(FourccSubtype("SLS1"), 96000, {0, 2, 0x11, 0x90, 0, 2, 0x10, 0x10});
    core.AddTrack(type);
    auto& track = Open(type, {.options = filelib::kOptionStreamingExtension});
    // Two parts, each behind a four-byte length: one byte for the first track, two for the second.
    // Cut to ten bytes, the second part claims more than is left, and the whole packet is refused,
    // its intact first part included.
    const Bytes packet{0, 0, 0, 1, 7, 0, 0, 0, 2, 8, 9};
    EXPECT_OK(track.Write({packet}));
    EXPECT_HR(track.Write({ByteSpan(packet).first(10)}), E_FAIL);
    EXPECT_OK(track.Write({packet}));

    // The first writer got no sample, so only its ids are left of it.
    const ProbeReport report = Finish();
    ASSERT_EQ(report.streams.size(), 3);
    EXPECT_EQ(report.streams[2]["id"], "0x5");
    EXPECT_THAT(Column(report.PacketsOf(1), "size"), ElementsAre(1, 1));
    // The refused packet takes up no time. 1024 ticks at 48 kHz and 2048 at 96 kHz are the same
    // 21.3 ms, so both tracks stay together.
    EXPECT_THAT(Column(report.PacketsOf(1), "pts"), ElementsAre(0, 1024));
    EXPECT_THAT(Column(report.PacketsOf(2), "size"), ElementsAre(2, 2));
    EXPECT_THAT(Column(report.PacketsOf(2), "pts"), ElementsAre(0, 2048));
}

// 32 kbit/s at 48 kHz, filled with its number.
Bytes Mp3Frame(uint8_t number)
{
    // A frame has 144 * 32,000 / 48,000 = 96 bytes, four of them header, and lasts 1152 samples,
    // or 24 ms.
    return Bytes{0xFF, 0xFB, 0x14, 0} + Bytes(92, number);
}

TEST_F(Tracks, Mp3FollowsItsTimes)
{
    constexpr REFERENCE_TIME kFrame = 240'000;
    auto& track = Open(AudioType(kSubtypeWaveMp3, 48000));
    const auto write = [&](const Bytes& bytes, std::optional<REFERENCE_TIME> time) {
        EXPECT_OK(track.Write({bytes, time}));
    };
    write(Mp3Frame(90) + Mp3Frame(91) + Mp3Frame(92) + Bytes(7), 0); // too few to be believed
    // Four frames in a row are believed. Frame 93 would start before time zero and is dropped, so
    // frame 1 starts at 0 and frame 3 ends at 3 * kFrame.
    write(Mp3Frame(93) + Mp3Frame(1) + Mp3Frame(2) + Mp3Frame(3), -kFrame);
    write(Mp3Frame(94), 2 * kFrame); // too early
    // Expected at 3 * kFrame: a third of a frame early is let pass, while the whole frame of the
    // line above was not.
    write(Mp3Frame(4), 3 * kFrame - kFrame / 3);
    // The gap is bridged by repeating the last frame, which is why 4 is expected three times.
    write(Mp3Frame(5), 7 * kFrame);
    // The time of a sample in which no frame starts goes to none.
    const Bytes split = Mp3Frame(6);
    write({split.begin(), split.begin() + 50}, 8 * kFrame);
    write({split.begin() + 50, split.end()}, 8 * kFrame);
    write(Mp3Frame(7), 9 * kFrame);

    std::vector<int> numbers;
    for (const ProbeSection& packet : Finish().packets)
        numbers.push_back(PacketData(movie, packet).back());
    EXPECT_THAT(numbers, ElementsAre(1, 2, 3, 4, 4, 4, 5, 6, 7));
}

TEST_F(Tracks, Mp3ThatEndsBeforeItIsBelievedIsKept)
{
    auto& track = Open(AudioType(kSubtypeWaveMp3, 48000));
    // The third frame has only five of its 96 bytes and is left out. Closing has to write the two
    // whole ones, which were still waiting for confirmation.
    EXPECT_OK(track.Write({Mp3Frame(1) + Mp3Frame(2) + Bytes{0xFF, 0xFB, 0x14, 0, 3}, 0}));
    EXPECT_THAT(Column(Finish().packets, "size"), ElementsAre(96, 96));
}

TEST_F(Tracks, Ac3DescribesItsTrackSkipsDamageAndRefusesAnotherRate)
{
    const auto encode = [](const char* codec, const std::string& rate) {
        return Ffmpeg({"-f", "lavfi", "-i", "sine=r=" + rate, "-ac", 6, "-b:a", "256k", "-frames",
                       4, "-f", codec});
    };
    // The type says 48,000, but the first frames are at 44,100, and fscod 1 in the atom shows that
    // the frames decide.
    auto& track = Open(AudioType(kSubtypeWaveAc3, 48000));
    Bytes frames = encode("ac3", "44100");
    // At 256 kbit/s and 44.1 kHz a frame has 1114 or 1116 bytes, so byte 1500 lies in the second
    // one, and three of the four remain.
    frames[1500] ^= 1;
    EXPECT_OK(track.Write({Bytes(9, 0x0B) + frames, 0}));
    EXPECT_HR(track.Write({encode("eac3", "48000")}), E_FAIL);
    EXPECT_EQ(Finish().packets.size(), 3);
    // fscod 1, bsid 8, acmod 7, lfeon 1, bit_rate_code 12
    EXPECT_THAT(After(movie, "dac3", 3), ElementsAre(0x50, 0x3D, 0x80));
}

TEST_F(Tracks, AWriteThatFailsOnceIsReportedAndLosesOneFrame)
{
    auto& track = Open(AudioType(kSubtypeWaveMp3, 48000));
    int failures = 0;
    for (int i = 0; i < 200; ++i) {
        // With capacity 0 the pin refuses what the core writes until a failure has come back from
        // Write; then there is room again. The test doesn't fix which call reports it, as the core
        // may hold samples back.
        file->pin.capacity = failures == 0 ? 0 : SIZE_MAX;
        failures += track.Write({Mp3Frame(1), i * 240'000}) == STG_E_MEDIUMFULL;
    }
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(core.Close());
    EXPECT_HR(core.Failure(), E_FAIL) << "the full disk belongs to the frame that it cost";
    EXPECT_EQ(ProbeMovie(movie).packets.size(), 199);
}

// A NAL unit behind a start code, from its header byte and its bits.
Bytes Nal(uint8_t header, std::string bits)
{
    // Spaces only group the bits. A stop bit is added and the last byte padded with zeros: "1 011
    // 1" becomes 101111 and then 0xBC. No emulation prevention bytes are put in, so the bits must
    // not form two zero bytes followed by a byte of 3 or less.
    std::erase(bits, ' ');
    bits += '1';
    Bytes unit = Bytes{0, 0, 1, header} + Bytes((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); ++i)
        unit[4 + i / 8] |= (bits[i] == '1') << (7 - i % 8);
    return unit;
}

// In the SPS, 0001000 and 011 are the Exp-Golomb codes of 7 and 2: eight macroblocks across and
// three pairs down, 128 by 96 pixels. Three pictures are expected: a top field in two slices with
// its bottom field, a frame, and a bottom field followed by its top.
TEST_F(Tracks, ByteStreamPairsFieldsAndPassesOverJunk)
{
    // Main profile, four bits of frame number, fields allowed.
    const Bytes sps = Nal(0x67, "01001101 00000000 00011110 1 1 011 010 0 0001000 011 0 0 1 0 0");
    const Bytes pps = Nal(0x68, "1 1 0 0 1 1 1 0 00 1 1 1 0 0 0");
    // first_mb_in_slice, slice_type, the parameter set, frame_num, field_pic_flag,
    // bottom_field_flag
    const Bytes top = Nal(0x65, "1 011 1 0000 1 0"), topRest = Nal(0x65, "010 011 1 0000 1 0");
    const Bytes bottom = Nal(0x41, "1 1 1 0000 1 1"), frame = Nal(0x41, "1 1 1 0001 0");
    const Bytes nextBottom = Nal(0x41, "1 1 1 0010 1 1"), nextTop = Nal(0x41, "1 1 1 0010 1 0");

    auto& track = Open(VideoType(kSubtypeH264, FORMAT_VideoInfo2));
    // The frame ahead of the parameter sets has to be dropped, but the PPS kept, although its SPS
    // comes later. The last unit's header, 0xE1, has the forbidden bit set, so the unit is passed
    // over.
    const Bytes start = Bytes{9, 9, 0, 9} + frame + pps + sps + top + topRest + Nal(0xE1, "1");
    // One byte a sample, so that start codes and headers are split between writes.
    for (const uint8_t& byte : start)
        EXPECT_OK(track.Write({{&byte, 1}, 0}));
    EXPECT_OK(track.Write({bottom, kFrameTime / 2}));
    EXPECT_OK(track.Write({frame + nextBottom, kFrameTime}));
    // The zeros after the last unit are padding and don't count in its size.
    EXPECT_OK(track.Write({nextTop + Bytes(5)}));

    const auto packets = Finish().packets;
    // Each slice has six bytes and one more for its longer prefix.
    EXPECT_THAT(Column(packets, "size"), ElementsAre(3 * 7, 7, 2 * 7));
    EXPECT_THAT(Column(packets, "pts"), ElementsAre(0, 1000, 2000));
}

TEST_F(Tracks, AStreamOfWhichNothingCanBeUsedFailsTheFile)
{
    const CMediaType mp3 = AudioType(kSubtypeWaveMp3, 48000);
    const CMediaType ac3 = AudioType(kSubtypeWaveAc3, 48000);
    const Bytes ac3Frames = Ffmpeg({"-f", "lavfi", "-i", "sine=r=48000:d=0.1", "-f", "ac3"});
    const std::tuple<const char*, CMediaType, Bytes, std::optional<REFERENCE_TIME>> kCases[] = {
        {"MP3 without times", mp3, Mp3Frame(1), {}},
        {"AC-3 without times", ac3, ac3Frames, {}},
        {"no frames", mp3, Bytes(100, 1), 0},
        {"no parameter sets", VideoType(kSubtypeH264, FORMAT_VideoInfo2), Nal(0x65, "1 011 1"), 0},
    };
    for (const auto& [name, type, bytes, time] : kCases) {
        SCOPED_TRACE(name);
        auto& track = Open(type);
        for (int i = 0; i < 5; ++i)
            EXPECT_OK(track.Write({bytes, time}));
        EXPECT_FALSE(core.Close());

        // The same track, opened again without data, closes well, so it was the unusable data that
        // failed the file. It is then removed, since the cases share one core.
        ASSERT_TRUE(core.Open(&file->pin));
        EXPECT_TRUE(core.Close()) << "a stream that brings nothing loses nothing";
        core.RemoveTrack(&track);
    }
}

TEST_F(Tracks, ATrackThatCannotBeginFailsTheOpeningButNotTheChapters)
{
    CMuxerBaseTrack* sound = core.AddTrack(AudioType(kSubtypeMP4A, 48000, kAacConfig));
    // A two-byte length and a unit of one byte, a slice. Without an SPS and a PPS the track is
    // still added, but it can't begin when the core opens.
    const ByteVector sliceAlone{0, 1, 0x65};
    ASSERT_TRUE(
        core.AddTrack(VideoType(kSubtypeAVC1, FORMAT_MPEG2Video, {.sequenceHeader = sliceAlone})));
    ASSERT_TRUE(sound);
    EXPECT_FALSE(core.Open(&file->pin, {.chapters = {{kUnitsPerSecond, "Zwei"}}}))
        << "no parameter sets";
    EXPECT_OK(sound->Write({Bytes(10), 0}));
    const ProbeReport report = Finish();
    ASSERT_EQ(report.chapters.size(), 1u);
    EXPECT_EQ(report.chapters[0].Real("start_time"), 1);
    EXPECT_EQ(report.chapters[0]["TAG:title"], "Zwei");
    EXPECT_EQ(report.packets.size(), 1u);
}

TEST_F(Tracks, AnOversizedSubpictureIsRefusedAndTheNextOneKept)
{
    auto& track = Open(SubpictureType(MEDIATYPE_Video));
    track.SetPalette({});
    EXPECT_HR(track.Write({Bytes{0xFF, 0xFF, 1}, 0}), E_FAIL);
    // The first two bytes state a size of 3, so the fourth byte is cut off. The packet of nine
    // bytes expected ahead of it fills the second before this unit.
    EXPECT_OK(track.Write({Bytes{0, 3, 1, 99}, kUnitsPerSecond}));
    EXPECT_THAT(Column(Finish().packets, "size"), ElementsAre(9, 3));
}

// A unit that starts its display at once and stops it after `delay` ticks of 1024/90000 s, with
// `more` commands before the stop; without a delay nothing stops it.
Bytes SubpictureUnit(std::optional<uint16_t> delay, const Bytes& more = {})
{
    // A control sequence is a delay, the offset of the next sequence, and commands up to 0xFF.
    // This one stands at 4 and has six bytes, so the next starts at 10; if its length changes,
    // each 10 here must change too. The second sequence points to itself, which marks it as the
    // last.
    const Bytes start{0, 0, 0, 10, 0x01, 0xFF};
    const Bytes stop =
        delay ? Bytes{uint8_t(*delay >> 8), uint8_t(*delay), 0, 10} + more + Bytes{0x02, 0xFF}
              : Bytes{0, 0, 0, 10, 0xFF};
    const size_t size = 4 + start.size() + stop.size();
    return Bytes{uint8_t(size >> 8), uint8_t(size), 0, 4} + start + stop;
}

TEST_F(Tracks, SubpicturesEndWithTheirDisplayOrWithTheOtherStreams)
{
    constexpr REFERENCE_TIME kFrame = 400'000;
    constexpr double kMediaEnd = 4;
    // Command 7 and its length, 5, which counts the two length bytes. The stop comes after it and
    // is found only by stepping over that length.
    const Bytes colourChange{0x07, 0, 5, 1, 2, 3};
    const struct {
        const char* name;
        std::optional<uint16_t> delay;
        Bytes more;
        double end;
    } cases[] = {
        {"before the end", 44, colourChange, 3 + 44 * 1024 / 90'000.0},
        {"at the end", 88, {}, kMediaEnd}, // a tick after it
        {"after the end", 176, {}, kMediaEnd},
        {"never stopped", {}, {}, kMediaEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMuxer muxer;
        const ComPtr<MemoryFile> output = MakeObject<MemoryFile>();
        CMuxerBaseTrack* video =
            muxer.AddTrack(VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, {kFrame}));
        CMuxerBaseTrack* subpictures = muxer.AddTrack(SubpictureType(MEDIATYPE_Video));
        ASSERT_TRUE(video && subpictures && muxer.Open(&output->pin, {}));
        subpictures->SetPalette({});
        for (int i = 0; i < 100; ++i) {
            ASSERT_OK(video->Write({Bytes(10), i * kFrame}));
            if (i == 25) {
                ASSERT_OK(subpictures->Write({SubpictureUnit(25), kUnitsPerSecond}));
            } else if (i == 75) {
                ASSERT_OK(
                    subpictures->Write({SubpictureUnit(c.delay, c.more), 3 * kUnitsPerSecond}));
            }
        }
        ASSERT_TRUE(muxer.Close());
        // Read as a player reads it.
        const TempFolder folder;
        WriteBytes(folder / "movie.mp4", output->pin.bytes);
        const ProbeReport report = Probe(folder / "movie.mp4");
        // 88 ticks last 1.00124 s, so uncapped the track would end 1.24 ms after the video. The
        // tolerance has to stay below that to notice it.
        EXPECT_NEAR(report.streams.at(1).Real("duration"), c.end, 1e-4);
        EXPECT_NEAR(report.format.Real("duration"), kMediaEnd, 1e-3);
        // The packet at 0 fills the time up to the first unit. That unit stops after 25 ticks, or
        // 0.28 s, but its packet lasts until the next unit.
        EXPECT_THAT(Column(report.PacketsOf(1), "pts"), ElementsAre(0, 90'000, 270'000));
    }
}

TEST_F(Tracks, SubpicturesAloneKeepTheTimeBetweenUnitsForTheLast)
{
    auto& track = Open(SubpictureType(MEDIATYPE_Video));
    track.SetPalette({});
    EXPECT_OK(track.Write({SubpictureUnit(25), kUnitsPerSecond}));
    EXPECT_OK(track.Write({SubpictureUnit(25), 3 * kUnitsPerSecond}));
    // The units are 2 s apart, so the last one gets 2 s as well and ends at 5, whatever its stop
    // command says.
    EXPECT_NEAR(Finish().streams.at(0).Real("duration"), 5, 1e-4);
}

// Players read a duration as signed, so one of 2^31 ticks or more (some six and a half hours at
// 90 kHz) would take the track back in time, and leave it without a length.
constexpr int64_t kMostTicks = std::numeric_limits<int32_t>::max();
constexpr REFERENCE_TIME kHours = 8 * 3600 * kUnitsPerSecond;

TEST_F(Tracks, SubpicturesHoursApartLastNoLongerThanTheTablesHold)
{
    auto& track = Open(SubpictureType(MEDIATYPE_Video));
    track.SetPalette({});
    EXPECT_OK(track.Write({SubpictureUnit(25), kUnitsPerSecond}));
    EXPECT_OK(track.Write({SubpictureUnit(25), kUnitsPerSecond + kHours}));
    const ProbeReport report = Finish();
    // The second unit is pulled forward to where the capped first one ends. Its own length comes
    // from the same gap and is capped likewise, which gives 1 s and twice some 23,861 s.
    EXPECT_THAT(Column(report.PacketsOf(0), "pts"), ElementsAre(0, 90'000, 90'000 + kMostTicks));
    EXPECT_NEAR(report.streams.at(0).Real("duration"), 1 + 2 * kMostTicks / 90'000.0, 1e-3);
}

TEST_F(Tracks, ASubpictureNeverStoppedLastsNoLongerThanTheTablesHold)
{
    // The slowest pictures that a track takes, a second each.
    CMuxerBaseTrack* video =
        core.AddTrack(VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2, {kUnitsPerSecond}));
    ASSERT_TRUE(video);
    auto& subpictures = Open(SubpictureType(MEDIATYPE_Video));
    subpictures.SetPalette({});
    ASSERT_OK(video->Write({Bytes(10), 0}));
    // Never stopped, it would last as long as the video, 28,799 s or 2,591,910,000 ticks, and is
    // cut to kMostTicks; the video keeps its full 8 hours.
    ASSERT_OK(subpictures.Write({SubpictureUnit({}), kUnitsPerSecond}));
    for (REFERENCE_TIME time = kUnitsPerSecond; time < kHours; time += kUnitsPerSecond)
        ASSERT_OK(video->Write({Bytes(10), time}));
    const ProbeReport report = Finish();
    EXPECT_NEAR(report.streams.at(0).Real("duration"), 8 * 3600, 1e-3);
    EXPECT_THAT(Column(report.PacketsOf(1), "duration"), ElementsAre(90'000, kMostTicks));
}

} // namespace
} // namespace zelto::test
