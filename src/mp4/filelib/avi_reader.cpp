// Reads AVI files. Every data chunk becomes one sample in a chunk of its own.

#include "mp4/filelib/avi_frame_probes.h"
#include "mp4/filelib/readers.h"
#include "mp4/filelib/totals.h"
#include "mp4/filelib/windows_formats.h"

#include <utility>

namespace zelto::filelib {
namespace {

// Also what StreamNumber uses for a character that is no digit, so that the result is beyond any
// stream.
constexpr size_t kMaxStreams = 64;
constexpr uint64_t kChunkHeaderSize = 8;
constexpr uint32_t kStreamDisabled = 1;

// The flags of an 'idx1' entry.
constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kTakesNoTime = 0x100;

// OpenDML indexes.
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;
constexpr uint32_t kNotKeyFrame = 0x80000000;
constexpr int kMaxIndexDepth = 4;

// The payload of a chunk, as far as its parent has it. A list goes by its list type.
struct RiffChunk : Reader {
    FourCC id;
    uint64_t start = 0;
    bool cut = false; // it claims more than its parent has
};

enum class Padding {
    Always,
    IfPresent, // outside stream lists and media data, not all writers pad to an even size
};

std::optional<RiffChunk> NextChunk(Reader& parent, Padding padding)
{
    const uint64_t start = parent.Position();
    const FourCC id = parent.Code();
    uint64_t size = parent.U32();
    if (parent.Failed())
        return std::nullopt;
    // RIFF keeps its own id and leaves its form type to the caller, unlike the lists below.
    if (id == "RIFF" && size == 0) // The recording was never finished.
        size = parent.Left();
    const bool cut = size > parent.Left();
    RiffChunk chunk{parent.Range(std::min(size, parent.Left())), id, start, cut};
    // An odd size may be followed by a padding byte. The test reads from a copy of the parent, so
    // a byte that is not 0, and so starts the next chunk's id, stays unread.
    if (size % 2 != 0 && (padding == Padding::Always || Reader{parent}.U8() == 0))
        parent.Skip(1);
    // Reading the list type also puts the payload at the first child, so callers can walk it at
    // once. The start still points at the chunk's header.
    if (id == "LIST")
        chunk.id = chunk.Code();
    return chunk;
}

// A chunk id starts with the number of its stream, in two hexadecimal digits.
size_t StreamNumber(FourCC id)
{
    const auto digit = [](char c) {
        const size_t value = std::string_view{"0123456789abcdef"}.find(LowerCase(c));
        return std::min(value, kMaxStreams);
    };
    // "01wb" gives 1. One bad digit adds at least 64, so ids such as "JUNK" fall outside the list
    // of streams without a test of their own.
    return digit(id[0]) * 16 + digit(id[1]);
}

struct StreamHeader {
    FourCC type;
    FourCC handler;
    uint32_t flags = 0;
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint32_t length = 0;
    int32_t sampleSize = 0;
};

// The chunks of a stream list, in whatever order they came.
struct StreamList {
    StreamHeader header;
    ByteVector format;
    std::string name;
    std::optional<RiffChunk> index;
};

StreamList AviReadStreamList(Reader& strl)
{
    // Everything is gathered first because the format can only be understood with the type from
    // the header, and the index needs a track to fill.
    StreamList list;
    while (auto chunk = NextChunk(strl, Padding::Always)) {
        if (StreamHeader& strh = list.header; chunk->id == "strh") {
            chunk->Fields(strh.type, strh.handler, strh.flags, Reserved{8}, strh.scale, strh.rate,
                          strh.start, strh.length, Reserved{8}, strh.sampleSize);
        } else if (chunk->id == "strf") {
            list.format = chunk->Copy(chunk->Left());
        } else if (chunk->id == "strn" && chunk->Left() > 0) {
            // Leaves out the last byte, the terminator; the test for an empty chunk keeps the
            // length from wrapping.
            list.name = chunk->Text(chunk->Left() - 1);
        } else if (chunk->id == "indx" && !list.index) {
            list.index = chunk;
        }
    }
    return list;
}

HandlerType HandlerOf(FourCC streamType)
{
    if (streamType == "vids")
        return HandlerType::Video;
    if (streamType == "iavs")
        return HandlerType::Interleaved;
    return streamType == "auds" ? HandlerType::Sound : HandlerType::Unknown;
}

struct AviStreamContext {
    Track* track = nullptr; // null for a stream that is not read
    uint32_t scale = 0;
    uint32_t bytesPerUnit = 0;
    uint16_t bitCount = 0;
    AviFrameProbe probe = nullptr;
    bool hasOpenDmlIndex = false;

