// The NVIDIA and Intel filters, on the doubles of their makers' libraries.

#include "core/display_vendor.h"
#include "core/installed.h"
#include "encoders/intel/configuration.h"
#include "profilemodel/system_properties.h"
#include "tests/encoders/doubles/script.h"
#include "tests/encoders/movie.h"
#include "tests/graph/builder_rig.h"

#include <zelto/foreign/classes.h>
#include <zelto/foreign/media_subtypes.h>

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

using testing::ElementsAre;

// Two B-frames in a row put reference pictures 3 apart, and a key picture comes every 16; the
// tests below look for these numbers in what the libraries receive.
const Keys kWithBFrames{{"video.bitrate", 1'000'000},
                        {"avc.max_gop_size", 16},
                        {"avc.features.bi_prediction", 1},
                        {"avc.max_consecutive_b_frames", 2}};
const Codec kNvidia{"Nvidia", CLSID_ZDNVAVCEncoder, kWithBFrames};
const Codec kIntel{"Intel", CLSID_ZDIntelAVCEncoder, kWithBFrames};

// Differs from E_FAIL, so that the failure cases can tell a status that was passed on from one
// that was replaced.
constexpr HRESULT kLibraryError = E_ACCESSDENIED;
// In units of 100 ns: 10,000,000 * 1001 / 30,000 is 333,666.7, rounded up. The filters are
// expected to turn it back into exactly 30,000/1001.
constexpr REFERENCE_TIME kNtscFrameTime = 333'667;

Stream Interlaced(int count = 10)
{
    // A 16:9 picture on the default 64x48 bitmap has pixels of 4:3, since 16 * 48 / (9 * 64) = 768
    // / 576. Tests that look at the pixel aspect expect 4:3, those that look at the picture's
    // expect 16:9.
    return Pictures({.count = count,
                     .frameTime = kNtscFrameTime,
                     .aspectX = 16,
                     .aspectY = 9,
                     .interlaceFlags = AMINTERLACE_IsInterlaced | AMINTERLACE_Field1First});
}

// While it lives, the doubles answer for their libraries and follow its script.
class Doubles {
public:
    // m_sdk is a member and so already in force when this body runs. Each Doubles hands over its
    // own script, whose failures and counts start from the defaults.
    Doubles()
    {
        for (const wchar_t* name : {L"nvcuda", L"nvcuvenc", L"MediaSdkDouble"}) {
            Library library(DoubleFile(name));
            decltype(UseScript)* use;
            Require(library.Bind(use, "UseScript") ? S_OK : E_FAIL);
            use(&script);
            // The Library object ends with each turn of the loop, but the double has to stay
            // loaded with the script pointer it was just given.
            library.KeepForEver();
        }
    }
    // Every encoder instance must be closed by now, so a rig has to end before its Doubles does.
    // The check runs before the members are destroyed, while the script is still there.
    ~Doubles() { EXPECT_EQ(script.instances, 0); }

    Script script;

private:
    const ScopedMediaSdk m_sdk{std::vector{FromPath(DoubleFile(L"MediaSdkDouble"))}};
};

// Doubles is the later base: it is set up after Movie's companion and folder, and its check for
// open instances runs before they go.
class Hardware : public Movie, protected Doubles {
protected:
    // Connects and runs; gives the first failure.
    static HRESULT Attempt(const Codec& codec, const Stream& stream, IZDParamSet* set = nullptr)
    {
        // The rig is local, so filter and graph are gone when the result reaches the caller, who
        // may then check that no instance is left. Only connecting and running give a result here;
        // trouble in the rig's constructor goes through Require.
        EncoderRig rig(codec, stream, set);
        RETURN_IF_FAILED(rig.Connect(rig.encoder, rig.Add<RecordingSink>()));
        return rig.RunToCompletion();
    }

    static std::string Report(const Codec& codec)
    {
        // Keeps two outcomes apart: a probe that fails gives "failure", while one that works but
        // finds no device gives a property whose value says so.
        SystemProperty property;
        if (FAILED(SystemProperty::Ask(*Query<IZDSystemHandler>(NewFilter(codec.clsid)), property)))
            return "failure";
        return ToUtf8(property.key + L'=' + property.value);
    }
};

class BothMakers : public Hardware, public testing::WithParamInterface<const Codec*> {
protected:
    const Codec& codec = *GetParam();
};

