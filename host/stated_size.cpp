#include "host/stated_size.h"

#include "host/fill.h"
#include "host/sized_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zelto::host {
namespace {

constexpr std::uint64_t kAllOnes32 = 0xFFFF'FFFF;
// What writers that cannot go back put into a 32-bit size before they know it, besides all ones
// and zero: sox into a WAV's and an AIFF's sound (0x7F000000 of it, after the 8 bytes that begin
// that chunk), GStreamer's wavenc into a WAV's. sox rounds its mark down to whole frames.
constexpr std::uint64_t kWritersMarks[] = {0x7FFF'F000, 0x7FFF'0000, 0x7F00'0008};
constexpr std::uint64_t kLargestFrame = 1024; // of PCM sound, all channels of one instant
// Chunks before the media: a format's, a few tags, and padding.
constexpr int kMostChunksBefore = 64;

enum class Order { LittleEndian, BigEndian };

class ChunkFile {
public:
    explicit ChunkFile(const std::string& path) : m_file(path) {}

    std::uint64_t Length() const { return m_file.length; }
    SizedFile& File() { return m_file; }

    // `kCount` bytes at `at`, or nothing where the file does not hold them all.
    template <std::size_t kCount>
    std::optional<std::array<std::uint8_t, kCount>> Bytes(std::uint64_t at)
    {
        std::array<std::uint8_t, kCount> bytes{};
        if (Read(at, bytes).empty())
            return std::nullopt;
        return bytes;
    }

    // As many bytes at `at` as the buffer holds; empty where the file does not hold them all.
    std::span<const std::uint8_t> Read(std::uint64_t at, std::span<std::uint8_t> buffer)
    {
        m_file.in.clear();
        if (!m_file.in.is_open() || at > Length() || Length() - at < buffer.size() ||
            !m_file.in.seekg(static_cast<std::streamoff>(at)) ||
            !m_file.in.read(reinterpret_cast<char*>(buffer.data()),
                            static_cast<std::streamsize>(buffer.size())))
            return {};
        return buffer;
    }

    static std::uint64_t Number(std::span<const std::uint8_t> bytes, Order order)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            value = value << 8 | bytes[order == Order::BigEndian ? i : bytes.size() - 1 - i];
        return value;
    }

    static std::string_view Text(std::span<const std::uint8_t> bytes)
    {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }

private:
    SizedFile m_file;
};

// The layout of a format's chunks: an id, then a size of 4 or 8 bytes that counts what follows.
struct Layout {
    std::uint64_t firstChunk;
    std::size_t sizeBytes;
    Order order;
    std::string_view media;
};

constexpr Layout kRiff{12, 4, Order::LittleEndian, "data"};
constexpr Layout kAiff{12, 4, Order::BigEndian, "SSND"};
constexpr Layout kCaf{8, 8, Order::BigEndian, "data"};

// Walks the chunks before the media. An RF64 file's media size is in its `ds64` chunk, and that of
// the chunk itself only says so.
SizeStatement ReadMediaChunk(ChunkFile& file, const Layout& layout)
{
    std::optional<std::uint64_t> wideSize;
    std::uint64_t at = layout.firstChunk;
    for (int i = 0; i < kMostChunksBefore; ++i) {
        const auto header = file.Bytes<12>(at);
        if (!header)
            return {};
        const std::string_view id = ChunkFile::Text(std::span(*header).first(4));
        const std::uint64_t headerBytes = 4 + layout.sizeBytes;
        std::uint64_t size =
            ChunkFile::Number(std::span(*header).subspan(4, layout.sizeBytes), layout.order);
        if (id == "ds64") {
            const auto sizes = file.Bytes<16>(at + headerBytes);
            if (!sizes)
                return {};
            wideSize = ChunkFile::Number(std::span(*sizes).subspan(8, 8), Order::LittleEndian);
        }
        if (id == layout.media) {
            // A CAF file states its unknown size as -1, as its own form allows.
            const bool unstated = layout.sizeBytes == 8 ? size == UINT64_MAX
                                  : wideSize && size == kAllOnes32
                                      ? *wideSize == 0 || *wideSize == UINT64_MAX
                                      : IsWritersMark(size);
            if (unstated)
                return {SizeStatement::Kind::Unstated};
            if (wideSize && size == kAllOnes32)
                size = *wideSize;
            const std::uint64_t body = at + headerBytes;
            return {SizeStatement::Kind::Stated, body + std::min(size, UINT64_MAX - body)};
        }
        if (size > file.Length() - std::min(file.Length(), at + headerBytes))
            return {};
        // RIFF and AIFF chunks start on even bytes.
        at += headerBytes + size + (layout.sizeBytes == 4 ? size % 2 : 0);
    }
    return {};
}

} // namespace

