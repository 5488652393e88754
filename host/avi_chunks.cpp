#include "host/avi_chunks.h"

#include "host/fill.h"
#include "host/sized_file.h"
#include "host/stated_size.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

namespace zelto::host {
namespace {

constexpr std::uint64_t kChunkHeaderSize = 8; // an id and a 32-bit size
constexpr std::uint64_t kSizeAt = 4;
constexpr std::uint64_t kListHeaderSize = 12; // and then the list's type
constexpr std::size_t kMostStreams = 100;     // the two decimal digits of a chunk's id
// The size of a chunk or list that its writer did not go back to, as into a pipe.
constexpr std::uint64_t kUnstated = 0xFFFF'FFFF;
// Where a media list ends that a recording, mencoder's, sized as large as a RIFF file can be
// before it knew its size, and never went back to.
constexpr std::uint64_t kLargestRiff = 0x1'0000'0000;

struct Chunk {
    std::string id;
    std::string type; // of a list
    std::uint64_t at = 0;
    std::uint64_t size = 0; // of the payload, a list's type included

    // Chunks start on even bytes.
    std::uint64_t End() const { return at + kChunkHeaderSize + size + size % 2; }
    // Of a media list: VLC, writing into a pipe, leaves it as it began it, its type alone.
    bool SizeUnstated() const
    {
        return size == kUnstated || at + kChunkHeaderSize + size == kLargestRiff ||
               size == kListHeaderSize - kChunkHeaderSize;
    }
};

// Reads through a window of the file, so that a walk over many small chunks takes few reads.
class ChunkReader {
public:
    explicit ChunkReader(const std::string& path) : m_file(path) {}

    std::uint64_t Length() const { return m_file.length; }
    SizedFile& File() { return m_file; }

    // False where no whole header is left.
    bool Read(std::uint64_t at, Chunk& chunk)
    {
        if (at + kChunkHeaderSize > Length())
            return false;
        const std::uint64_t wanted = std::min(Length() - at, kListHeaderSize);
        const std::string_view header = Bytes(at, wanted);
        if (header.size() != wanted)
            return false;
        chunk.at = at;
        chunk.id.assign(header.substr(0, 4));
        chunk.size = LittleEndian(header.substr(4, 4));
        chunk.type = wanted == kListHeaderSize ? std::string(header.substr(8, 4)) : std::string();
        return true;
    }

    // The bytes at `at`, fewer where the file cannot give them all; valid until the next read.
    std::string_view Bytes(std::uint64_t at, std::uint64_t size)
    {
        if (at < m_windowAt || at + size > m_windowAt + m_window.size()) {
            m_window.resize(std::max<std::size_t>(kWindowSize, std::size_t(size)));
            m_windowAt = at;
            m_file.in.clear();
            if (!m_file.in.seekg(static_cast<std::streamoff>(at)))
                m_window.clear();
            else
                m_window.resize(std::size_t(
                    m_file.in.read(m_window.data(), std::streamsize(m_window.size())).gcount()));
        }
        const std::size_t from = std::size_t(at - m_windowAt);
        return std::string_view(m_window).substr(
            from, std::size_t(std::min<std::uint64_t>(size, m_window.size() - from)));
    }

    static std::uint64_t LittleEndian(std::string_view bytes)
    {
        std::uint64_t value = 0;
        for (std::size_t i = bytes.size(); i-- > 0;)
            value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
        return value;
    }

private:
    static constexpr std::size_t kWindowSize = 64 * 1024;

