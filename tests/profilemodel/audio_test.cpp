/*
 * Runs the audio part of a profile and checks what it stores. Each test writes constraints and
 * settings, calls an optimization that is told to store its result, and reads the encoder's object
 * back. One profile often serves several calls, and what one call stores is the starting point of
 * the next, so the order of the steps matters.
 */
#include "tests/profilemodel/test_profile.h"

namespace zelto::test {
namespace {

using testing::FieldsAre;

// A profile whose first audio stream has this codec, with its settings in the object "enc".
struct AudioProfile : TestProfile {
    explicit AudioProfile(const std::string& codec, const wchar_t* mode = L"")
    {
        Put("filtergraph", "audio.stream.codec.0", FromAnsi(codec));
        Put("filtergraph", "audio.stream.codec.mode.0", mode);
        // The encoder's object is looked up by codec and stream, so pointing that key at "enc"
        // lets the tests read one object whatever the codec.
        Put("filtergraph", MakeIndexedName("audio.encoder.name", codec, 0), L"enc");
        Put("enc", {{"auto.automatic", 1},
                    {"soundproc.channels", 2},
                    {"soundproc.samplingrate", 44100},
                    {"soundproc.bitdepth", 16},
                    {"audio.bitrate", 64'000}});
    }

    void Allow(const char* object, const std::string& prefix, int maxBitrate) const
    {
        // Only the first entry names the pair type; the bare braces after it have no type of their
        // own and take it from there.
        for (const auto& [key, value] : {std::pair{"on", 1},
                                         {"bitrate.min", 8000},
                                         {"bitrate.max", maxBitrate},
                                         {"bitrate.default", 96'000},
                                         {"samplingrate.min", 8000},
                                         {"samplingrate.max", 48000},
                                         {"samplingrate.default", 32000}})
            Put(object, MakeName(prefix, key), value);
    }

    // Sampling rate, layout and bit rate.
    std::tuple<ULONG, ULONG, ULONG> Optimized(ULONG samplingRate, ULONG layout, ULONG bitrate) const
    {
        // The sampling rate and layout are offered by the source, while the target asks only for a
        // bit rate.
        const ZDSourceAudio source{{samplingRate, layout}};
        const ZDAudioFormat target{.bitrate = bitrate};
        ZDAudioFormat result{};
        Require(audio->OptimizeToBitrate(&source, &target, &result, 0, TRUE));
        // Returns what the profile now holds, not the result record, so the storing is tested too.
        return Stored();
    }

    std::tuple<ULONG, ULONG, ULONG> Stored(const char* object = "enc") const
    {
        return {Get(object, "soundproc.samplingrate"), Get(object, "soundproc.channels"),
                Get(object, "audio.bitrate")};
    }

    // Unlike Optimized, this gives no target. The source's 96000 Hz is above the 48000 that Allow
    // permits, so a rate taken from it shows the limit at work.
    HRESULT Derive(ULONG stream = 0) const
    {
        const ZDSourceAudio source{{96000, ZDLayoutMono}};
        ZDAudioFormat result;
        return Query<IZDProfileAudio2>(profile)->Optimize(&source, &result, stream, TRUE);
    }
};

TEST(AudioView, AacTakesTheLimitsOfTheModeThatSuitsTheBitrate)
{
    const AudioProfile p("aac", L"lc");
    // With these layouts off, a 5.1 source has to come out as stereo below.
    p.Put("constraints.aac.lc",
          {{"aac.lc.mono.on", 0}, {"aac.lc.5_1.on", 0}, {"aac.lc.7_1.on", 0}});
    p.Allow("constraints.aac.lc", "aac.lc.stereo", 320'000);
    p.Allow("constraints.aac.he", "aac.he.stereo", 48'000);
    EXPECT_THAT(p.Optimized(44100, ZDLayoutStereo, 130'000), FieldsAre(44100, 2, 128'000));
    EXPECT_NEAR(GetParamDouble(p.set, "audio.quality", "enc"), 0.4107, 1e-4);
    // The lc limit is 320,000, so the drop from 80,000 to 48,000 shows that the he limits were
    // used, although the profile's mode is lc.
    EXPECT_THAT(p.Optimized(44100, ZDLayoutStereo, 80'000), FieldsAre(44100, 2, 48'000));
    EXPECT_THAT(p.Optimized(8000, ZDLayoutStereo, 48'000), FieldsAre(16000, 2, 40'000));
    EXPECT_THAT(p.Optimized(8000, ZDLayout5_1, 128'000), FieldsAre(8000, 2, 64'000));
    // With nothing given, the defaults written by Allow are taken.
    EXPECT_THAT(p.Optimized(0, 0, 0), FieldsAre(32000, 2, 96'000));

    // With automatic off the request is not followed: the values still read as the call before
    // left them.
    p.Put("enc", "auto.automatic", 0);
    EXPECT_THAT(p.Optimized(48000, ZDLayoutStereo, 128'000), FieldsAre(32000, 2, 96'000));
}

TEST(AudioView, Mp3AndAmrKeepToTheirTables)
{
    const AudioProfile mp3("mp3");
    mp3.Allow("constraints.mp3", "mp3.stereo", 320'000);
    // The sampling rate falls to suit the low bit rate, and eight channels become the two that are
    // allowed.
    EXPECT_THAT(mp3.Optimized(48000, ZDLayout7_1, 32'000), FieldsAre(16000, 2, 32'000));
    EXPECT_THAT(mp3.Optimized(8000, ZDLayoutMono, 128'000), FieldsAre(8000, 2, 16'000));

    const AudioProfile amr("amr", L"nb");
    amr.Put("constraints.amr.nb",
            {{"amr.nb.bitrate.max", 12200}, {"amr.nb.samplingrate.default", 8000}});
    amr.Put("constraints.amr.wb",
            {{"amr.wb.bitrate.max", 23850}, {"amr.wb.samplingrate.default", 16000}});
    EXPECT_THAT(amr.Optimized(8000, ZDLayoutStereo, 64'000), FieldsAre(8000, 1, 12200));
    // The source's 16000 Hz brings in the wide band limits despite the profile's nb mode, so
    // 12,201 becomes 12,650 and not 12,200.
    EXPECT_THAT(amr.Optimized(16000, ZDLayoutMono, 12201), FieldsAre(16000, 1, 12650));
}

TEST(AudioView, PassedThroughAndUncompressedStreams)
{
    const AudioProfile dts("dts");
    // Only the bit rate is set. It is passed through, while the sampling rate and channels keep
    // the profile's 44100 and 2.
    const ZDSourceAudio source{{.bitrate = 768'000}};
    ZDAudioFormat result{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
    EXPECT_OK(dts.audio->OptimizeToBitrate(&source, &source.format, &result, 0, TRUE));
    EXPECT_THAT(dts.Stored(), FieldsAre(44100, 2, 768'000));
    EXPECT_HR(dts.audio->OptimizeToBitrate(&source, nullptr, &result, 0, TRUE), E_POINTER);
    EXPECT_HR(Query<IZDProfileAudio2>(dts.profile)->Optimize(nullptr, &result, 0, TRUE), E_POINTER);

    const AudioProfile pcm("pcm");
    ULONG bitrate = 0;
    EXPECT_OK(pcm.audio->GetEstimatedBitrate(0, &bitrate, 0));
    // 44100 x 2 channels x 16 bits. That rate is fixed by the format, so fitting it to a target
    // fails below.
    EXPECT_EQ(bitrate, 1'411'200u);
    EXPECT_HR(pcm.audio->OptimizeToBitrate(&source, &source.format, &result, 0, FALSE), E_FAIL);
    EXPECT_HR(AudioProfile("ac3").audio->GetEstimatedBitrate(0, &bitrate, 0), E_FAIL);
}

TEST(AudioView, DerivesValuesByTheirTypes)
{
    const AudioProfile p("aac", L"lc");
    p.Allow("constraints.aac.lc", "aac.lc.stereo", 320'000);
    p.Allow("constraints.aac.lc", "aac.lc.mono", 320'000);
    // Marks a value as calculated from others and lists what it needs; the count has to match the
    // number of indexed names.
    const auto depend = [&](const std::string& value, std::initializer_list<const wchar_t*> needs) {
        p.Put("", value + ".calc.type", 2);
        p.Put("", value + ".calc.dependency.count", static_cast<int>(needs.size()));
        for (int i = 0; const wchar_t* name : needs)
            p.Put("", MakeIndexedName(value + ".calc.dependency", i++), name);
    };
    // No value has a calculation type yet, so the source changes nothing.
    EXPECT_OK(p.Derive());
    EXPECT_THAT(p.Stored(), FieldsAre(44100, 2, 64'000));

    // Type 1 takes the value from the source: mono as it is, and 96000 Hz cut to 48000.
    p.Put("", {{"audio.samplerate.calc.type", 1}, {"audio.channels.calc.type", 1}});
    depend("audio.bitrate", {L"audio.samplerate", L"audio.channels", L"audio.mode"});
    EXPECT_OK(p.Derive());
    EXPECT_THAT(p.Stored(), FieldsAre(48000, 1, 96'000));
    EXPECT_OK(p.Derive(1));
    EXPECT_THAT(p.Stored("aacenc.1"), FieldsAre(48000, 1, 96'000));

    // The bit rate already needs the sampling rate, so this closes a circle and the call fails.
    // Type 0 for the bit rate then breaks it, and the stored 96,000 serves as a plain input.
    depend("audio.samplerate", {L"audio.bitrate", L"audio.channels"});
    EXPECT_HR(p.Derive(), E_FAIL);
    p.Put("", "audio.bitrate.calc.type", 0);
    EXPECT_OK(p.Derive());
    EXPECT_THAT(p.Stored(), FieldsAre(22050, 1, 96'000));

    depend("audio.mode", {L"audio.bitrate", L"audio.channels"});
    // A derived mode is chosen from the codec's list, so he has to be entered there before the low
    // bit rate of 32,000 can lead to it.
    p.Put("codec", "codec.audio.mode.count.aac", 2);
    p.Put("codec", "codec.audio.mode.name.aac.1", L"he");
    p.Put("enc", "audio.bitrate", 32'000);
    EXPECT_OK(p.Derive());
    EXPECT_EQ(GetParamAnsi(p.set, "audio.stream.codec.mode.0", "filtergraph"), "he");
}

} // namespace
} // namespace zelto::test