// The codec's name ends the test's name, as in
// Hardware/BothMakers.AShortSampleAbortsTheGraph/Intel, so it must be unique and free of
// punctuation.
INSTANTIATE_TEST_SUITE_P(Hardware, BothMakers, testing::Values(&kNvidia, &kIntel),
                         [](const auto& info) { return info.param->name; });

TEST_P(BothMakers, EveryPictureComesBackFromALibraryThatHoldsMoreThanThereAreBuffers)
{
    // Forty pictures against a delay of 12: most have to come out while the stream still runs, and
    // the rest once it ends.
    const Stream stream = Pictures({.count = 40});
    Encode(codec, stream);
    ExpectPictures(stream);
}

TEST_P(BothMakers, EveryPictureComesBackFromALibraryThatLagsOrIsBusy)
{
    script.ownThread = true;
    script.busyCalls = 2;
    // Of unknown length, so that only the end of the stream drains the library.
    Stream stream = Pictures({.count = 30});
    stream.duration = 0;
    Encode(codec, stream);
    ExpectPictures(stream);
}

TEST_P(BothMakers, ThePictureIsTheSourceRectangleOfAWiderOrTallerBitmap)
{
    // The first area cuts 16 columns off the right of the 64x48 bitmap. The second is 48x32 and
    // begins 16 columns in and 8 rows down, so that a wrong origin shows as well as a wrong size.
    for (const RECT area : {RECT{0, 0, 48, 48}, RECT{16, 8, 64, 40}}) {
        const Stream stream = Cropped(Pictures({.count = 3}), area);
        Encode(codec, stream);
        ExpectPictures(stream);
    }
}

TEST_P(BothMakers, EachRunCountsItsTimesFromZeroAndMarksItsKeyPictures)
{
    const Stream source = Pictures({.count = 20});
    std::vector<Packet> late = source.AllPackets();
    // The input begins at one second, yet the units are expected to begin at zero.
    for (Packet& packet : late) {
        *packet.start += kUnitsPerSecond;
        *packet.stop += kUnitsPerSecond;
    }
    // Without B-frames the units leave in the order of display, so that their times can be checked
    // by index. The key appended by With takes the place of the 1 in the codec's own keys.
    EncoderRig rig(With(codec, {{"avc.features.bi_prediction", 0}}),
                   Packets(source.types[0], late));
    const auto sink = rig.AddSink();
    ASSERT_OK(rig.RunToCompletion());
    // The sink keeps the units of both runs, 40 in all; the second run must start its times and
    // its key pictures afresh.
    ASSERT_OK(rig.RunToCompletion());
    const std::vector<Packet> units = sink->Packets();
    ASSERT_EQ(units.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(units[i].start, i % 20 * kFrameTime) << i;
        EXPECT_EQ(units[i].stop, (i % 20 + 1) * kFrameTime) << i;
        // The key picture period of 16 starts again with each run of 20, so units 0, 16, 20 and 36
        // are the marked ones.
        EXPECT_EQ(units[i].sync, i % 20 % 16 == 0) << i;
    }
}

TEST_P(BothMakers, AShortSampleAbortsTheGraph)
{
    const Stream source = Pictures({.count = 2});
    std::vector<Packet> packets = source.AllPackets();
    // Just the second picture is short, by one byte, so the failure meets a filter that has
    // already accepted a picture.
    packets[1].data.pop_back();
    EXPECT_HR(Attempt(codec, Packets(source.types[0], packets)), VFW_E_BUFFER_UNDERFLOW);
}

TEST_P(BothMakers, StopEndsTheWaitForADeviceThatHangs)
{
    script.hangs = true;
    EncoderRig rig(codec);
    rig.AddSink();
    ASSERT_OK(rig.Run());
    // Without this wait Stop could come before the filter waits for the device, and the test would
    // pass without trying what it is about.
    ASSERT_TRUE(WaitUntil([&] { return script.awaited.load(); }));
    EXPECT_OK(rig.Stop());
    // A timeout of zero only asks whether an end or an error has already been reported.
    EXPECT_FALSE(rig.WaitForEnd(std::chrono::milliseconds(0))) << "neither done nor failed";
}