    void AddSample(uint64_t offset, uint32_t size, bool keyFrame) const
    {
        // Rounds up to whole units: with 4 bytes per unit, 1000 bytes are 250 units and 1001 are
        // 251. Without a unit size, as is usual for video, a chunk is one unit. The sum is made in
        // 64 bits so that a size near the limit does not wrap.
        const uint64_t units =
            bytesPerUnit == 0 ? 1 : (uint64_t{size} + bytesPerUnit - 1) / bytesPerUnit;
        track->tables.chunkOffsets.push_back(offset);
        track->Append({.size = size, .duration = Saturate32(scale * units), .sync = keyFrame});
    }
};

// Its size in memory doubles as the size of an entry in the file, 16 bytes, so a member that is
// not in the file must not be added.
struct LegacyEntry {
    FourCC id;
    uint32_t flags = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// Fills the movie in up to two passes: headers with their indexes, then a scan of the media data
// if it was asked for. The streams found by the first pass are needed by the second.
class AviReader {
public:
    AviReader(ZM4F_File& file, Source& source, const AviOptions& options)
        : m_movie(file.movie), m_whole(source, std::endian::little), m_options(options),
          m_readsIndexes(file.mode != OpenMode::ReadHeaders && !options.scan),
          m_indexBudget(source.Size())
    {
    }

    Status ReadHeadersAndIndexes()
    {
        // The reader of the whole file is never moved; each user works on a copy.
        Reader whole = m_whole;
        auto riff = NextChunk(whole, Padding::IfPresent);
        if (!riff)
            return Status::UnknownFormat;
        riff->Skip(4); // the form type
        bool sawHeaders = false;
        uint64_t moviStart = 0;
        // The index is kept until the loop ends, because it needs the streams from the header list
        // and the place of 'movi', in whatever order they come.
        std::optional<RiffChunk> legacyIndex;
        while (auto chunk = NextChunk(*riff, Padding::IfPresent)) {
            // The exchange runs only for a header list and lets just the first one through, so
            // streams are not added twice.
            if (chunk->id == "hdrl" && !std::exchange(sawHeaders, true))
                ZM4F_RETURN_IF_FAILED(AviReadHeaderList(*chunk));
            else if (chunk->id == "movi" && moviStart == 0)
                moviStart = chunk->start;
            else if (chunk->id == "idx1" && !legacyIndex)
                legacyIndex = chunk;
        }
        if (legacyIndex && m_readsIndexes)
            AviReadLegacyIndex(*legacyIndex, moviStart);
        return Status::Ok;
    }

    Status AviScanMovi()
    {
        Reader whole = m_whole;
        FourCC form = "AVI ";
        while (auto riff = NextChunk(whole, Padding::IfPresent)) {
            // The first RIFF chunk must be of the form "AVI " and the following ones "AVIX"; the
            // exchange switches after the first. Anything else ends the scan.
            if (riff->id != "RIFF" || riff->Code() != std::exchange(form, "AVIX"))
                break;
            while (auto list = NextChunk(*riff, Padding::IfPresent)) {
                const Status status = list->id == "movi" ? ScanChunks(*list) : Status::Ok;
                // A file that breaks off within its media data is still usable, so the samples
                // found so far are kept and the scan ends well. Other failures, and a
                // cancellation, are passed on.
                if (status != Status::Ok)
                    return status == Status::OutOfData ? Status::Ok : status;
            }
        }
        return Status::Ok;
    }

private:
    Reader At(uint64_t position) const
    {
        Reader reader = m_whole;
        reader.Skip(position);
        return reader;
    }

