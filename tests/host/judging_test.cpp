// How the host's reader judges inputs that a crash left unfinished, swept over many points of a
// file: its verdict, asked as the file source asks it, against what ffprobe reads of the file
// whole. Each point would take a whole encode through the program; the verdict alone is what
// decides what the program says.

#include "host/failure.h"
#include "host/reader.h"
#include "platform/text.h"
#include "tests/host/clips.h"
#include "tests/support/probe.h"

#include <gmock/gmock.h>

#include <map>
#include <set>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// What the file source would make of a file: the streams that it offers, with the packets read
// of each, and what the reader says of a cut, if it finds one.
struct Verdict {
    std::string failure; // where the file cannot be read at all
    bool cut = false;
    std::string said;
    std::map<int, std::size_t> packets; // of the streams offered, by index
    bool described = true;              // each offered stream has a size or a rate
};

Verdict Judge(const fs::path& file)
{
    Verdict verdict;
    try {
        host::Reader reader(ToUtf8(FromPath(file)));
        std::vector<int> offered;
        if (const AVStream* video = reader.MainVideo())
            offered.push_back(video->index);
        for (const AVStream* stream : reader.Streams()) {
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !reader.CutOff(*stream))
                offered.push_back(stream->index);
        }
        for (const int index : offered) {
            const AVCodecParameters& codec = *reader.Streams()[std::size_t(index)]->codecpar;
            verdict.described &=
                codec.codec_id != AV_CODEC_ID_NONE &&
                (codec.codec_type == AVMEDIA_TYPE_VIDEO ? codec.width > 0 : codec.sample_rate > 0);
        }
        // As the file source refuses a file of which a cut left no stream.
        if (offered.empty() && reader.IsShorterThanStated())
            throw host::CutShort(ToUtf8(FromPath(file)), reader.WhatIsCut());
        const host::Av<AVPacket> packet = host::Own(av_packet_alloc());
        // Read passes every stream's packets on its way to one that it never finds.
        while (reader.Read(-1, *packet)) {
        }
        verdict.cut = reader.IsShorterThanStated() || reader.EndedEarly();
        verdict.said = reader.WhatIsCut() + "|" + reader.EndSaid();
        for (const int index : offered) {
            verdict.said += "|" + reader.ZerosOf(index);
            host::Reader alone(ToUtf8(FromPath(file)));
            alone.ReadOnly(index);
            std::size_t& count = verdict.packets[index];
            for (count = 0; alone.Read(index, *packet); ++count) {
            }
        }
    } catch (const host::Failure& failure) {
        verdict.failure = failure.reason;
    }
    return verdict;
}

std::map<int, std::size_t> CountPackets(const fs::path& file)
{
    const ProbeReport report = Probe(file);
    std::map<int, std::size_t> counts;
    for (const ProbeSection& stream : report.streams) {
        const int index = int(stream.Int("index"));
        counts[index] = report.PacketsOf(index).size();
    }
    return counts;
}

// A file with its bytes from `from` on turned to `fill`, as a file made at its full size ahead of
// its media and never wholly written leaves it.
Bytes Filled(const Bytes& content, std::size_t from, std::uint8_t fill)
{
    Bytes filled = content;
    std::fill(filled.begin() + std::ptrdiff_t(from), filled.end(), fill);
    return filled;
}

class Swept : public testing::Test {
protected:
    // Either the verdict is a cut that names a stream, or the file is whole and loses nothing.
    void Expect(const Bytes& bytes, const std::string& where)
    {
        SCOPED_TRACE(where);
        WriteBytes(file, bytes);
        const Verdict verdict = Judge(file);
        if (!verdict.failure.empty()) {
            EXPECT_THAT(verdict.failure, HasSubstr("cut short"));
            ++cuts;
            return;
        }
        if (!verdict.cut) {
            EXPECT_EQ(verdict.packets, whole) << "a stream is lost without a word";
            return;
        }
        EXPECT_THAT(verdict.said, HasSubstr("stream "));
        EXPECT_TRUE(verdict.described) << "a stream offered has no size or rate";
        ++cuts;
    }

    const TempFolder folder;
    const fs::path file = folder / "input";
    std::map<int, std::size_t> whole;
    int cuts = 0;
};

struct Box {
    std::string type;
    std::size_t at;
    std::size_t size;
};

// Every box of a movie's header, at every depth of its containers.
void AddBoxes(const Bytes& movie, std::size_t at, std::size_t end, std::vector<Box>& boxes)
{
    static const std::set<std::string> kContainers = {"moov", "trak", "mdia", "minf", "stbl",
                                                      "edts", "dinf", "udta", "tref"};
    while (at + 8 <= end) {
        const std::size_t size = std::size_t(movie[at]) << 24 | std::size_t(movie[at + 1]) << 16 |
                                 std::size_t(movie[at + 2]) << 8 | movie[at + 3];
        const std::string type(movie.begin() + std::ptrdiff_t(at + 4),
                               movie.begin() + std::ptrdiff_t(at + 8));
        if (size < 8 || size > end - at)
            return;
        boxes.push_back({type, at, size});
        if (kContainers.contains(type))
            AddBoxes(movie, at + 8, at + size, boxes);
        at += size;
    }
}