TEST_P(BothMakers, AFlushEndsTheWaitForADeviceThatHangs)
{
    script.hangs = true;
    EncoderRig rig(codec);
    rig.AddSink();
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return script.awaited.load(); }));
    ComPtr<IPin> input;
    ASSERT_OK(rig.encoder->FindPin(L"In", input.Put()));
    // Called on the encoder's own pin from the test's thread, while the streaming thread is still
    // waiting inside the filter.
    ASSERT_OK(input->BeginFlush());
    // A new segment gets in only once the streaming thread has left the filter.
    input->NewSegment(0, kUnitsPerSecond, 1);
    EXPECT_FALSE(rig.WaitForEnd(std::chrono::milliseconds(0))) << "neither done nor failed";
    EXPECT_OK(rig.Stop());
}

TEST_F(Hardware, NvidiaKeepsThePicturesBeyondItsEstimateOfTheirCount)
{
    Stream stream = Pictures({.count = 20});
    // The duration promises 17 pictures but 20 come. The 17th and the three after it are each
    // marked as the last, which makes 4, and all 20 must still reach the sink.
    stream.duration = 17 * kFrameTime;
    EncoderRig rig(kNvidia, stream);
    const auto sink = rig.AddSink();
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(script.picturesMarkedLast, 4);
    EXPECT_EQ(sink->Packets().size(), 20u);
}

TEST_F(Hardware, IntelTakesSettingsOnlyFromANamedGroupAndWhileStopped)
{
    // An endless stream cannot finish by itself, so the graph is still running when the settings
    // are tried.
    EncoderRig rig(kIntel, Pictures({.count = kEndless}));
    rig.AddSink({.holdAfter = 1});
    const auto set = Settings(kIntel.keys);
    EXPECT_HR(QueryObjectParamSet(rig.encoder)->SetParamSet(set, nullptr), E_POINTER);
    ASSERT_OK(rig.Run());
    EXPECT_HR(Apply(rig.encoder, set), VFW_E_NOT_STOPPED);
    ASSERT_OK(rig.Stop());
    // The very set that was refused a moment ago is accepted now, which shows that the refusal was
    // due to the state and not to the contents.
    EXPECT_OK(Apply(rig.encoder, set));
}

TEST(HardwareProfiles, WriteMp4AndMatroskaWithSound)
{
    const std::pair<ULONG, const char*> cases[] = {{0xB000000A, "mov"},
                                                   {0xB000000B, "matroska"},
                                                   {0xC0000008, "mov"},
                                                   {0xC0000009, "matroska"}};
    for (const auto& [id, format] : cases) {
        SCOPED_TRACE(id);
        GUID profile = kStandardAvc;
        profile.Data1 = id;
        // Made anew for each case and before the rig, so that it outlives the graph and finds no
        // instance open when it checks.
        const Doubles doubles;
        BuilderRig rig(profile);
        rig.Set("resizer.0:video.size.width=176 video.size.height=144 "
                "frame_rate.0:video.time.increment=1 video.time.resolution=25");
        ASSERT_OK(rig.Render(rig.Source({Pictures({.count = 25}), Tone({.count = 25})})));
        ASSERT_OK(rig.graph.RunToCompletion());
        // Shows that the pictures went through the double; a graph with some other encoder could
        // also write a good file.
        EXPECT_TRUE(doubles.script.awaited);

        const ProbeReport report = Probe(rig.file, {"-count_frames"});
        EXPECT_EQ(report.errors, "");
        // ffprobe names a family of formats, such as "matroska,webm", so only the beginning is
        // compared.
        EXPECT_THAT(report.format["format_name"], testing::StartsWith(format));
        EXPECT_NEAR(report.format.Real("duration"), 1, 0.1);
        EXPECT_EQ(report.streams.at(0)["nb_read_frames"], "25");
        EXPECT_NEAR(report.streams.at(1).Int("nb_read_frames"), 48, 3);
    }
}

