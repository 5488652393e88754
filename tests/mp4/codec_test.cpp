// Streams that ffmpeg has coded go through the muxer and the companion's file writer.

#include "platform/text.h"
#include "tests/mp4/muxer_rig.h"
#include "tests/support/classes.h"

#include <cmath>
#include <sstream>

namespace zelto::test {
namespace {

// In the order of the source movie's tracks.
enum Track { Avc, ByteStream, Mpeg4, H263, Mjpeg, Aac, Pcm, Mp3, Ac3, Amr, TrackCount };

// Longer than the muxer looks ahead.
void MakeSource(const std::filesystem::path& movie)
{
    // ffmpeg has no AMR encoder, but any bits behind a frame header are a sound.
    std::string amr = "#!AMR\n";
    // Makes 150 frames of 32 bytes, a header byte and 31 bytes of i * 37 cut to eight bits. At
    // AMR's 20 ms a frame that is 3 s, as long as the d=3 inputs.
    for (int i = 0; i < 150 * 32; ++i)
        amr += static_cast<char>(i % 32 == 0 ? 0x3C : i * 37);
    const auto speech = movie.parent_path() / "speech.amr";
    WriteText(speech, amr);

    // The speech is input 0, the picture input 1 and the sine input 2. The -map options set the
    // order of the output streams, which the numbers in -c:0 to -c:9 count, so they must change
    // together with Track.
    Command command{"ffmpeg", "-v", "error", "-i", speech};
    std::istringstream words(
        "-f lavfi -i testsrc2=s=128x96:d=3 -f lavfi -i sine=r=48000:d=3 "
        "-map 1 -map 1 -map 1 -map 1 -map 1 -map 2 -map 2 -map 2 -map 2 -map 0 -ac 2 -g 30 "
        "-c:0 libx264 -x264-params:0 bframes=2:b-adapt=0 "
        "-c:1 libx264 -x264-params:1 slices=3:bframes=1:b-adapt=0 "
        "-c:2 mpeg4 -bf:2 2 -bsf:2 dump_extra -c:3 h263 -c:4 mjpeg "
        "-c:5 aac -c:6 pcm_s16le -c:7 libmp3lame -c:8 ac3 -c:9 copy");
    for (std::string word; words >> word;)
        command.push_back(word);
    command.push_back(movie);
    ToolOutput(command);
}

// Each behind its length, from the 'avcC' atom of the first or of the second track.
Bytes ParameterSets(const Bytes& movie, Track track)
{
    Bytes record = After(movie, "avcC", SIZE_MAX);
    if (track == ByteStream)
        record = After(record, "avcC", SIZE_MAX);
    Bytes sets;
    // Five bytes precede the first count. Each round takes one unit, first the SPS and then the
    // PPS, so the record must hold exactly one of each.
    ByteSpan rest = ByteSpan(record).subspan(5);
    for (int i = 0; i < 2; ++i) {
        rest = rest.subspan(1); // the count
        AppendSized(sets, TakeSized(rest, 2).value(), 2);
    }
    return sets;
}

// With lengthSize 4, 00 00 00 02 AA BB becomes 00 00 00 01 AA BB. The loop ends when TakeSized
// finds no further unit.
Bytes WithStartCodes(ByteSpan units, size_t lengthSize)
{
    Bytes stream;
    while (const auto unit = TakeSized(units, lengthSize)) {
        stream.insert(stream.end(), {0, 0, 0, 1});
        stream.insert(stream.end(), unit->begin(), unit->end());
    }
    return stream;
}

// Cuts the stream anew. A piece has the time of the first packet that starts in it.
std::vector<Packet> Recut(const std::vector<Packet>& packets, size_t pieceSize)
{
    std::vector<Packet> pieces;
    for (const Packet& packet : packets) {
        for (size_t i = 0; i < packet.data.size(); ++i) {
            // With pieceSize 301, two packets of 500 bytes give pieces of 301, 301, 301 and 97
            // bytes. The second packet starts at byte 500, so its time goes to the second piece.
            // The sync flags are not carried over.
            if (pieces.empty() || pieces.back().data.size() == pieceSize)
                pieces.emplace_back();
            if (i == 0 && !pieces.back().start)
                pieces.back().start = packet.start;
            pieces.back().data.push_back(packet.data[i]);
        }
    }
    return pieces;
}

// Wraps a track's packets in the media type under which the muxer is to receive them. The track
// must have packets, as the first one sets the zero of the times.
Stream Play(const Bytes& movie, const ProbeReport& report, Track track)
{
    std::vector<Packet> packets;
    const std::vector<ProbeSection> found = report.PacketsOf(track);
    for (const ProbeSection& packet : found) {
        const double seconds = packet.Real("pts_time") - found[0].Real("pts_time");
        packets.push_back({.data = PacketData(movie, packet),
                           .start = std::llround(seconds * kUnitsPerSecond),
                           .sync = packet["flags"][0] == 'K'});
    }
    Bytes& first = packets[0].data;
    switch (track) {
    case Avc:
        return Packets(VideoType(kSubtypeAVC1, FORMAT_MPEG2Video,
                                 {.sequenceHeader = ParameterSets(movie, track)}),
                       packets);
    case ByteStream: {
        // This type gets no sequence header, so the parameter sets go ahead as a piece without a
        // time. Their lengths take two bytes, those in the packets four.
        std::vector<Packet> pieces{{WithStartCodes(ParameterSets(movie, track), 2)}};
        for (Packet& packet : packets) {
            packet.data = WithStartCodes(packet.data, 4);
            std::ranges::copy(Recut({packet}, 1000), std::back_inserter(pieces));
        }
        return Packets(VideoType(kSubtypeH264, FORMAT_VideoInfo2), pieces);
    }
    case Mpeg4: {
        // dump_extra has put the codec headers before the key frames, so what precedes the group
        // start code in the first packet is the sequence header.
        const auto group = std::ranges::search(first, Bytes{0, 0, 1, 0xB3}).begin();
        return Packets(
            VideoType(kSubtypeMP4V, FORMAT_MPEG2Video, {.sequenceHeader = {first.begin(), group}}),
            packets);
    }
    case H263:
        return Packets(VideoType(kSubtypeH263, FORMAT_VideoInfo), packets);
    case Mjpeg:
        return Packets(VideoType(MEDIASUBTYPE_MJPG, FORMAT_VideoInfo2), packets);
    case Aac:
        return Packets(AudioType(kSubtypeWaveAac, 48000, kAacConfig), packets);
    case Pcm:
        return Packets(AudioType(MEDIASUBTYPE_PCM, 48000), packets);
    case Mp3:
        // Cut across packet borders, so a frame may begin in one piece and end in the next.
        return Packets(AudioType(kSubtypeWaveMp3, 48000), Recut(packets, 301));
    case Ac3:
        return Packets(AudioType(MEDIASUBTYPE_DOLBY_AC3, 48000), Recut(packets, 2001));
    default:
        return Packets(
            AudioType(FourccSubtype("samr"), 8000, {'t', 'e', 's', 't', 0, 0x81, 0xFF, 0, 1}, 1),
            packets);
    }
}

// A line for each track, with the hash of all that it decodes to.
std::string DecodedHashes(const std::filesystem::path& movie)
{
    // Without edit lists and with passthrough timing, ffmpeg drops or doubles no frame to fit a
    // timeline. The hash is of decoded samples, so PCM compares equal in either byte order.
    const Bytes hashes = Ffmpeg({"-ignore_editlist", 1, "-i", movie, "-map", 0, "-fps_mode",
                                 "passthrough", "-f", "streamhash"});
    return {hashes.begin(), hashes.end()};
}

// In milliseconds from the first.
std::vector<int64_t> Times(const std::vector<ProbeSection>& packets)
{
    std::vector<int64_t> times;
    // Rounding to milliseconds lets tracks with different timescales compare equal. An empty list
    // gives an empty result.
    for (const ProbeSection& packet : packets)
        times.push_back(
            std::llround(1000 * (packet.Real("pts_time") - packets[0].Real("pts_time"))));
    return times;
}

void ExpectSameTrack(const ProbeReport& made, const ProbeReport& source, Track track)
{
    const ProbeSection& stream = made.streams[track];
    EXPECT_NEAR(stream.Real("duration"), source.streams[track].Real("duration"), 0.04);
    // The made track has the other byte order and may be cut into other packets, so the rest of
    // its check is left to DecodedHashes.
    if (track == Pcm) {
        EXPECT_EQ(stream["codec_name"], "pcm_s16be");
        return;
    }
    EXPECT_EQ(stream["codec_name"], source.streams[track]["codec_name"]);
    const auto packets = made.PacketsOf(track), expected = source.PacketsOf(track);
    // Stops here if the counts differ, which keeps expected[i] below in range.
    ASSERT_EQ(Times(packets), Times(expected));
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(packets[i]["flags"], expected[i]["flags"]) << "packet " << i;
}

TEST(MuxerCodecs, EveryStreamDecodesAsItsSourceDoes)
{
    // Declared first and so destroyed last, after the writer and the rig that each round creates.
    const LoadedCompanion companion;
    const TempFolder folder;
    const auto sourceFile = folder / "source.mov", file = folder / "made.mp4";
    MakeSource(sourceFile);
    const Bytes movie = ReadBytes(sourceFile);
    const ProbeReport source = ProbeMovie(movie);
    const std::string hashes = DecodedHashes(sourceFile);
    std::vector<Stream> streams;
    for (int track = 0; track < TrackCount; ++track)
        streams.push_back(Play(movie, source, static_cast<Track>(track)));

    for (const Sync sync : {Sync::Off, Sync::On}) {
        ComPtr<IBaseFilter> writer;
        ASSERT_OK(CreateInstance(CLSID_FileWriter, writer));
        ASSERT_OK(Query<IFileSinkFilter>(writer)->SetFileName(FromPath(file).c_str(), nullptr));
        MuxerRig rig(streams, sync, writer);
        // The second run must not see anything of the first.
        ASSERT_OK(rig.RunToCompletion());
        ASSERT_OK(rig.RunToCompletion());

        const ProbeReport made = ProbeMovie(ReadBytes(file));
        ASSERT_EQ(made.streams.size(), TrackCount);
        for (int track = 0; track < TrackCount; ++track) {
            SCOPED_TRACE(testing::PrintToString(std::pair(sync, track)));
            ExpectSameTrack(made, source, static_cast<Track>(track));
        }
        // One string covers the whole file, so this also compares the order of the tracks.
        EXPECT_EQ(DecodedHashes(file), hashes);
    }
}

} // namespace
} // namespace zelto::test