    const AviStreamContext* FindStream(FourCC chunkId) const
    {
        const size_t number = StreamNumber(chunkId);
        // Null both for numbers beyond the streams and for streams of a type that is not read, so
        // callers have one case to skip.
        return number < m_streams.size() && m_streams[number].track ? &m_streams[number] : nullptr;
    }

    Status AviReadHeaderList(Reader& hdrl)
    {
        for (std::optional<RiffChunk> chunk;
             m_streams.size() < kMaxStreams && (chunk = NextChunk(hdrl, Padding::IfPresent));) {
            // The picture size has to be read before a DV stream's list, as ApplyFormat uses it
            // while that list is handled.
            if (chunk->id == "avih")
                chunk->Fields(Reserved{32}, m_picture.width, m_picture.height);
            else if (chunk->id == "strl")
                ZM4F_RETURN_IF_FAILED(AddStream(AviReadStreamList(*chunk)));
        }
        return Status::Ok;
    }

    Status AddStream(const StreamList& list)
    {
        // An entry is added even for a stream that is not read, because chunk ids refer to streams
        // by their position here.
        AviStreamContext& stream = m_streams.emplace_back();
        if (HandlerOf(list.header.type) == HandlerType::Unknown)
            return Status::Ok;
        AviCreateTrack(stream, list);
        if (!list.index || !m_readsIndexes)
            return Status::Ok;

        stream.hasOpenDmlIndex = true;
        const Status status = AviReadOpenDmlIndex(stream, *list.index, 0);
        // An index cut off by the end of the file still gives the samples before the cut; only one
        // that gave none is an error.
        if (status != Status::OutOfData)
            return status;
        return stream.track->tables.SampleCount() == 0 ? Status::NoSamples : Status::Ok;
    }

    void AviCreateTrack(AviStreamContext& stream, const StreamList& list)
    {
        const StreamHeader& header = list.header;
        Track& track = m_movie.tracks.emplace_back(
            ZM4F_CreateTrack(HandlerOf(header.type), header.rate, list.name));
        stream.track = &track;
        stream.scale = header.scale;
        ApplyFormat(stream, header, list.format);

        // The stream's entry already exists, so the size is its number plus one: stream 0 becomes
        // track 1, and no track gets the invalid ID 0.
        track.tkhd.id = static_cast<uint32_t>(m_streams.size());
        if (header.flags & kStreamDisabled)
            track.tkhd.flags &= ~TrackHeader::kEnabled;
        // The track's timescale is the rate, and a unit lasts as many ticks as the scale says: 300
        // frames at 30000/1001 last 300'300 ticks, or 10.01 seconds.
        track.mdhd.duration = uint64_t{header.length} * header.scale;
        // A late start becomes an empty edit before the media. A start of 25 units at rate 25 and
        // scale 1 is 600 in a movie timescale of 600. A rate of 0 could not be rescaled.
        if (header.start != 0 && header.rate != 0) {
            const auto toMovieTime = [&](uint64_t units) {
                return ZM4F_Rescale(units * header.scale, header.rate, m_movie.mvhd.timescale);
            };
            track.elst = EditList{
                {Edit{toMovieTime(header.start), Edit::kEmpty}, Edit{toMovieTime(header.length)}}};
        }
        track.tables.chunkRuns.emplace_back();
    }