TEST_F(Hardware, AFailingLibraryReachesTheHost)
{
    constexpr HRESULT kNoConnection = VFW_E_NO_ACCEPTABLE_TYPES;
    // The first instance only tells the output type; the second one codes.
    const struct {
        const Codec& codec;
        const char* call;
        // Counts the calls let through before the failing one. With 1, the first call takes the
        // count to 0 and succeeds, and the second fails, which is the instance that codes. For 20
        // pictures, 15 fails in mid-stream, while 20 and 23 let every picture in and fail a call
        // made after them.
        int status, successes;
        // A failure in the first instance leaves no output type, so the connection fails; one in
        // the second shows up when the graph runs. A warning, as from
        // MFX_WRN_PARTIAL_ACCELERATION, must not stop the encoding.
        HRESULT expected;
    } cases[] = {
        {kNvidia, "NVCreateEncoder", kLibraryError, 0, kNoConnection},
        {kNvidia, "NVSetCodec", kLibraryError, 0, kNoConnection},
        {kNvidia, "NVSetParamValue", kLibraryError, 20, kNoConnection},
        {kNvidia, "NVGetSPSPPS", kLibraryError, 0, kNoConnection},
        {kNvidia, "NVRegisterCB", kLibraryError, 1, E_FAIL},
        {kNvidia, "NVCreateHWEncoder", kLibraryError, 1, kLibraryError},
        {kNvidia, "NVEncodeFrame", kLibraryError, 15, kLibraryError},
        {kNvidia, "NVEncodeFrame", kLibraryError, 20, kLibraryError},
        {kNvidia, "releaseBitstream", 0, 0, VFW_E_BUFFER_OVERFLOW},
        {kIntel, "MFXInit", MFX_ERR_UNSUPPORTED, 0, kNoConnection},
        {kIntel, "MFXVideoENCODE_Init", MFX_ERR_INVALID_VIDEO_PARAM, 0, kNoConnection},
        {kIntel, "MFXVideoENCODE_Init", MFX_ERR_DEVICE_LOST, 1, E_FAIL},
        {kIntel, "MFXVideoENCODE_Init", MFX_WRN_PARTIAL_ACCELERATION, 0, S_OK},
        {kIntel, "MFXVideoENCODE_EncodeFrameAsync", MFX_ERR_DEVICE_LOST, 15, E_FAIL},
        {kIntel, "MFXVideoENCODE_EncodeFrameAsync", MFX_ERR_DEVICE_LOST, 23, E_FAIL},
        {kIntel, "MFXVideoCORE_SyncOperation", MFX_ERR_ABORTED, 2, E_FAIL},
    };
    for (const auto& [codec, call, status, successes, expected] : cases) {
        script.Fail(call, status, successes);
        EXPECT_HR(Attempt(codec, Pictures({.count = 20})), expected) << call << ' ' << successes;
        // A library that fails halfway must still be closed, and the next case counts its calls
        // from a clean start.
        EXPECT_EQ(script.instances, 0) << call;
    }
}