    SizedFile m_file;
    std::string m_window;
    std::uint64_t m_windowAt = 0;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the chunk's id is one that a media list holds: a stream's ("00dc", "01wb"), its index
// ("ix00"), a record list, or padding; or that of the RIFF chunk that goes on after the list.
bool HoldsChunk(const Chunk& chunk)
{
    const std::string_view id = chunk.id;
    return (IsDigit(id[0]) && IsDigit(id[1])) || (id.starts_with("ix") && IsDigit(id[2])) ||
           id == "LIST" || id == "JUNK" || id == "RIFF" || id == "idx1";
}

std::optional<int> StreamOf(std::string_view id)
{
    if (id.size() < 2 || !IsDigit(id[0]) || !IsDigit(id[1]))
        return {};
    return (id[0] - '0') * 10 + (id[1] - '0');
}

// Where the bytes of a chunk's header turn to fill, and the data after it begin with the same: the
// first of those bytes, and their value. Read through the window, as the walk reads.
std::optional<FillRun> HeaderFill(ChunkReader& file, std::uint64_t at)
{
    // A chunk's own size may end in zeros and its data begin with some, but not with as many; at
    // the end of the file, only a header wholly of fill is.
    const std::string_view bytes = file.Bytes(at, kChunkHeaderSize * 2);
    if (bytes.size() < kChunkHeaderSize)
        return {};
    const char value = bytes.back();
    const std::size_t other = bytes.find_last_not_of(value);
    const std::size_t from = other == std::string_view::npos ? 0 : other + 1;
    if (bytes.size() < kChunkHeaderSize * 2 && from > 0)
        return {};
    // Zeros from the size on are an empty chunk's, which the walk passes.
    if ((value != '\x00' && value != '\xFF') || from >= kChunkHeaderSize ||
        (value == '\x00' && from == kSizeAt))
        return {};
    return FillRun{at + from, static_cast<std::uint8_t>(value)};
}

// What the run of fill to the end of the file that begins with the chunk header at `at` took of
// the chunk before it: some of its header, or of its data. Fill from that chunk's end on cannot be
// told from padding after the last one, where nothing states the list's size; nor can fewer bytes
// of fill than a codec's data may end in, unless the decoder fails there.
std::optional<AviFill> FillWithin(ChunkReader& file, const Chunk& before, std::uint64_t at)
{
    const std::optional<FillRun> fill = FillRunBefore(file.File(), at, before.at);
    const std::uint64_t data = before.at + kChunkHeaderSize;
    if (!fill || fill->from <= before.at || fill->from >= data + before.size ||
        (before.size == 0 && fill->from == before.at + kSizeAt))
        return {};
    return AviFill{
        .stream = StreamOf(before.id),
        .from = fill->from,
        .dataAt = data,
        .dataEnd = data + before.size,
        .fill = fill->Said(),
        .zeros = fill->value == 0,
        .certain = fill->from < data,
    };
}

// What fill that runs to the end of the file from within the header of `chunk` took: that chunk,
// where it begins after the header's first byte; else what it took of the chunk before. A list of
// no chunk is a recording killed before its first.
std::optional<AviFill> FillFrom(ChunkReader& file, const std::optional<Chunk>& before,
                                const Chunk& chunk, const FillRun& fill)
{
    if (fill.from > chunk.at || !before)
        return AviFill{.stream = fill.from - chunk.at >= 2 ? StreamOf(chunk.id) : std::nullopt,
                       .from = fill.from,
                       .dataAt = chunk.at + kChunkHeaderSize,
                       .dataEnd = chunk.at + kChunkHeaderSize,
                       .fill = fill.Said(),
                       .zeros = fill.value == 0,
                       .certain = true};
    return FillWithin(file, *before, chunk.at);
}

// How a walk over a media list ends: within the file, or within a chunk there, or in zeros.
struct MediaWalk {
    enum class End { Whole, InChunk, InZeros };
    End end = End::Whole;
    std::uint64_t at = 0;        // of the chunk, or of the zeros
    std::uint64_t statedEnd = 0; // of the chunk
};

// Whether the bytes at `at` begin a run of fill longer than padding after a whole file.
bool BeginsLongFill(ChunkReader& file, std::uint64_t at)
{
    return FillOf(file.File(), at, kLongestPadding + 1).has_value();
}

// Counts the chunks of a media list, those within its record lists too. A list that states no
// size goes on to the end of the file, to the next RIFF chunk, or to bytes that hold no chunk.
// Record lists are stepped into rather than recursed into, since a forged file may nest them as
// deep as its bytes allow; each step passes at least a chunk's header, so the walk ends.
MediaWalk CountMedia(ChunkReader& file, const Chunk& list, std::vector<std::int64_t>& counts,
                     AviFill* cut = nullptr)
{
    const bool unstated = list.SizeUnstated();
    const std::uint64_t end = unstated ? file.Length() : list.End();
    std::optional<Chunk> before;
    for (std::uint64_t at = list.at + kListHeaderSize; at < end;) {
        if (at >= file.Length())
            return {};
        Chunk chunk;
        const bool read = file.Read(at, chunk);
        chunk.at = at;
        // Where fill runs to the end of the file from within this chunk's header, or the chunk
        // before, `cut` tells which; the walk ends as it would at any bytes that hold no chunk.
        if (const std::optional<FillRun> fill =
                unstated && cut ? HeaderFill(file, at) : std::nullopt;
            fill && RunsToTheEnd(file.File(), *fill, fill->from)) {
            if (const std::optional<AviFill> within = FillFrom(file, before, chunk, *fill))
                *cut = *within;
        }
        // Fewer bytes than a chunk's header that begin one are what a cut left of it.
        const std::string_view left = file.Bytes(at, 2);
        const bool begun = left.size() == 2 && IsDigit(left[0]) && IsDigit(left[1]);
        if (unstated && ((!read && !begun) || (read && !HoldsChunk(chunk))))
            return BeginsLongFill(file, at) ? MediaWalk{MediaWalk::End::InZeros, at} : MediaWalk{};
        if (!read)
            return {MediaWalk::End::InChunk, at, at + kChunkHeaderSize};
        if (unstated && chunk.id == "RIFF")
            return {};
        // An index that follows the media, as VLC writes one into a pipe, loses none of them.
        if (at + kChunkHeaderSize + chunk.size > file.Length())
            return unstated && chunk.id == "idx1"
                       ? MediaWalk{}
                       : MediaWalk{MediaWalk::End::InChunk, at, at + kChunkHeaderSize + chunk.size};
        if (chunk.id == "LIST" && chunk.type == "rec ") {
            at += kListHeaderSize;
            continue;
        }
        if (IsDigit(chunk.id[0]) && IsDigit(chunk.id[1]))
            ++counts[std::size_t((chunk.id[0] - '0') * 10 + (chunk.id[1] - '0'))];
        before = chunk;
        at = chunk.End();
    }
    return {};
}

// Counts the entries of an index (idx1), each an id, flags, an offset and a size; false where
// the index does not lie whole within the file.
bool CountIndex(ChunkReader& file, const Chunk& index, std::vector<std::int64_t>& counts)
{
    constexpr std::uint64_t kEntrySize = 16;
    if (index.at + kChunkHeaderSize + index.size > file.Length())
        return false;
    const std::string_view entries = file.Bytes(index.at + kChunkHeaderSize, index.size);
    if (entries.size() != index.size)
        return false;
    for (std::size_t at = 0; at + kEntrySize <= entries.size(); at += kEntrySize) {
        if (IsDigit(entries[at]) && IsDigit(entries[at + 1]))
            ++counts[std::size_t((entries[at] - '0') * 10 + (entries[at + 1] - '0'))];
    }
    return true;
}

// What a RIFF chunk of an AVI file holds: its media list, and the index that follows it.
struct RiffContent {
    Chunk riff;
    std::optional<Chunk> media;
    std::optional<Chunk> index; // of the first RIFF chunk alone, which lists its media alone
};

// Visits each RIFF chunk, the further ones in which an OpenDML file goes on too, each with a media
// list of its own, until `visit` gives false.
void VisitRiffs(ChunkReader& file, const std::function<bool(const RiffContent&)>& visit)
{
    RiffContent content;
    Chunk& riff = content.riff;
    for (std::uint64_t at = 0; file.Read(at, riff) && riff.id == "RIFF"; at = riff.End()) {
        if (riff.type != (at == 0 ? "AVI " : "AVIX"))
            return;
        // As some writers leave it, or one that did not go back to it: for the rest of the file.
        if (IsWritersMark(riff.size))
            riff.size = file.Length() - at - kChunkHeaderSize;
        content.media.reset();
        content.index.reset();
        Chunk chunk;
        for (std::uint64_t inner = at + kListHeaderSize;
             inner < riff.End() && file.Read(inner, chunk); inner = chunk.End()) {
            if (chunk.id == "LIST" && chunk.type == "movi" && !content.media)
                content.media = chunk;
            else if (chunk.id == "idx1" && content.media && at == 0)
                content.index = chunk;
        }
        if (!visit(content))
            return;
    }
}

} // namespace

std::vector<std::int64_t> CountAviChunks(const std::string& path, ChunkSource source)
{
    ChunkReader file(path);
    std::vector<std::int64_t> counts;
    VisitRiffs(file, [&](const RiffContent& content) {
        counts.resize(kMostStreams);
        const bool indexed = source == ChunkSource::Index && content.index &&
                             content.riff.End() >= file.Length() &&
                             CountIndex(file, *content.index, counts);
        return !content.media || indexed ||
               CountMedia(file, *content.media, counts).end == MediaWalk::End::Whole;
    });
    return counts;
}

bool RiffEndsEarly(const std::string& path)
{
    ChunkReader file(path);
    if (!file.Bytes(0, kListHeaderSize).starts_with("RIFF"))
        return false;
    Chunk riff;
    return !file.Read(0, riff) || riff.type.empty() || kChunkHeaderSize + riff.size > file.Length();
}

std::string AviMediaEndEarly(const std::string& path, AviFill* cut)
{
    ChunkReader file(path);
    std::string said;
    VisitRiffs(file, [&](const RiffContent& content) {
        if (!content.media)
            return true;
        const Chunk& media = *content.media;
        if (!media.SizeUnstated()) {
            const std::uint64_t end = media.at + kChunkHeaderSize + media.size;
            if (end > file.Length())
                said = EndsBeforeStated(file.Length(), end);
            return said.empty();
        }
        // A list that states no size holds at least one chunk: a recording killed before its first
        // leaves none.
        if (media.at + kListHeaderSize >= file.Length()) {
            said = "it ends at byte " + std::to_string(file.Length()) +
                   ", before its first chunk of media";
            return false;
        }
        std::vector<std::int64_t> counts(kMostStreams);
        const MediaWalk walk = CountMedia(file, media, counts, cut);
        if (walk.end == MediaWalk::End::InChunk)
            said = EndsBeforeStated(file.Length(), walk.statedEnd,
                                    "its chunk at byte " + std::to_string(walk.at));
        else if (walk.end == MediaWalk::End::InZeros) {
            const FillRun fill{walk.at, *FillOf(file.File(), walk.at, 1)};
            const bool toTheEnd = FillToTheEnd(file.File(), walk.at).has_value();
            said = "it holds " + std::string(toTheEnd ? "only " : "") + fill.Said() +
                   " from byte " + std::to_string(walk.at) +
                   (toTheEnd ? " to its end" : ", where a chunk should begin");
        }
        return said.empty();
    });
    return said;
}

} // namespace zelto::host