    void ApplyFormat(AviStreamContext& stream, const StreamHeader& header, const ByteVector& data)
    {
        Source source{data};
        Reader reader{source, std::endian::little};
        if (header.type == "auds") {
            const WaveFormat format = ReadWaveFormat(reader);
            stream.bytesPerUnit = format.blockAlign;
            return DescribeSound(*stream.track, format, data);
        }
        // Interleaved DV has no bitmap format of its own, so the picture of the main header stands
        // in, with the handler as the codec.
        BitmapFormat format = m_picture;
        format.compression = header.handler;
        if (header.type == "vids") {
            format = ReadBitmapFormat(reader);
            stream.probe = AviFindFrameProbe(format.compression);
        }
        stream.bitCount = format.bitCount;
        // A negative sample size counts as 0, that is, one unit for each chunk.
        stream.bytesPerUnit = static_cast<uint32_t>(std::max(header.sampleSize, 0));
        DescribeVideo(*stream.track, format, data);
    }

    // OutOfData when the file ends within the index.
    Status AviReadOpenDmlIndex(const AviStreamContext& stream, RiffChunk index, int depth)
    {
        const uint64_t indexSize = index.End() - index.start;
        // The size includes the chunk's header, so even an empty index uses up budget. Together
        // with the depth this bounds the work, however the indexes refer to each other.
        if (depth == kMaxIndexDepth || indexSize > m_indexBudget)
            return Status::Malformed;
        m_indexBudget -= indexSize;

        uint16_t words = 0;
        uint8_t type = 0;
        uint32_t count = 0;
        uint64_t base = 0;
        index.Fields(words, Reserved{1}, type, count, Reserved{4}, base, Reserved{4});
        // An index cut short by the end of its parent is told apart from one whose count exceeds
        // its own size: AddStream forgives the first but not the second.
        const Status tooShort = index.cut ? Status::OutOfData : Status::Malformed;
        if (index.Failed())
            return tooShort;
        if (type != kIndexOfIndexes && type != kIndexOfChunks)
            return Status::Ok;
        // The smallest entry that holds what is read below: four words for an index of indexes,
        // two for chunks. Larger entries are fine, as each is taken as a range of its full size.
        if (words < (type == kIndexOfIndexes ? 4 : 2))
            return Status::Malformed;

        for (; count > 0; --count) {
            Reader entry = index.Range(words * sizeof(uint32_t));
            if (index.Failed())
                return tooShort;
            if (type == kIndexOfChunks) {
                const uint64_t offset = base + entry.U32();
                const uint32_t size = entry.U32();
                // The top bit of the size marks a frame that is no key frame: 0x80000400 is 1024
                // bytes and not a key frame. The offset already points at the data, so no chunk
                // header is added.
                stream.AddSample(offset, size & ~kNotKeyFrame, !(size & kNotKeyFrame));
                continue;
            }
            Reader target = At(entry.U64());
            const auto inner = NextChunk(target, Padding::Always);
            if (!inner)
                return Status::OutOfData;
            ZM4F_RETURN_IF_FAILED(AviReadOpenDmlIndex(stream, *inner, depth + 1));
        }
        return Status::Ok;
    }

    // Offsets count from the list type of 'movi' or, with some writers, from the start of the file.
    uint64_t FindLegacyBase(const LegacyEntry& first, uint64_t moviStart) const
    {
        const uint64_t listBase = moviStart + kChunkHeaderSize;
        // An offset this small cannot count from the start of the file, since it would lie before
        // the media data.
        if (first.offset < listBase)
            return listBase;
        // Otherwise the list base is tried: it holds if a chunk of the same stream and size stands
        // there. With 'movi' at 2048 the base is 2056, and an offset of 4 leads to 2060, right
        // behind the list type.
        Reader header = At(listBase + first.offset);
        const bool found = StreamNumber(header.Code()) == StreamNumber(first.id) &&
                           header.U32() == first.size && !header.Failed();
        return found ? listBase : 0;
    }