class MovieFilled : public Swept, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Host, MovieFilled, testing::Values("mp4", "mov", "3gp"));

// Zeros or 0xFF from any of the first 8 bytes of any box of a header after the media, to the end.
TEST_P(MovieFilled, FromAnyByteOfABoxOfTheHeaderIsACutThatNamesTheStreamOrLosesNothing)
{
    const std::string kind = GetParam();
    const std::string codecs =
        kind == "3gp" ? "-c:v h263 -s 176x144 -c:a aac -ar 16000 -ac 1" : "-c:v libx264 -c:a aac";
    const fs::path clip = MakeClip(folder / ("in." + kind), kPictures + kSound + "-t 1 " + codecs);
    whole = CountPackets(clip);
    ASSERT_EQ(whole.size(), 2u);
    const Bytes content = ReadBytes(clip);
    std::vector<Box> boxes;
    AddBoxes(content, 0, content.size(), boxes);
    const auto header = std::ranges::find(boxes, "moov", &Box::type);
    ASSERT_NE(header, boxes.end());
    ASSERT_EQ(header->at + header->size, content.size());
    for (auto box = header; box != boxes.end(); ++box) {
        for (std::size_t byte = 0; byte < 8; ++byte) {
            for (const std::uint8_t fill : {0x00, 0xFF}) {
                Expect(Filled(content, box->at + byte, fill),
                       box->type + " at " + std::to_string(box->at) + ", from its byte " +
                           std::to_string(byte) + ", " + std::to_string(fill));
            }
        }
    }
    // Most points take a track; those within the tags after the tracks take nothing.
    EXPECT_GT(cuts, int(boxes.end() - header) * 16 * 3 / 4);
}