bool IsWritersMark(std::uint64_t size)
{
    return size == 0 || size == kAllOnes32 || std::ranges::any_of(kWritersMarks, [&](auto mark) {
               return size <= mark && mark - size < kLargestFrame;
           });
}

SizeStatement ReadSizeStatement(const std::string& path)
{
    ChunkFile file(path);
    const auto start = file.Bytes<12>(0);
    if (!start)
        return {};
    const std::string_view magic = ChunkFile::Text(std::span(*start).first(4));
    const std::string_view type = ChunkFile::Text(std::span(*start).subspan(8, 4));
    if (magic == "RIFF" && type == "AVI ") {
        const bool unstated =
            IsWritersMark(ChunkFile::Number(std::span(*start).subspan(4, 4), Order::LittleEndian));
        return {unstated ? SizeStatement::Kind::Unstated : SizeStatement::Kind::Stated};
    }
    if ((magic == "RIFF" || magic == "RF64") && type == "WAVE")
        return ReadMediaChunk(file, kRiff);
    if (magic == "FORM" && (type == "AIFF" || type == "AIFC"))
        return ReadMediaChunk(file, kAiff);
    if (magic == "caff")
        return ReadMediaChunk(file, kCaf);
    return {};
}

std::string EndsBeforeStated(std::uint64_t fileEnd, std::uint64_t statedEnd,
                             const std::string& whose)
{
    return "it ends at byte " + std::to_string(fileEnd) + ", short of byte " +
           std::to_string(statedEnd) + ", where " + whose + " places its end";
}

namespace {

constexpr std::uint64_t kId3v1Bytes = 128;
constexpr std::uint64_t kApeFooterBytes = 32;
constexpr std::uint64_t kId3v2HeaderBytes = 10; // and as many for its footer
constexpr int kMostTags = 8;

// An ID3v2 size: 7 bits of each byte.
std::uint64_t SyncSafe(std::span<const std::uint8_t> bytes)
{
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes)
        value = value << 7 | (byte & 0x7F);
    return value;
}

// Where the tag that ends at `end` begins, or nothing where none does; each is checked at both of
// its ends where its form has two.
std::optional<std::uint64_t> TagBefore(ChunkFile& file, std::uint64_t end)
{
    using Text = std::string_view;
    const auto at = [&](std::uint64_t from, Text expected) {
        const auto bytes = from <= end ? file.Bytes<11>(from) : std::nullopt;
        return bytes && ChunkFile::Text(*bytes).starts_with(expected);
    };
    if (end >= kId3v1Bytes && at(end - kId3v1Bytes, "TAG"))
        return end - kId3v1Bytes;
    if (const auto footer = end >= 15 ? file.Bytes<15>(end - 15) : std::nullopt;
        footer && ChunkFile::Text(*footer).substr(6) == "LYRICS200") {
        const Text digits = ChunkFile::Text(*footer).substr(0, 6);
        if (std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
            const std::uint64_t size = std::stoull(std::string(digits));
            if (size + 15 <= end && at(end - 15 - size, "LYRICSBEGIN"))
                return end - 15 - size;
        }
    }
    if (const auto footer =
            end >= kApeFooterBytes ? file.Bytes<32>(end - kApeFooterBytes) : std::nullopt;
        footer && ChunkFile::Text(*footer).starts_with("APETAGEX")) {
        // The size counts the footer and the items, and a header too where the flags have one.
        const std::uint64_t size =
            ChunkFile::Number(std::span(*footer).subspan(12, 4), Order::LittleEndian);
        const bool header =
            ChunkFile::Number(std::span(*footer).subspan(20, 4), Order::LittleEndian) >> 31;
        const std::uint64_t whole = size + (header ? kApeFooterBytes : 0);
        if (size >= kApeFooterBytes && whole <= end && (!header || at(end - whole, "APETAGEX")))
            return end - whole;
    }
    if (const auto footer =
            end >= kId3v2HeaderBytes ? file.Bytes<10>(end - kId3v2HeaderBytes) : std::nullopt;
        footer && ChunkFile::Text(*footer).starts_with("3DI")) {
        const std::uint64_t whole =
            SyncSafe(std::span(*footer).subspan(6, 4)) + 2 * kId3v2HeaderBytes;
        if (whole <= end && at(end - whole, "ID3"))
            return end - whole;
    }
    return std::nullopt;
}

} // namespace

