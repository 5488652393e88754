#include "host/matroska_header.h"

#include "host/fill.h"
#include "host/sized_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::host {
namespace {

// Element ids with their length marker, as the file stores them (RFC 8794, RFC 9559).
constexpr std::uint64_t kEbmlHeader = 0x1A45'DFA3;
constexpr std::uint64_t kSegment = 0x1853'8067;
constexpr std::uint64_t kCluster = 0x1F43'B675;
constexpr std::uint64_t kSeekHead = 0x114D'9B74;
constexpr std::uint64_t kSeek = 0x4DBB;
constexpr std::uint64_t kSeekId = 0x53AB;
constexpr std::uint64_t kSeekPosition = 0x53AC;
constexpr int kLongestNumber = 8;
// More than any writer's seek entries take, which come first and name a few elements each.
constexpr std::uint64_t kLargestSeekHead = 64 * 1024;

struct Element {
    std::uint64_t id = 0;
    std::uint64_t body = 0;                // where its content starts
    std::optional<std::uint64_t> size = 0; // none where the writer left it unknown
};

class ElementReader {
public:
    explicit ElementReader(const std::string& path) : m_file(path) {}

    bool IsOpen() const { return m_file.in.is_open(); }
    std::uint64_t Length() const { return m_file.length; }
    SizedFile& File() { return m_file; }

    // False where the file ends within the element's id or size, or holds no valid number there.
    bool Read(std::uint64_t at, Element& element)
    {
        std::array<std::uint8_t, 2 * kLongestNumber> bytes{};
        const std::span<const std::uint8_t> read = Bytes(at, bytes);
        return !read.empty() && Parse(read, at, element);
    }

    // The bytes from `at` on, as many as the file holds of the buffer's; empty where it cannot
    // give them.
    std::span<const std::uint8_t> Bytes(std::uint64_t at, std::span<std::uint8_t> buffer)
    {
        const std::uint64_t left = m_file.length > at ? m_file.length - at : 0;
        const auto wanted =
            static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size()));
        m_file.in.clear();
        if (!m_file.in.seekg(static_cast<std::streamoff>(at)) ||
            !m_file.in.read(reinterpret_cast<char*>(buffer.data()), wanted))
            return {};
        return buffer.first(std::size_t(wanted));
    }

    // An element's id and size from the first bytes of `bytes`, which the file holds at `at`.
    static bool Parse(std::span<const std::uint8_t> bytes, std::uint64_t at, Element& element)
    {
        int idLength = 0, sizeLength = 0;
        std::uint64_t size = 0;
        if (!Number(bytes, idLength, element.id, true) ||
            !Number(bytes.subspan(std::size_t(idLength)), sizeLength, size, false))
            return false;
        element.body = at + std::uint64_t(idLength + sizeLength);
        // A size of all ones, whatever its length, is unknown.
        const bool unknown = size == (std::uint64_t{1} << (7 * sizeLength)) - 1;
        element.size = unknown ? std::nullopt : std::optional(size);
        return true;
    }

private:
    // A variable-length number: its length is told by the first byte's leading zeros, and an id
    // keeps the marker bit that a size drops.
    static bool Number(std::span<const std::uint8_t> bytes, int& length, std::uint64_t& value,
                       bool keepMarker)
    {
        if (bytes.empty() || bytes[0] == 0)
            return false;
        length = std::countl_zero(bytes[0]) + 1;
        if (std::size_t(length) > bytes.size())
            return false;
        value = keepMarker ? bytes[0] : bytes[0] & (0xFFu >> length);
        for (int i = 1; i < length; ++i)
            value = value << 8 | bytes[std::size_t(i)];
        return true;
    }

    SizedFile m_file;
};

} // namespace

std::string MatroskaEndsEarly(const std::string& path)
{
    constexpr const char* kWithin = "its header ends within an element";
    ElementReader file(path);
    Element element;
    if (!file.IsOpen() || !file.Read(0, element) || element.id != kEbmlHeader)
        return "";
    // The header and the segment's children follow each other; the segment is stepped into, and
    // ends before its media until a cluster shows.
    bool beforeMedia = false;
    for (std::uint64_t at = 0, end = file.Length(); at < end;) {
        if (!file.Read(at, element))
            return kWithin;
        if (element.size && *element.size > file.Length() - std::min(element.body, file.Length()))
            return kWithin;
        if (element.id == kSegment) {
            beforeMedia = true;
            end = element.size ? element.body + *element.size : end;
            at = element.body;
            continue;
        }
        if (element.id == kCluster)
            beforeMedia = false;
        // A cluster of unknown size, as a live writer leaves it, tells nothing of where it ends.
        if (!element.size)
            return "";
        at = element.body + *element.size;
    }
    return beforeMedia ? "its header ends before its media" : "";
}

