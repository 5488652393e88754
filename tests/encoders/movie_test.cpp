// What the encoders make, as ffmpeg sees it in a file.

#include "core/settings.h"
#include "core/two_pass_file.h"
#include "tests/encoders/movie.h"
#include "tests/support/private_registry.h"
#include "tests/support/sample_planes.h"

#include <zelto/foreign/classes.h>
#include <zelto/mjpeg_settings.h>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

Stream Noise(const PictureOptions& options)
{
    Stream stream = Pictures(options);
    // The capture copies the old function before the assignment replaces it. Times and flags of
    // each packet stay as they were; only the bytes change, to noise of the same length that
    // differs from picture to picture.
    stream.packet = [smooth = stream.packet](int index, const CMediaType& type) {
        Packet packet = smooth(index, type);
        packet.data = NoisePlane(packet.data.size(), index);
        return packet;
    };
    return stream;
}

TEST_F(Movie, EachCodecGivesBackItsPicturesAtTheirTimes)
{
    const Stream stream = Pictures({.count = 20, .width = 176, .height = 144});
    const std::tuple<Codec, const char*, bool> cases[] = {{kAvc, "h264", true},
                                                          {kMpeg4, "mpeg4", true},
                                                          {kH263, "h263", false},
                                                          {kMjpeg, "mjpeg", false}};
    for (const auto& [codec, name, reorders] : cases) {
        SCOPED_TRACE(codec.name);
        Encode(codec, stream);
        ExpectPictures(stream);
        const ProbeReport report = Probe(file, {"-show_frames"});
        EXPECT_EQ(report.streams.at(0)["codec_name"], name);
        std::string types;
        for (const ProbeSection& frame : report.frames) {
            // Times are taken from the first frame, since a file with B-frames may start later
            // than zero. types holds one letter for each frame already seen, so its length is the
            // index: frame 3 is due at 0.12 s.
            EXPECT_NEAR(frame.Real("pts_time") - report.frames[0].Real("pts_time"),
                        types.size() * 0.04, 0.001);
            types += frame["pict_type"];
        }
        EXPECT_EQ(types.find('B') != types.npos, reorders) << types;
    }
}

TEST_F(Movie, SorensonPlaysFromAnFlvFile)
{
    EncoderRig rig(kSorenson);
    Write(rig, CLSID_ForeignFlvMuxer);
    ExpectPictures(Pictures());
    // The name ffprobe has for Sorenson's variant of H.263.
    EXPECT_EQ(Probe(file).streams.at(0)["codec_name"], "flv1");
}

TEST_F(Movie, Mpeg4ForAviCarriesItsHeadersInKeyFramesAndIsStampedInOrder)
{
    // A constant rate is kept by stuffing, which ffmpeg takes for a frame in a bare stream.
    const auto set = Settings(With(kMpeg4, {{"mpeg4.max_gop_size", 4}}).keys, kAverageRate);
    EncoderRig rig(kMpeg4, Pictures(), set);
    // Accepting nothing but FORMAT_VideoInfo makes the encoder offer the kind of output that has
    // no place for the headers outside the frames.
    const auto sink = rig.AddSink(
        {.accepts = [](const CMediaType& type) { return type.formattype == FORMAT_VideoInfo; }});
    ASSERT_OK(rig.RunToCompletion());
    // The start code of an MPEG-4 visual object sequence, with which the headers begin.
    const Bytes sequenceStart{0, 0, 1, 0xB0};
    Bytes all;
    for (int i = 0; const Packet& packet : sink->Packets()) {
        // B-frames are coded out of order, but here the start times must rise by one frame with
        // each unit as it is delivered.
        EXPECT_EQ(packet.start, i++ * kFrameTime);
        // Holds in both directions: each key frame starts with the headers, and no other frame
        // does.
        EXPECT_EQ(std::ranges::equal(std::span(packet.data).first(4), sequenceStart), packet.sync);
        all.insert(all.end(), packet.data.begin(), packet.data.end());
    }
    WriteBytes(file, all);
    ExpectPictures(Pictures());
}