std::uint64_t TrailingTagsFrom(const std::string& path)
{
    ChunkFile file(path);
    std::uint64_t from = file.Length();
    for (int i = 0; i < kMostTags; ++i) {
        const std::optional<std::uint64_t> tag = TagBefore(file, from);
        if (!tag)
            break;
        from = *tag;
    }
    return from;
}

namespace {

constexpr std::uint64_t kTagHeaderBytes = 11;    // its type, a 24-bit size, stamps and an id
constexpr std::uint8_t kTagTypes[] = {8, 9, 18}; // sound, pictures and a script

// Whether a whole tag ends at `at`, whose size, header included, the 4 bytes before it hold, as
// they follow each tag.
bool TagEndsAt(ChunkFile& file, std::uint64_t at, std::uint64_t whole)
{
    const auto header =
        whole >= kTagHeaderBytes && whole + 4 <= at ? file.Bytes<4>(at - 4 - whole) : std::nullopt;
    return header && ((*header)[0] & 0x1F) <= 18 &&
           ChunkFile::Number(std::span(*header).subspan(1, 3), Order::BigEndian) ==
               whole - kTagHeaderBytes;
}

bool TagEndsAt(ChunkFile& file, std::uint64_t at)
{
    const auto size = at >= 4 ? file.Bytes<4>(at - 4) : std::nullopt;
    return size && TagEndsAt(file, at, ChunkFile::Number(*size, Order::BigEndian));
}

} // namespace

std::string FlvEndsWithinTag(const std::string& path, std::uint64_t end)
{
    // The size after the last tag tells whether it is whole, so fill after it is trailing data
    // however long; this far back is looked at for the tag.
    constexpr std::uint64_t kLookedBack = 64 * 1024;
    ChunkFile file(path);
    const std::uint64_t lookedFrom = end - std::min(end, kLookedBack);
    const std::optional<FillRun> padding = FillRunBefore(file.File(), end, lookedFrom);
    const std::uint64_t last = padding && padding->from > lookedFrom ? padding->from : end;
    if (TagEndsAt(file, last))
        return "";
    // Bytes after the last whole tag that begin none, as text that a tool appended, are trailing
    // data; a tag that begins there is what a cut left of it.
    std::vector<std::uint8_t> tail(std::size_t(last - lookedFrom));
    const std::span<const std::uint8_t> read = file.Read(lookedFrom, tail);
    for (std::size_t at = read.size(); at >= 4; --at) {
        const std::uint64_t whole = ChunkFile::Number(read.subspan(at - 4, 4), Order::BigEndian);
        if (!TagEndsAt(file, lookedFrom + at, whole))
            continue;
        if (at < read.size() &&
            std::ranges::find(kTagTypes, read[at] & 0x1F) == std::end(kTagTypes))
            return "";
        break;
    }
    return "it ends at byte " + std::to_string(end) + ", within a tag";
}

} // namespace zelto::host
