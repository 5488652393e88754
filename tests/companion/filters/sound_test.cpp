/*
 * Runs tones through the sound processor and the audio encoder and compares the result with
 * ffmpeg's or with the tone itself. Heard brings both sides to 8-bit samples for Psnr, which
 * compares them place by place, so a shift in time counts against a result just as noise does.
 */
#include "tests/companion/filters/filter_rig.h"

#include <mmreg.h>

#include <algorithm>

namespace zelto::test {
namespace {

// Through ffmpeg to 8 bits, where Psnr can compare.
Bytes Heard(const Bytes& sound, Command input, const char* filters = "anull")
{
    const TempFolder folder;
    WriteBytes(folder / "sound", sound);
    // The caller's options describe the raw sound and must stand before -i, so the rest is added
    // behind them.
    input.insert(input.end(), {"-i", folder / "sound", "-af", filters, "-f", "u8"});
    return Ffmpeg(input);
}

TEST(SoundProcessor, ResamplesMixesAndAmplifiesLikeFfmpeg)
{
    const Stream tone = Tone({.channels = 6});
    const Bytes expected = Heard(Joined(tone), {"-f", "s16le", "-ar", 48'000, "-ac", 6},
                                 "aresample=44100:ochl=stereo:osf=s16,volume=0.5");
    using enum SoundSampleFormat;
    for (const auto& [format, name] :
         {std::pair{Int16, "s16le"}, {Int24, "s24le"}, {Float32, "f32le"}}) {
        const Played played = Play(tone, CLSID_ForeignSoundProcessor, [&](IBaseFilter* f) {
            Require(Query<ISoundProcessor>(f)->SetSamplingRate(44'100));
            Require(Query<ISoundProcessor>(f)->SetSampleFormat(format));
            Require(Query<ISoundProcessor>(f)->SetGain(0.5));
            // The output mask 0x3 is front left and front right, the same pair as ochl=stereo in
            // the reference.
            Require(Query<ISoundMixer>(f)->SetChannelMask(0, 0x3));
        });
        EXPECT_GT(Psnr(Heard(played.Joined(), {"-f", name, "-ar", 44'100, "-ac", 2}), expected), 50)
            << name;
    }
}

TEST(SoundProcessor, FillsALateStartAndAGapButIgnoresJitter)
{
    const Stream tone = Tone({.count = 4}); // 40 ms each
    std::vector<Packet> packets = tone.AllPackets();
    // One packet of silence fills 0 to 40. The second packet is due at 80 and comes at 81, which
    // is jitter and adds nothing. It ends at 120, so two packets of silence reach 200. The fourth
    // starts at 200 too, a time that the third has filled, and is dropped.
    const int startsMs[] = {40, 81, 200, 200};
    for (size_t i = 0; i < packets.size(); ++i) {
        packets[i].start = startsMs[i] * 10'000LL;
        packets[i].stop.reset();
    }
    const Packet silence{Bytes(packets[0].data.size())};
    const Played expected{{}, {silence, packets[0], packets[1], silence, silence, packets[2]}};
    const Played played =
        Play(Packets(tone.types[0], packets), CLSID_ForeignSoundProcessor, [](auto) {});
    // Compared as one run of bytes, so it does not matter how the filter cuts its output.
    EXPECT_TRUE(played.Joined() == expected.Joined());
    EXPECT_EQ(played.packets.front().start, 0);
}

TEST(AudioEncoder, EachCodecDecodesInStepWithItsSource)
{
    const struct {
        AudioCodec codec;
        const char* name;
    } cases[] = {{AudioCodec::AacLc, "aac"}, {AudioCodec::Mp3, "mp3"}, {AudioCodec::Mp2, "mp2"}};
    const Stream tone = Tone({.count = 25});
    const Bytes source = Heard(Joined(tone), {"-f", "s16le", "-ar", 48'000, "-ac", 2});
    for (const auto& c : cases) {
        const TempFolder folder;
        const LoadedCompanion companion;
        GraphRig rig;
        const auto encoder = rig.Create(CLSID_ForeignAudioEncoder),
                   writer = rig.Create(CLSID_FileWriter);
        rig.Chain({rig.Add<TestSource>(tone), encoder});
        // Codec and bit rate are set before the output is connected, since the muxer learns the
        // type of the sound there.
        ASSERT_OK(Query<IAudioEncoder>(encoder)->SetCodec(c.codec));
        ASSERT_OK(Query<IAudioEncoder>(encoder)->SetBitRate(190'000));
        ASSERT_OK(Query<IFileSinkFilter>(writer)->SetFileName((folder / "a.mkv").wstring().c_str(),
                                                              nullptr));
        rig.Chain({encoder, rig.Create(CLSID_ForeignMatroskaMuxer), writer});
        ASSERT_OK(rig.RunToCompletion());

        EXPECT_EQ(Probe(folder / "a.mkv").streams.at(0)["codec_name"], c.name);
        const Bytes decoded = Ffmpeg({"-i", folder / "a.mkv", "-f", "u8"});
        // Must end the test on failure, as the comparison below reads up to byte 88,000. One
        // second of 8-bit stereo is 96,000 bytes; the 5000 allowed on top are about 52 ms of
        // padding at the end.
        ASSERT_GE(decoded.size(), source.size()) << c.name;
        EXPECT_LT(decoded.size(), source.size() + 5000) << c.name;
        // Leaves out 8000 bytes, about 83 ms, at either end of the source. The rest matches only
        // if the encoder's delay has been made up for.
        EXPECT_GT(
            Psnr(std::span{decoded}.subspan(8000, 80'000), std::span{source}.subspan(8000, 80'000)),
            35)
            << c.name;
    }
}

TEST(AudioEncoder, RefusesHeAac)
{
    const LoadedCompanion companion;
    GraphRig rig;
    EXPECT_HR(
        Query<IAudioEncoder>(rig.Create(CLSID_ForeignAudioEncoder))->SetCodec(AudioCodec::AacHe),
        E_NOTIMPL);
}

} // namespace
} // namespace zelto::test