TEST_F(Movie, OnlyAvcStartsAKeyFrameAtAChapter)
{
    const std::pair<Codec, std::vector<int>> cases[] = {{kAvc, {0, 7}}, {kMpeg4, {0}}};
    for (const auto& [codec, expected] : cases) {
        const auto set = Settings(codec.keys);
        Require(SetParamUI4(set, 1, "chapters.count", "chapters"));
        // Frame 7 starts at 2,800,000 and the chapter 100 units, or 10 microseconds, later. The
        // key frame must still be frame 7 and not the one after it.
        Require(SetParamInt(set, 7 * kFrameTime + 100, "chapter.time.0", "chapters"));
        Encode(codec, Pictures(), set);
        std::vector<int> keyFrames;
        const ProbeReport report = Probe(file, {"-show_frames"});
        for (int i = 0; i < std::ssize(report.frames); ++i) {
            if (report.frames[i].Int("key_frame"))
                keyFrames.push_back(i);
        }
        EXPECT_EQ(keyFrames, expected) << codec.name;
    }
}

TEST_F(Movie, TinyAndCroppedPicturesComeOutRight)
{
    // A 2x2 picture has a single chroma sample in each plane. The cropped ones are 70x48 and
    // 50x34, neither of them a whole number of 16x16 blocks; the edges are even, so that chroma
    // can be cut at the same place.
    const Stream streams[] = {Pictures({.count = 5, .width = 2, .height = 2}),
                              Cropped(Pictures({.count = 5, .width = 96}), {0, 0, 70, 48}),
                              Cropped(Pictures({.count = 5, .width = 96}), {18, 6, 68, 40})};
    for (const Codec& codec : {kAvc, kMpeg4, kMjpeg}) {
        for (int i = 0; const Stream& stream : streams) {
            SCOPED_TRACE(testing::Message() << codec.name << ", stream " << i++);
            Encode(codec, stream);
            ExpectPictures(stream);
        }
    }
}

TEST_F(Movie, NoiseThatCodesLargerThanItsPictureIsKept)
{
    const Stream stream = Noise({.count = 3});
    for (const Codec& codec : {kAvc, kMpeg4}) {
        SCOPED_TRACE(codec.name);
        // 50 Mbit/s at 25 pictures a second allows 250,000 bytes for each, while a 64x48 picture
        // takes 4,608, so the rate does not force the noise to be coded small.
        Encode(With(codec, {{"video.bitrate", 50'000'000}}), stream);
        ExpectPictures(stream, 28);
    }
}

TEST_F(Movie, MjpegHasRoomForALargeNoisyPictureAtTheFinestQuality)
{
    const Stream stream = Noise({.count = 1, .width = 1280, .height = 720});
    EncoderRig rig(kMjpeg, stream);
    const auto configure = Query<IZDConfigureEncoder>(rig.encoder);
    MJPG_Settings settings;
    ASSERT_OK(configure->GetConfiguration(&settings));
    // The record is read first so that its other fields stay as they are, and given back before
    // Write connects the output.
    settings.quality = 2500;
    ASSERT_OK(configure->SetConfiguration(&settings));
    Write(rig);
    // The picture itself has 1280 * 720 * 3 / 2 = 1,382,400 bytes, so a file above 2,097,152
    // proves that the coded form is the larger one.
    EXPECT_GT(fs::file_size(file), 2u << 20);
    EXPECT_EQ(DecodeErrors(file), "");
}

// A seek throws away the units that are on their way to the file, among them those that the
// muxer holds back for the sound, which comes in small packets. What follows must not refer to
// them.
TEST_F(Movie, AfterASeekThePicturesLeanOnNoneThatWereThrownAway)
{
    constexpr int kSeeks = 5, kTakenBetween = 100;
    for (const Codec& codec : {kAvc, kMpeg4}) {
        SCOPED_TRACE(codec.name);
        GraphRig rig;
        const auto source =
            rig.Add<TestSource>(Pictures({.count = kEndless, .width = 176, .height = 144}),
                                Tone({.count = kEndless, .framesPerPacket = 8}));
        const auto encoder = NewFilter(codec.clsid);
        rig.Add(encoder);
        Require(Apply(encoder, Settings(codec.keys)));
        const auto muxer = NewFilter(CLSID_ZDMP4Muxer);
        rig.Add(muxer);
        Require(Apply(muxer, Settings({{"sync", 1}})));
        const auto writer = rig.Create(CLSID_FileWriter);
        Require(Query<IFileSinkFilter>(writer)->SetFileName(FromPath(file).c_str(), nullptr));
        rig.Chain({source, encoder, muxer, writer});
        // Chain has joined the source to the muxer by way of the encoder; this second connection
        // carries the sound past it.
        Require(rig.Connect(source, muxer));
        ASSERT_OK(rig.Run());
        // One turn more than there are seeks: the last only waits, so that pictures from after the
        // final seek are on their way to the file before the graph stops.
        for (int seek = 0; seek <= kSeeks; ++seek) {
            ASSERT_TRUE(WaitUntil([&] { return source->Pin().Taken() > kTakenBetween; }));
            LONGLONG start = 0;
            if (seek < kSeeks) {
                ASSERT_OK(
                    source->Pin().SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, 0));
            }
        }
        ASSERT_OK(rig.Stop());
        // The stream is endless, so any event found here means that a filter gave up.
        if (const auto end = rig.WaitForEnd({}))
            ADD_FAILURE() << "event " << end->code << " with " << std::hex << end->result;

        EXPECT_EQ(DecodeErrors(file), "");
        const auto packets = Probe(file).PacketsOf(0);
        ASSERT_FALSE(packets.empty());
        // The file has to begin with a key frame, or its first pictures would refer to some that
        // were thrown away.
        EXPECT_EQ(packets[0]["flags"].substr(0, 1), "K");
    }
}

