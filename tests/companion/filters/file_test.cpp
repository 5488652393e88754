/*
 * Sends coded pictures and sound through the foreign muxers into a file writer, then reads the
 * file back with ffprobe and ffmpeg and compares it with what went in. CodedVideo and CodedSound
 * make streams as encoders would; other tests use plain tones. In a muxer graph the first Chain
 * runs from source to writer, and where there are two streams a second Chain joins source and
 * muxer once more. The file is probed after the run has ended or the graph was stopped. The last
 * test builds no graph and checks what the companion module writes to a private registry.
 */
#include "baseclasses/server_registry.h"
#include "platform/text.h"
#include "tests/companion/filters/filter_rig.h"
#include "tests/support/private_registry.h"

#include <zelto/foreign/media_subtypes.h>

#include <dvdmedia.h>
#include <mmreg.h>

#include <cmath>

namespace zelto::test {
namespace {

// 40 ms, the time of one picture at 25 a second.
constexpr REFERENCE_TIME kFrame = kUnitsPerSecond / 25;

// Four seconds of video as an encoder filter would deliver them.
Stream CodedVideo(const std::filesystem::path& file, const char* codec, REFGUID subtype)
{
    // FLV1 gets no B pictures. The others may have two in a row, so their packets come in decoding
    // order while the start times follow display order and can step back.
    ToolOutput({"ffmpeg", "-f", "lavfi", "-i", "testsrc2=176x144:25:4", "-c:v", codec, "-bf",
                subtype == kSubtypeFLV1 ? 0 : 2, "-b-pyramid", "none", "-f", "nut", file});
    // The copy holds the packets' bytes end to end with nothing between them, so the sizes that
    // Probe reports are enough to cut it up again. This needs the packets in file order.
    const Bytes data = Ffmpeg({"-i", file, "-c", "copy", "-f", "rawvideo"});
    std::vector<Packet> packets;
    auto next = data.begin();
    for (const ProbeSection& packet : Probe(file).packets) {
        const auto end = next + packet.Int("size");
        // As the old value of next becomes the beginning, next itself moves on to the end of this
        // packet. The start is rounded to a whole picture: a pts_time of 0.12 gives 3 * kFrame,
        // even if the container stored it with a small error.
        packets.push_back({.data = {std::exchange(next, end), end},
                           .start = std::llround(packet.Real("pts_time") * 25) * kFrame,
                           .sync = packet["flags"].starts_with('K')});
    }
    // dump_extra puts the codec's global headers before the first packet, so whatever this copy
    // has beyond packets[0] is headers. With 1030 bytes here and a first packet of 1000, they are
    // the first 30.
    const Bytes first =
        Ffmpeg({"-i", file, "-c", "copy", "-bsf", "dump_extra", "-frames", 1, "-f", "rawvideo"});
    // A view into first, which has to live until tail has copied the bytes.
    const std::span headers{first.data(), first.size() - packets[0].data.size()};

    MPEG2VIDEOINFO info{
        .hdr = {.AvgTimePerFrame = kFrame, .bmiHeader = {.biWidth = 176, .biHeight = 144}},
        .cbSequenceHeader = static_cast<DWORD>(headers.size())};
    Bytes tail{headers.begin(), headers.end()};
    // The struct declares room for one DWORD of headers, so the format block must not be shorter
    // than that even when there are none. The padding is not counted: cbSequenceHeader keeps the
    // true size.
    tail.resize(std::max<size_t>(tail.size(), sizeof info.dwSequenceHeader));
    CMediaType type(MEDIATYPE_Video, subtype);
    // The struct up to dwSequenceHeader, then the headers in that member's place, running past its
    // end if they are longer.
    type.SetFormatBytes(
        FORMAT_MPEG2Video,
        {reinterpret_cast<const BYTE*>(&info), offsetof(MPEG2VIDEOINFO, dwSequenceHeader)}, tail);
    return Packets(type, packets);
}

// Cut without regard to its frames.
Stream CodedSound(const char* codec, REFGUID subtype)
{
    const Bytes data = Ffmpeg({"-f", "lavfi", "-i", "sine=440:0:44100:4", "-c:a", codec, "-b:a",
                               "96k", "-f", "data", "-map", "0"});
    std::vector<Packet> packets;
    // A piece may begin or end inside a coded frame, and none has a start time, so the muxer has
    // to work out both from the data. The last piece takes what is left: 48,300 bytes give 48 full
    // pieces and one of 300.
    for (size_t i = 0; i < data.size(); i += 1000)
        packets.push_back({{data.begin() + i, data.begin() + std::min(i + 1000, data.size())}});
    CMediaType type(MEDIATYPE_Audio, subtype);
    // 12,000 bytes a second is the 96 kbit/s asked of ffmpeg above.
    type.SetFormat(
        FORMAT_WaveFormatEx,
        WAVEFORMATEX{.nChannels = 1, .nSamplesPerSec = 44'100, .nAvgBytesPerSec = 12'000});
    return Packets(type, packets);
}

// The writer is not connected yet; the caller puts it at the end of a chain. Setting the name must
// succeed here, whatever becomes of the file during the run.
ComPtr<IBaseFilter> AddWriter(GraphRig& rig, const std::filesystem::path& file)
{
    const auto writer = rig.Create(CLSID_FileWriter);
    Require(Query<IFileSinkFilter>(writer)->SetFileName(file.wstring().c_str(), nullptr));
    return writer;
}

Bytes Decoded(const std::filesystem::path& file)
{
    // passthrough keeps ffmpeg from repeating or dropping pictures to even out their times, so a
    // picture lost or doubled in the file shows up as a difference.
    return Ffmpeg({"-i", file, "-fps_mode", "passthrough", "-f", "rawvideo"});
}

// Each row runs one graph twice without rebuilding it and checks the file after the second run, so
// state that a filter wrongly carried over from the first would show.
TEST(Muxers, KeepEveryPictureAndAllTheSoundInBothOfTwoRuns)
{
    const struct {
        CLSID muxer;
        const char *format, *video;
        GUID videoType;
        const char* audio;
        GUID audioType;
    } cases[] = {
        {CLSID_ForeignAviMuxer, "avi", "mpeg4", kSubtypeMP4V, "mp3", kSubtypeWaveMp3},
        {CLSID_ForeignAviMuxer, "avi", "h264", kSubtypeH264, "ac3", MEDIASUBTYPE_DOLBY_AC3},
        {CLSID_ForeignFlvMuxer, "flv", "flv1", kSubtypeFLV1, "mp3", kSubtypeWaveMp3},
        {CLSID_ForeignMatroskaMuxer, "matroska,webm", "h264", kSubtypeH264, "ac3",
         kSubtypeWaveAc3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << ' ' << c.video);
        const TempFolder folder;
        // Declared before the rig and so destroyed after it: the graph lets go of its filters
        // while their code is still loaded.
        const LoadedCompanion companion;
        GraphRig rig;
        const auto source = rig.Add<TestSource>(CodedVideo(folder / "in", c.video, c.videoType),
                                                CodedSound(c.audio, c.audioType));
        const auto muxer = rig.Create(c.muxer);
        rig.Chain({source, muxer, AddWriter(rig, folder / "out")});
        // The pictures took the first pair of pins above; this connects the sound.
        rig.Chain({source, muxer});
        ASSERT_OK(rig.RunToCompletion());
        ASSERT_OK(rig.RunToCompletion());

        const ProbeReport report = Probe(folder / "out");
        EXPECT_EQ(report.format["format_name"], c.format);
        EXPECT_NEAR(report.format.Real("duration"), 4, 0.1);
        EXPECT_EQ(report.streams.at(0)["codec_name"], c.video);
        EXPECT_EQ(report.streams.at(1)["codec_name"], c.audio);
        EXPECT_EQ(DecodeErrors(folder / "out"), "");
        // A muxer copies coded data, so both files must decode to the same bytes, not just to
        // similar pictures. EXPECT_TRUE keeps gtest from printing both buffers when they differ.
        EXPECT_TRUE(Decoded(folder / "out") == Decoded(folder / "in"));
    }
}

TEST(Muxers, StopWakesAStreamThatWaitsAndLeavesAWholeFile)
{
    const TempFolder folder;
    const LoadedCompanion companion;
    GraphRig rig;
    // The second stream never gets past its empty packets, so the first has to wait.
    Stream stalled = Tone({.count = kEndless});
    stalled.packet = [](int, const CMediaType&) { return Packet{}; };
    const auto source = rig.Add<TestSource>(Tone({.count = kEndless}), stalled);
    const auto muxer = rig.Create(CLSID_ForeignMatroskaMuxer);
    rig.Chain({source, muxer, AddWriter(rig, folder / "out")});
    rig.Chain({source, muxer});
    ASSERT_OK(rig.Run());
    ASSERT_TRUE(WaitUntil([&] { return source->Pin().Taken() > 50; }));
    // The file lacks the stream that gave nothing.
    EXPECT_EQ(rig.Stop(), E_FAIL);
    const ProbeReport report = Probe(folder / "out");
    EXPECT_EQ(report.streams.size(), 1u);
    // 51 packets of 40 ms make 2.04 s, and 51 is the first count above 50. The tolerance is a
    // quarter of a packet, so one lost or one added would fail.
    EXPECT_NEAR(report.format.Real("duration"), 2.04, 0.01);
}

TEST(Muxers, LeaveOutAStreamThatGaveNothingAndWriteNoFileWithoutAny)
{
    enum class Empty { Pictures, Sound, Both };
    enum class Ending { ItsEnd, Stop };
    const struct {
        CLSID muxer;
        const char *video, *audio;
        GUID videoType, audioType;
    } muxers[] = {{CLSID_ForeignAviMuxer, "mpeg4", "mp3", kSubtypeMP4V, kSubtypeWaveMp3},
                  {CLSID_ForeignFlvMuxer, "flv1", "mp3", kSubtypeFLV1, kSubtypeWaveMp3},
                  // Its header waits for the parameter sets that come with the first picture.
                  {CLSID_ForeignMatroskaMuxer, "h264", "mp3", kSubtypeH264, kSubtypeWaveMp3}};
    // The runs share this folder and the name "out", so each must replace what the one before it
    // left.
    const TempFolder folder;
    const LoadedCompanion companion;
    for (const auto& m : muxers) {
        const Stream video = CodedVideo(folder / m.video, m.video, m.videoType);
        const Stream sound = CodedSound(m.audio, m.audioType);
        for (const Empty empty : {Empty::Pictures, Empty::Sound, Empty::Both}) {
            for (const Ending ending : {Ending::ItsEnd, Ending::Stop}) {
                // Ended at once, or stalled until Stop, as an encoder that still holds all it
                // was given.
                const auto emptied = [&](Stream stream) {
                    // A count of 0 ends the stream at once. The endless one hands out packets
                    // without data, which count as taken but give the muxer nothing to write.
                    stream.count = ending == Ending::ItsEnd ? 0 : kEndless;
                    stream.packet = [](int, const CMediaType&) { return Packet{}; };
                    return stream;
                };
                // With Empty::Both neither is true, and both streams are emptied.
                const bool hasVideo = empty == Empty::Sound, hasSound = empty == Empty::Pictures;
                SCOPED_TRACE(testing::Message()
                             << m.video << (hasVideo ? " beside no sound" : " without pictures")
                             << (ending == Ending::Stop ? ", stopped" : ", ended"));
                GraphRig rig;
                const auto source = rig.Add<TestSource>(hasVideo ? video : emptied(video),
                                                        hasSound ? sound : emptied(sound));
                const auto muxer = rig.Create(m.muxer);
                const std::filesystem::path out = folder / "out";
                rig.Chain({source, muxer, AddWriter(rig, out)});
                rig.Chain({source, muxer});
                if (ending == Ending::ItsEnd) {
                    // One stream without data is enough for an error, yet the file must still hold
                    // the other stream in playable form, as checked below.
                    EXPECT_EQ(rig.RunToCompletion(), E_FAIL);
                } else {
                    ASSERT_OK(rig.Run());
                    // Waits for both pins, so that Stop comes after the full stream has given data
                    // and while an emptied one is still sending.
                    ASSERT_TRUE(WaitUntil([&] {
                        return source->Pin(0).Taken() > 10 && source->Pin(1).Taken() > 10;
                    }));
                    EXPECT_EQ(rig.Stop(), E_FAIL);
                }
                if (empty == Empty::Both) {
                    // The runs before this one left data under the same name, so a size of 0 also
                    // shows that the old file was cleared.
                    EXPECT_EQ(std::filesystem::file_size(out), 0u);
                    continue;
                }
                const ProbeReport report = Probe(out);
                ASSERT_EQ(report.streams.size(), 1u);
                EXPECT_EQ(report.streams[0]["codec_name"], hasVideo ? m.video : m.audio);
                EXPECT_FALSE(report.packets.empty());
                // Decodes whatever streams the file has and throws the result away; at this log
                // level a good file prints nothing.
                const ToolResult decoded =
                    RunTool({"ffmpeg", "-v", "error", "-i", out, "-map", "0", "-f", "null", "-"});
                EXPECT_EQ(decoded.status, 0) << decoded.errors;
                EXPECT_EQ(decoded.errors, "");
            }
        }
    }
}

TEST(Muxers, AStreamThatIsHeldGoesOnIfTheOtherDependsOnIt)
{
    const TempFolder folder;
    const LoadedCompanion companion;
    // Atomic because early counts in it while late, waiting on another thread, reads it.
    std::atomic<int> sent = 0;
    GraphRig rig;
    // As from a splitter with one thread: the second stream starts after 3 s of the first.
    const Stream tone = Tone({.count = 75});
    Stream early = tone, late = tone;
    early.packet = [&](int index, const CMediaType& type) {
        ++sent;
        return tone.packet(index, type);
    };
    late.packet = [&](int index, const CMediaType& type) {
        // Just the first packet waits, as index > 0 skips WaitUntil for the rest. A packet is
        // counted when it is made, so reaching 75 means that the muxer took the 74 before it. If
        // it held early until late had data, neither could go on and the wait would fail.
        EXPECT_TRUE(index > 0 || WaitUntil([&] { return sent == tone.count; }));
        return tone.packet(index, type);
    };
    const auto source = rig.Add<TestSource>(early, late);
    const auto muxer = rig.Create(CLSID_ForeignMatroskaMuxer);
    rig.Chain({source, muxer, AddWriter(rig, folder / "out")});
    rig.Chain({source, muxer});
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(std::ssize(Probe(folder / "out").packets), 2 * tone.count);
}

TEST(FileWriter, AFullDiskAndAMissingFolderAreErrors)
{
    const TempFolder folder;
    const LoadedCompanion companion;
    // /dev/full opens like a file and fails each write for lack of space, while the other path
    // cannot be opened at all. AddWriter requires both names to be accepted, so the error has to
    // come from the run.
    for (const auto& file : {std::filesystem::path{"/dev/full"}, folder / "missing" / "out"}) {
        GraphRig rig;
        Stream tone = Tone();
        tone.abortsOnFailure = false;
        rig.Chain(
            {rig.Add<TestSource>(tone), rig.Create(CLSID_ForeignAviMuxer), AddWriter(rig, file)});
        EXPECT_TRUE(FAILED(rig.RunToCompletion())) << file;
    }
}

TEST(FileWriter, ItsStreamOutlivesStopAndSeeksPastFourGigabytes)
{
    const TempFolder folder;
    // Longer than the five bytes that the run leaves, so remains of it would show in the
    // comparison below.
    WriteText(folder / "out", "an older and longer file");
    const LoadedCompanion companion;
    GraphRig rig;
    const auto writer = AddWriter(rig, folder / "out");
    // For a byte stream the start is a position in the file: two bytes at 3 leave positions 0 to 2
    // as zeros.
    rig.Chain(
        {rig.Add<TestSource>(Packets(CMediaType(MEDIATYPE_Stream), {{.data = {1, 2}, .start = 3}})),
         writer});
    // Taken before the run and used after it, when the graph has already finished with the file.
    const auto stream = Query<IStream>(PinsOf(writer, PINDIR_INPUT).at(0));
    ASSERT_OK(rig.RunToCompletion());
    EXPECT_EQ(ReadBytes(folder / "out"), (Bytes{0, 0, 0, 1, 2}));

    LARGE_INTEGER place{};
    // 5 GiB does not fit in 32 bits. One byte written there makes the size 5,368,709,121.
    place.QuadPart = 5LL << 30;
    ULONG written = 0;
    STATSTG status{};
    ASSERT_OK(stream->Seek(place, STREAM_SEEK_SET, nullptr));
    ASSERT_OK(stream->Write("x", 1, &written));
    ASSERT_OK(stream->Stat(&status, STATFLAG_NONAME));
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(status.cbSize.QuadPart, (5ULL << 30) + 1);
}

TEST(Companion, RegistersOnlyFreeClassesOrThoseOfAnotherCopyAndRemovesOnlyItsOwn)
{
    const PrivateRegistry registry;
    // One class that another module holds, one that nobody has registered, and one that is later
    // pointed at a copy of this module.
    const CFactoryTemplate taken{L"Another's", &CLSID_ForeignResizer},
        free{L"", &CLSID_ForeignFlvMuxer}, copys{L"", &CLSID_ForeignAviMuxer};
    ASSERT_OK(RegisterServer(taken, L"another.dll"));
    const LoadedModule companion(L"ZeltoCompanion");

    ASSERT_OK(companion.Export<HRESULT STDAPICALLTYPE()>("DllRegisterServer")());
    EXPECT_EQ(RegisteredServer(taken), L"another.dll");
    // A class without a registration becomes an empty string, so the check below fails instead of
    // the access.
    const std::wstring ours = RegisteredServer(free).value_or(std::wstring{});
    EXPECT_NE(ours.find(L"ZeltoCompanion"), std::wstring::npos);

    // A copy registered from a folder that has since gone.
    const std::filesystem::path gone = std::filesystem::path(ours).parent_path() / "gone";
    // The path has the module's own file name in a folder that was never made. It overwrites the
    // entry from the first registration, so the second one has to win the class back.
    ASSERT_OK(RegisterServer(copys, FromPath(gone / std::filesystem::path(ours).filename())));
    ASSERT_OK(companion.Export<HRESULT STDAPICALLTYPE()>("DllRegisterServer")());
    EXPECT_EQ(RegisteredServer(copys), ours);
    EXPECT_EQ(RegisteredServer(taken), L"another.dll");

    // The second registration took copys over, so it goes along with free; taken was never ours
    // and stays.
    ASSERT_OK(companion.Export<HRESULT STDAPICALLTYPE()>("DllUnregisterServer")());
    EXPECT_EQ(RegisteredServer(taken), L"another.dll");
    EXPECT_EQ(RegisteredServer(free), std::nullopt);
    EXPECT_EQ(RegisteredServer(copys), std::nullopt);
}

} // namespace
} // namespace zelto::test
