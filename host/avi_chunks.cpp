#include "host/avi_chunks.h"

#include "host/sized_file.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zelto::host {
namespace {

constexpr std::uint64_t kChunkHeaderSize = 8; // an id and a 32-bit size
constexpr std::uint64_t kListHeaderSize = 12; // and then the list's type
constexpr std::size_t kMostStreams = 100;     // the two decimal digits of a chunk's id

struct Chunk {
    std::string id;
    std::string type; // of a list
    std::uint64_t at = 0;
    std::uint64_t size = 0; // of the payload, a list's type included

    // Chunks start on even bytes.
    std::uint64_t End() const { return at + kChunkHeaderSize + size + size % 2; }
};

class ChunkReader {
public:
    explicit ChunkReader(const std::string& path) : m_file(path) {}

    std::uint64_t Length() const { return m_file.length; }

    // False where no whole header is left.
    bool Read(std::uint64_t at, Chunk& chunk)
    {
        std::array<char, kListHeaderSize> header{};
        if (at + kChunkHeaderSize > Length() || !m_file.in.seekg(static_cast<std::streamoff>(at)))
            return false;
        const auto wanted = static_cast<std::streamsize>(std::min(Length() - at, kListHeaderSize));
        if (!m_file.in.read(header.data(), wanted))
            return false;
        chunk.at = at;
        chunk.id.assign(header.data(), 4);
        chunk.size = 0;
        for (int i = 7; i >= 4; --i)
            chunk.size = chunk.size << 8 | static_cast<std::uint8_t>(header[std::size_t(i)]);
        chunk.type = wanted == std::streamsize(kListHeaderSize) ? std::string(header.data() + 8, 4)
                                                                : std::string();
        return true;
    }

private:
    SizedFile m_file;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Counts the chunks of a media list, those within its record lists too; false at a cut. Record
// lists are stepped into rather than recursed into, since a forged file may nest them as deep as
// its bytes allow; each step passes at least a list's header, so the walk ends within the list.
bool CountMedia(ChunkReader& file, const Chunk& list, std::vector<std::int64_t>& counts)
{
    for (std::uint64_t at = list.at + kListHeaderSize; at < list.End();) {
        Chunk chunk;
        if (!file.Read(at, chunk) || at + kChunkHeaderSize + chunk.size > file.Length())
            return false;
        if (chunk.id == "LIST" && chunk.type == "rec ") {
            at += kListHeaderSize;
            continue;
        }
        if (IsDigit(chunk.id[0]) && IsDigit(chunk.id[1]))
            ++counts[std::size_t((chunk.id[0] - '0') * 10 + (chunk.id[1] - '0'))];
        at = chunk.End();
    }
    return true;
}

} // namespace

std::vector<std::int64_t> CountAviChunks(const std::string& path)
{
    ChunkReader file(path);
    std::vector<std::int64_t> counts;
    // An OpenDML file goes on in further RIFF chunks, each with a media list of its own.
    Chunk riff;
    for (std::uint64_t at = 0; file.Read(at, riff) && riff.id == "RIFF"; at = riff.End()) {
        if (riff.type != (at == 0 ? "AVI " : "AVIX"))
            break;
        counts.resize(kMostStreams);
        if (riff.size == 0) // as some writers leave it, for the rest of the file
            riff.size = file.Length() - at - kChunkHeaderSize;
        Chunk chunk;
        for (std::uint64_t inner = at + kListHeaderSize;
             inner < riff.End() && file.Read(inner, chunk); inner = chunk.End()) {
            if (chunk.id == "LIST" && chunk.type == "movi" && !CountMedia(file, chunk, counts))
                return counts;
        }
    }
    return counts;
}

bool AviEndsEarly(const std::string& path)
{
    ChunkReader file(path);
    Chunk riff;
    return file.Read(0, riff) && riff.id == "RIFF" && riff.type == "AVI " &&
           kChunkHeaderSize + riff.size > file.Length();
}

} // namespace zelto::host