TEST_F(Movie, InterlacedPicturesKeepTheirFieldOrder)
{
    // The first two codecs code fields only when told to by a key; Motion JPEG is used with its
    // usual settings.
    const Codec codecs[] = {With(kAvc, {{"avc.features.mbaff", 1}}),
                            With(kMpeg4, {{"mpeg4.features.DctAff", 1}}), kMjpeg};
    for (const Codec& codec : codecs) {
        for (const bool topFirst : {true, false}) {
            SCOPED_TRACE(testing::Message() << codec.name << ", top first " << topFirst);
            const DWORD flags = AMINTERLACE_IsInterlaced | (topFirst ? AMINTERLACE_Field1First : 0);
            const Stream stream =
                Pictures({.count = 5, .aspectX = 16, .aspectY = 9, .interlaceFlags = flags});
            Encode(codec, stream);
            ExpectPictures(stream);
            // Motion JPEG stores the top field first, whichever is shown first.
            if (codec.clsid == kMjpeg.clsid)
                break;
            for (const ProbeSection& frame : Frames()) {
                EXPECT_EQ(frame.Int("interlaced_frame"), 1);
                EXPECT_EQ(frame.Int("top_field_first"), topFirst);
                // The pixel aspect that 16:9 gives on a 64x48 bitmap.
                EXPECT_EQ(frame["sample_aspect_ratio"], "4:3");
            }
        }
    }
}

TEST_F(Movie, TwoPassesShareOneStatisticsFileThatGoesAfterwardsUnlessTheHostNamedIt)
{
    const PrivateRegistry registry;
    const Stream stream = Pictures({.count = 20});
    for (const Codec& codec : {kAvc, kMpeg4}) {
        for (const bool hostsOwn : {false, true}) {
            SCOPED_TRACE(Format("%s, host's own file: %d", codec.name, hostsOwn));
            const TempFolder temp;
            // Sends the encoder's temporary files to a folder of this case alone, so that the
            // files in it can be counted.
            Require(WriteRegistryString(HKEY_CURRENT_USER, kProductKey, L"Encoding.Temp",
                                        FromPath(temp.Path())));
            const auto set = Settings(codec.keys, kFirstPass);
            const fs::path own = temp / "own.stats";
            if (hostsOwn)
                WriteText(own, "");
            // The host gives either the full path of an existing file or a bare name, for which
            // the encoder has to make a file of its own.
            Require(
                SetParamString(set, hostsOwn ? FromPath(own) : L"avc", kTwoPassFileKey, kGroup));
            Encode(codec, stream, set);
            // The key is read back because the first pass replaces a bare name with the path in
            // use. The second pass is given the same set and finds the file through it.
            const fs::path statistics = ToPath(GetParamString(set, kTwoPassFileKey, kGroup));
            const Bytes written = ReadBytes(statistics);
            EXPECT_FALSE(written.empty());
            // One file in either case: the host's own must be used, not joined by another.
            EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 1);

            Require(SetParamInt(set, kSecondPass, "rate_control"));
            Encode(codec, stream, set);
            ExpectPictures(stream);
            EXPECT_EQ(ToPath(GetParamString(set, kTwoPassFileKey, kGroup)), statistics);
            // The second pass must leave the host's file as the first one wrote it, but remove a
            // file that the encoder made itself.
            if (hostsOwn)
                EXPECT_EQ(ReadBytes(own), written);
            else
                EXPECT_TRUE(fs::is_empty(temp.Path()));
            // A relative name, so this looks in the working directory, outside the folder for
            // temporary files.
            EXPECT_FALSE(fs::exists("zd_2pass_stat.log"));
        }
    }
}

} // namespace
} // namespace zelto::test