    void AviReadLegacyIndex(Reader& index, uint64_t moviStart)
    {
        std::optional<uint64_t> base;
        while (index.Holds(1, sizeof(LegacyEntry))) {
            LegacyEntry entry;
            index.Fields(entry.id, entry.flags, entry.offset, entry.size);
            const AviStreamContext* stream = FindStream(entry.id);
            // A stream with an OpenDML index already has its samples and would get them twice.
            if (!stream || stream->hasOpenDmlIndex || (entry.flags & kTakesNoTime))
                continue;
            // Decided once, by the first entry that is used, and then applied to all, as a writer
            // does not mix the two ways.
            if (!base)
                base = FindLegacyBase(entry, moviStart);
            // The offset leads to the chunk's header, and the sample starts behind it.
            stream->AddSample(*base + entry.offset + kChunkHeaderSize, entry.size,
                              entry.flags & kKeyFrame);
        }
    }

    // OutOfData at a chunk that is not whole.
    Status ScanChunks(Reader& list)
    {
        while (auto chunk = NextChunk(list, Padding::Always)) {
            // Progress is the chunk's place in the file: 0 is never reported, and a false result
            // from the callback cancels the import.
            const auto permille = static_cast<uint32_t>(chunk->start * 1000 / m_whole.End());
            if (m_options.progress && permille != 0 &&
                !m_options.progress(permille, m_options.progressUser))
                return Status::Cancelled;
            // Comes before the test for a cut chunk, because a cut 'rec ' list may still hold
            // whole chunks; the recursion stops at the one that is not.
            if (chunk->id == "rec ")
                ZM4F_RETURN_IF_FAILED(ScanChunks(*chunk));
            else if (chunk->cut)
                return Status::OutOfData;
            else if (const AviStreamContext* stream = FindStream(chunk->id))
                AddScannedSample(*stream, *chunk);
        }
        return Status::Ok;
    }

    static void AddScannedSample(const AviStreamContext& stream, const Reader& payload)
    {
        // An empty chunk repeats the frame before it and so is no key frame. Without a probe for
        // the codec, every chunk that has data counts as one.
        const bool keyFrame =
            payload.Left() > 0 && !(stream.probe && stream.probe(payload, stream.bitCount));
        stream.AddSample(payload.Position(), static_cast<uint32_t>(payload.Left()), keyFrame);
    }

    Movie& m_movie;
    const Reader m_whole;
    const AviOptions& m_options;
    bool m_readsIndexes;
    // Honest indexes do not overlap, so together they are no larger than the file. This stops those
    // that name each other over and over.
    uint64_t m_indexBudget;
    BitmapFormat m_picture{.bitCount = 24}; // of the main header, for DV streams
    // The index is the stream's number in chunk ids.
    std::vector<AviStreamContext> m_streams;
};

} // namespace

bool AviProbe(Source& source)
{
    FourCC id;
    FourCC form;
    Reader{source}.Fields(id, Reserved{4}, form);
    return id == "RIFF" && form == "AVI ";
}

Status AviImport(ZM4F_File& file, Source& source, const AviOptions& options)
{
    file.kind = FileKind::Avi;
    AviReader reader{file, source, options};
    ZM4F_RETURN_IF_FAILED(reader.ReadHeadersAndIndexes());

    const bool hasTables = file.mode != OpenMode::ReadHeaders;
    if (hasTables && options.scan)
        ZM4F_RETURN_IF_FAILED(reader.AviScanMovi());
    const auto hasSamples = [](const Track& track) { return track.tables.SampleCount() > 0; };
    // Checked only when tables were asked for, since reading just the headers never adds samples.
    // One track with samples is enough; a file without tracks fails here too.
    if (hasTables && std::ranges::none_of(file.movie.tracks, hasSamples))
        return Status::NoSamples;

    // Has to wait for both passes, as the scan may have added the samples.
    UpdateDurations(file);
    if (hasTables)
        UpdateRates(file);
    file.movie.UpdateNextTrackId();
    return Status::Ok;
}

} // namespace zelto::filelib