TEST_F(Hardware, NvidiaGetsTheProfilesSettingsAndTheInputsFormat)
{
    using Value = std::array<std::int32_t, 3>;
    // Compares all three numbers. Those left out of an expected value are zero, so {3} also
    // demands that the second and third be 0.
    const auto expect = [&](std::initializer_list<std::pair<NVParameter, Value>> values) {
        for (const auto& [id, value] : values)
            EXPECT_EQ(script.nvidiaParameters[id], value) << id;
    };
    const Codec all =
        With(kNvidia,
             {{"avc.features.deblocking", 5}, {"avc.psp_compliant", 1}, {"avc.features.cabac", 1}});
    ASSERT_OK(Attempt(all, Interlaced()));
    // The interval of 3 is two B-frames and the picture after them. CABAC is passed on inverted,
    // as a switch that disables it. The low byte 4D of the profile is 77, the number that the
    // Intel test expects as well.
    expect({{NVVE_IN_SIZE, {64, 48}},
            {NVVE_OUT_SIZE, {64, 48}},
            {NVVE_ASPECT_RATIO, {16, 9, 0}},
            {NVVE_FRAME_RATE, {30'000, 1001}},
            {NVVE_P_INTERVAL, {3}},
            {NVVE_IDR_PERIOD, {16}},
            {NVVE_RC_TYPE, {2}},
            {NVVE_AVG_BITRATE, {1'000'000}},
            {NVVE_PEAK_BITRATE, {1'000'000}},
            {NVVE_DEBLOCK_MODE, {1}},
            {NVVE_SLICE_COUNT, {1}},
            {NVVE_DISABLE_CABAC, {0}},
            {NVVE_PROFILE_LEVEL, {0xFF4D}},
            {NVVE_CONFIGURE_NALU_FRAMING_TYPE, {4}},
            {NVVE_DISABLE_SPS_PPS, {1}},
            {NVVE_FIELD_ENC_MODE, {0}}});
    const NVPictureParams& picture = script.nvidiaPicture;
    // The ten pictures match the announced duration, so exactly one is marked as the last, unlike
    // in the test with too short an estimate.
    EXPECT_THAT((std::vector<int>{picture.surfaceFormat, picture.structure, picture.topFieldFirst,
                                  picture.progressive, script.picturesMarkedLast}),
                ElementsAre(2, 1, 1, 0, 1));

    // Pairs of "rate_control" and the type the library gets; the first pass is coded like an
    // average rate. The set holds nothing else, so the other values are the filter's defaults: no
    // B-frames, a period of 300, and 42 hexadecimal, or 66, as the profile.
    for (const auto& [mode, type] : {std::pair{0, 1}, {1, 0}, {3, 1}}) {
        ASSERT_OK(Attempt(kNvidia, Pictures({.count = 1}), Settings({}, mode)));
        expect({{NVVE_RC_TYPE, {type}},
                {NVVE_P_INTERVAL, {1}},
                {NVVE_IDR_PERIOD, {300}},
                {NVVE_DISABLE_CABAC, {1}},
                {NVVE_PROFILE_LEVEL, {0xFF42}}});
    }
}

TEST_F(Hardware, NvidiaGivesBackItsRecordFittedOnceTheOutputConnects)
{
    EncoderRig rig(kNvidia);
    const auto settings = Query<IZDConfigureEncoder>(rig.encoder);
    NVConfig record;
    ASSERT_OK(settings->GetConfiguration(&record));
    // The rig has already connected the input, yet the record shows no size until the output
    // connects too.
    EXPECT_EQ(record.width, 0);
    rig.AddSink();
    ASSERT_OK(settings->GetConfiguration(&record));
    EXPECT_THAT((std::vector{record.width, record.pictureCount, record.squarePixels}),
                ElementsAre(64, 10, 1));
}

TEST_F(Hardware, IntelGetsTheProfilesSettingsWithRatesThatDoNotWrap)
{
    const auto received = [&] {
        const mfxInfoMFX& codec = script.codec;
        // The rate reads method:InitialDelayInKB,TargetKbps,MaxKbps. In mfxInfoMFX these three
        // share their storage with the quantisers for I, P and B pictures, so method 3, constant
        // quantisers, shows 25,25,25 there.
        return Format("profile %d usage %d slices %d gop %d/%d refs %d rate %d:%d,%d,%d cavlc %d "
                      "block %d",
                      codec.CodecProfile, codec.TargetUsage, codec.NumSlice, codec.GopPicSize,
                      codec.GopRefDist, codec.NumRefFrame, codec.RateControlMethod,
                      codec.InitialDelayInKB, codec.TargetKbps, codec.MaxKbps, script.options.CAVLC,
                      script.options.IntraPredBlockSize);
    };
    const Codec all = With(kIntel, {{"avc.max_reference_frames", 3},
                                    {"avc.psp_compliant", 1},
                                    {"avc.features.cabac", 1},
                                    {"avc.features.EightEightTransform", 1},
                                    {"avc.quality", 2}});
    // The library takes rates as 16-bit numbers of kbit/s. 70,000,000 bit/s is 70,000, which would
    // wrap to 4,464 and is therefore held at 65,535. CAVLC is 16 for on and 32 for off, the
    // opposite of the CABAC key.
    const std::tuple<Keys, int, const char*> cases[] = {
        {all.keys, 2,
         "profile 77 usage 7 slices 1 gop 16/3 refs 3 rate 1:0,1000,0 cavlc 32 block 2"},
        {{}, 1, "profile 66 usage 4 slices 0 gop 300/1 refs 1 rate 3:25,25,25 cavlc 16 block 1"},
        {{{"video.bitrate", 70'000'000}, {"avc.quality", 5}},
         0,
         "profile 66 usage 0 slices 0 gop 300/1 refs 1 rate 2:0,65535,40 cavlc 16 block 1"},
    };
    for (const auto& [keys, mode, expected] : cases) {
        const auto set = Settings(keys, mode);
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        // The peak of 40,000 bit/s arrives as 40, and only in the case with a variable rate,
        // method 2; the constant rate leaves MaxKbps at 0.
        WriteSettings(set, "constraints.avc:video.bitrate.peak=40000");
        ASSERT_OK(Attempt(kIntel, Pictures({.count = 1}), set));
        EXPECT_EQ(received(), expected);
    }
}

TEST_F(Hardware, IntelCodesFieldsOnlyWithMbaffAndTheMovieKeepsItsLength)
{
    for (const int mbaff : {0, 1}) {
        Encode(With(kIntel, {{"avc.features.mbaff", mbaff}}), Interlaced(30));
        const mfxFrameInfo& frame = script.codec.FrameInfo;
        // PicStruct is 1, progressive, without mbaff and 0, unknown, with it. The structure noted
        // for the picture itself is top field first in both cases.
        EXPECT_THAT((std::vector<mfxU32>{frame.PicStruct, frame.FrameRateExtN, frame.FrameRateExtD,
                                         frame.AspectRatioW, frame.AspectRatioH}),
                    ElementsAre(1 - mbaff, 30'000, 1001, 4, 3));
        EXPECT_EQ(script.pictureStructure, MFX_PICSTRUCT_FIELD_TFF);
        // Thirty pictures of 1001/30,000 s last 1.001 s.
        EXPECT_NEAR(Probe(file).streams.at(0).Real("duration"), 1.001, 0.002);
    }
}

TEST_F(Hardware, IntelFrameRatesAreWholeNtscOrInTenThousandths)
{
    // 10,000,000 divided by the duration gives 25, 30.00003, 23.976 and 12.5. The second counts as
    // whole, the third as 24,000/1001, and the last, being neither, is written in ten-thousandths.
    const std::pair<REFERENCE_TIME, FrameRate> cases[] = {{400'000, {25, 1}},
                                                          {333'333, {30, 1}},
                                                          {417'083, {24'000, 1001}},
                                                          {800'000, {125'000, 10'000}}};
    for (const auto& [duration, rate] : cases)
        EXPECT_EQ(intel::IntelConvertFrameRate(duration), rate) << duration;
}

TEST_F(Hardware, TheProbesReportWhatTheLibrariesSay)
{
    // From cuInit, 100 is CUDA's code for no device and thus an answer; other errors make the
    // probe fail. S_FALSE counts as a failure although it is a success code. For Intel even a
    // warning from MFXInit means no device, unlike in encoding.
    const struct {
        const Codec& codec;
        const char* call;
        int status;
        const char* expected;
    } cases[] = {
        {kNvidia, "", 0, "NVIDIA CUDA=1"},
        {kNvidia, "cuInit", 100, "NVIDIA CUDA=NO CUDA DEVICE"},
        {kNvidia, "cuInit", 3, "failure"},
        {kNvidia, "cuDeviceGetCount", 3, "failure"},
        {kNvidia, "NVGetHWEncodeCaps", S_FALSE, "failure"},
        {kIntel, "", 0, "INTEL MSDK=1"},
        {kIntel, "MFXInit", MFX_ERR_UNSUPPORTED, "INTEL MSDK=NO MEDIA SDK DEVICE"},
        {kIntel, "MFXInit", MFX_WRN_PARTIAL_ACCELERATION, "INTEL MSDK=NO MEDIA SDK DEVICE"},
    };
    for (const auto& [codec, call, status, expected] : cases) {
        // The member codec is a reference, so its address is that of the constant itself and tells
        // the makers apart.
        const ScopedDisplayVendor vendor(&codec == &kNvidia ? kNvidiaVendorId : kIntelVendorId);
        script.Fail(call, status);
        EXPECT_EQ(Report(codec), expected) << call;
    }
    // The script starts with -1, so this also shows that a probe did open a session, and that it
    // asked for hardware.
    EXPECT_EQ(script.implementation, MFX_IMPL_HARDWARE);

    const ScopedDisplayVendor vendor(kNvidiaVendorId);
    // The failure still set in the script names MFXInit, which no CUDA call matches, so the count
    // of zero alone decides.
    script.cudaDevices = 0;
    EXPECT_EQ(Report(kNvidia), "NVIDIA CUDA=NO CUDA DEVICE");
}

} // namespace
} // namespace zelto::test