// A header whose sample tables are forged: each is damage that names the stream and the table,
// or refused as a damaged header that names the table, or read whole.
TEST(ForgedTables, AreDamageThatNamesTheStreamAndTheTableOrLoseNothing)
{
    enum class Seen { Damaged, Refused, Whole };
    // Where the last run of samples in chunks names its first chunk.
    constexpr std::size_t kLastRun = 0;
    struct Forgery {
        const char* what;
        const char* type;
        int track;      // of that box's type, in the header's order: 0 the video, 1 the sound
        std::size_t at; // in the box, of the number written
        std::uint32_t value;
        Seen seen;
        const char* said; // besides the stream, or the box's place
    };
    const Forgery kForgeries[] = {
        {"a sample of 2^31 - 1 bytes", "stsz", 0, 20 + 5 * 4, 0x7FFF'FFFF, Seen::Damaged,
         "states a sample of 2147483647 bytes, so the video stream 0 lacks its samples from 0.20"},
        {"such a sound sample", "stsz", 1, 20 + 5 * 4, 0x7FFF'FFFF, Seen::Damaged,
         "so the audio stream 1 lacks its samples from "},
        {"a chunk past the end", "stco", 0, 16 + 3 * 4, 0x7FFF'0000, Seen::Damaged,
         "it lacks the video stream 0 from "},
        {"all samples in the first chunk", "stsc", 0, 16 + 4, 0x7FFF'FFFF, Seen::Damaged,
         "so the video stream 0 cannot be read as it was written"},
        {"a run that begins past the chunks", "stsc", 1, kLastRun, 100'000, Seen::Refused,
         "begins a run of samples at chunk 100000"},
        {"more sample sizes than bytes", "stsz", 0, 16, 500'000'000, Seen::Refused,
         "states 500000000 samples in "},
        // What FFmpeg cannot allocate.
        {"more times than bytes", "stts", 0, 12, 500'000'000, Seen::Refused,
         "states 500000000 entries in 8 bytes"},
        {"a count of times that overflows", "stts", 0, 16, 0xFFFF'FFFF, Seen::Whole, ""},
        {"a sound's count that overflows", "stts", 1, 16, 0x7FFF'FFFF, Seen::Whole, ""},
    };
    const TempFolder folder;
    const fs::path clip =
        MakeClip(folder / "in.mp4", kPictures + kSound + "-t 2 -c:v libx264 -g 25 -c:a aac");
    const std::map<int, std::size_t> whole = CountPackets(clip);
    const Bytes content = ReadBytes(clip);
    std::vector<Box> boxes;
    AddBoxes(content, 0, content.size(), boxes);
    const fs::path forged = folder / "forged.mp4";
    for (const Forgery& forgery : kForgeries) {
        SCOPED_TRACE(forgery.what);
        std::vector<Box> ofType;
        std::ranges::copy_if(boxes, std::back_inserter(ofType),
                             [&](const Box& box) { return box.type == forgery.type; });
        ASSERT_GT(ofType.size(), std::size_t(forgery.track));
        const Box& box = ofType[std::size_t(forgery.track)];
        Bytes bytes = content;
        const auto number = [&](std::size_t at) {
            return std::size_t(bytes.at(at)) << 24 | std::size_t(bytes.at(at + 1)) << 16 |
                   std::size_t(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
        };
        const std::size_t at =
            forgery.at != kLastRun ? forgery.at : 16 + (number(box.at + 12) - 1) * 12;
        for (std::size_t i = 0; i < 4; ++i)
            bytes.at(box.at + at + i) = std::uint8_t(forgery.value >> (24 - 8 * i));
        WriteBytes(forged, bytes);
        const Verdict verdict = Judge(forged);
        const std::string place = "(" + box.type + ") at byte " + std::to_string(box.at);
        switch (forgery.seen) {
        case Seen::Damaged:
            EXPECT_EQ(verdict.failure, "");
            EXPECT_TRUE(verdict.cut) << "samples are lost without a word";
            EXPECT_THAT(verdict.said, HasSubstr(forgery.said));
            // A chunk past the end of the file is told as a cut, which it may be.
            if (box.type != "stco") {
                EXPECT_THAT(verdict.said, HasSubstr(place));
            }
            break;
        case Seen::Refused:
            EXPECT_THAT(verdict.failure, HasSubstr(ToUtf8(FromPath(forged)) +
                                                   ", as its header is damaged: its table of "));
            EXPECT_THAT(verdict.failure, HasSubstr(place + " " + forgery.said));
            break;
        case Seen::Whole:
            EXPECT_EQ(verdict.failure, "");
            EXPECT_FALSE(verdict.cut) << verdict.said;
            EXPECT_EQ(verdict.packets, whole);
            break;
        }
    }
}

struct Chunk {
    std::size_t at;
    std::size_t size;
};

// The chunks of an AVI's media list that states no size, as ffmpeg writes it into a pipe.
std::vector<Chunk> MediaChunks(const Bytes& avi)
{
    const std::string_view text(reinterpret_cast<const char*>(avi.data()), avi.size());
    std::vector<Chunk> chunks;
    for (std::size_t at = text.find("movi") + 4; at + 8 <= avi.size();) {
        const std::size_t size =
            avi[at + 4] | avi[at + 5] << 8 | avi[at + 6] << 16 | std::size_t(avi[at + 7]) << 24;
        chunks.push_back({at, size});
        at += 8 + size + size % 2;
    }
    return chunks;
}

// Fill from within a chunk's header, or a picture's data: a cut at the end of a chunk cannot be
// told from the end of the file, where nothing states its size.
TEST_F(Swept, FillFromWithinAChunkOfAPipedAviIsACutThatNamesTheStream)
{
    const fs::path made = MakeClip(folder / "in.mp4", kPictures + kSound + "-t 2 -c:v libx264");
    const Bytes content = Ffmpeg(Words("-i") + Command{made} + Words("-c copy -f avi"));
    const fs::path avi = folder / "whole.avi";
    WriteBytes(avi, content);
    whole = CountPackets(avi);
    ASSERT_EQ(whole.size(), 2u);
    const std::vector<Chunk> chunks = MediaChunks(content);
    ASSERT_GT(chunks.size(), 100u);
    int points = 0;
    for (std::size_t i = 0; i < chunks.size(); i += 7) {
        const Chunk& chunk = chunks[i];
        if (chunk.size < 2 * 64)
            continue;
        // Sound may end in silence, which only a decoder that fails on it tells from data never
        // written; the whole encode shows that.
        const bool pictures = content[chunk.at + 2] == 'd';
        for (const std::size_t from : {chunk.at + 3, chunk.at + 8 + chunk.size / 2}) {
            if (!pictures && from > chunk.at + 8)
                continue;
            for (const std::uint8_t fill : {0x00, 0xFF}) {
                Expect(Filled(content, from, fill),
                       "from byte " + std::to_string(from) + ", " + std::to_string(fill));
                ++points;
            }
        }
    }
    EXPECT_EQ(cuts, points);
    // Nor is a whole file taken for a cut, with or without the zeros that copies pad it with.
    for (const std::size_t padding : {0, 100, 512}) {
        Bytes padded = content;
        padded.resize(padded.size() + padding);
        Expect(padded, std::to_string(padding) + " zeros after a whole file");
        EXPECT_EQ(cuts, points) << padding << " zeros after a whole file";
    }
}

} // namespace
} // namespace zelto::test