namespace {

// Where the seek entries place each element that they name, from the start of the segment's
// content; empty where they cannot be read.
std::vector<std::pair<std::uint64_t, std::uint64_t>> SeekEntries(std::span<const std::uint8_t> head)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
    const auto children = [](std::span<const std::uint8_t> bytes, const auto& visit) {
        Element element;
        for (std::uint64_t at = 0; at < bytes.size();) {
            if (!ElementReader::Parse(bytes.subspan(std::size_t(at)), at, element) ||
                !element.size || *element.size > bytes.size() - element.body)
                return;
            visit(element.id, bytes.subspan(std::size_t(element.body), std::size_t(*element.size)));
            at = element.body + *element.size;
        }
    };
    const auto number = [](std::span<const std::uint8_t> bytes) {
        std::uint64_t value = 0;
        for (const std::uint8_t byte : bytes.first(std::min<std::size_t>(bytes.size(), 8)))
            value = value << 8 | byte;
        return value;
    };
    children(head, [&](std::uint64_t id, std::span<const std::uint8_t> seek) {
        std::optional<std::uint64_t> named, position;
        if (id != kSeek)
            return;
        children(seek, [&](std::uint64_t field, std::span<const std::uint8_t> value) {
            if (field == kSeekId && !value.empty() && value.size() <= kLongestNumber)
                named = number(value);
            // All ones is a writer's place for a position that it never came back to give.
            else if (field == kSeekPosition &&
                     !std::ranges::all_of(value, [](std::uint8_t byte) { return byte == 0xFF; }))
                position = number(value);
        });
        if (named && position)
            entries.emplace_back(*named, *position);
    });
    return entries;
}

// The elements that seek entries point to, as a message names them (IETF RFC 9559).
constexpr std::pair<std::uint64_t, std::string_view> kElementNames[] = {
    {kCluster, "cluster"},
    {kSeekHead, "seek entries"},
    {0x1C53'BB6B, "cues"},
    {0x1254'C367, "tags"},
    {0x1043'A770, "chapters"},
    {0x1941'A469, "attachments"},
    {0x1549'A966, "segment information"},
    {0x1654'AE6B, "tracks"},
};

std::string NameOf(std::uint64_t id)
{
    const auto named =
        std::ranges::find(kElementNames, id, &std::pair<std::uint64_t, std::string_view>::first);
    return std::string(named != std::end(kElementNames) ? named->second : "element");
}

} // namespace

std::string MatroskaIndexLost(const std::string& path, std::optional<std::uint64_t> lastCluster)
{
    ElementReader file(path);
    Element element;
    if (!file.IsOpen() || !file.Read(0, element) || element.id != kEbmlHeader || !element.size)
        return "";
    Element segment;
    if (!file.Read(element.body + *element.size, segment) || segment.id != kSegment)
        return "";
    // The seek entries come before the media, among the segment's first children.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> entries;
    std::optional<std::uint64_t> firstCluster;
    for (std::uint64_t at = segment.body; at < file.Length() && file.Read(at, element);) {
        if (element.id == kCluster || !element.size) {
            firstCluster = at;
            break;
        }
        if (element.id == kSeekHead && entries.empty() && *element.size <= kLargestSeekHead) {
            std::vector<std::uint8_t> head(std::size_t(*element.size));
            const std::span<const std::uint8_t> read = file.Bytes(element.body, head);
            entries = SeekEntries(read.size() == head.size() ? read : decltype(read){});
        }
        at = element.body + *element.size;
    }
    // Where the media lie, an element that is not there tells of the file's last part, as a cut or
    // a tail written over takes it; one that is missing before them would tell of damage.
    const std::uint64_t media = firstCluster.value_or(0);
    const auto lost = [&](std::uint64_t at, std::uint64_t id) {
        return at >= media && !(file.Read(at, element) && element.id == id);
    };
    if (lastCluster && lost(*lastCluster, kCluster))
        return "it lacks the cluster that its cues place at byte " + std::to_string(*lastCluster);
    for (const auto& [id, position] : entries) {
        const std::uint64_t at = position + std::min(segment.body, UINT64_MAX - position);
        if (at >= file.Length())
            return "its header places its " + NameOf(id) + " at byte " + std::to_string(at) +
                   ", past its end";
        if (lost(at, id))
            return "it lacks the " + NameOf(id) + " that its header places at byte " +
                   std::to_string(at);
    }
    return "";
}

bool MatroskaPaddedFrom(const std::string& path, std::uint64_t unreadFrom)
{
    // The demuxer gives up on an id of 0x00 at its first byte, and on one of 0xFF, a size of all
    // ones after it, at its second.
    constexpr std::uint64_t kLongestLook = 2;
    ElementReader file(path);
    Element header, segment;
    // A segment that states its size ends before any bytes after it, which are not read.
    if (!file.IsOpen() || unreadFrom > file.Length() || !file.Read(0, header) ||
        header.id != kEbmlHeader || !header.size ||
        !file.Read(header.body + *header.size, segment) || segment.id != kSegment || segment.size)
        return false;
    // Zeros written over a live file's media from the start of one of its blocks look like
    // padding, so only as much as a copy pads is taken for it. The run begins where the demuxer
    // looked for an id; zeros written over from within a block begin before the block's end,
    // where it looks.
    const std::uint64_t lookedFrom = file.Length() - std::min(file.Length(), kLongestPadding + 1);
    const std::optional<FillRun> fill = FillRunBefore(file.File(), file.Length(), lookedFrom);
    return fill && fill->IsPadding(file.File()) && unreadFrom > fill->from &&
           unreadFrom - fill->from <= kLongestLook;
}

} // namespace zelto::host
