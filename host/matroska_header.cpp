#include "host/matroska_header.h"

#include "host/sized_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <span>

namespace zelto::host {
namespace {

// Element ids with their length marker, as the file stores them (RFC 8794, RFC 9559).
constexpr std::uint64_t kEbmlHeader = 0x1A45'DFA3;
constexpr std::uint64_t kSegment = 0x1853'8067;
constexpr std::uint64_t kCluster = 0x1F43'B675;
constexpr int kLongestNumber = 8;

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

    // False where the file ends within the element's id or size, or holds no valid number there.
    bool Read(std::uint64_t at, Element& element)
    {
        std::array<std::uint8_t, 2 * kLongestNumber> bytes{};
        const std::uint64_t left = m_file.length > at ? m_file.length - at : 0;
        const auto wanted =
            static_cast<std::streamsize>(std::min<std::uint64_t>(left, bytes.size()));
        m_file.in.clear();
        if (!m_file.in.seekg(static_cast<std::streamoff>(at)) ||
            !m_file.in.read(reinterpret_cast<char*>(bytes.data()), wanted))
            return false;
        const std::span<const std::uint8_t> read(bytes.data(), std::size_t(wanted));
        int idLength = 0, sizeLength = 0;
        std::uint64_t size = 0;
        if (!Number(read, idLength, element.id, true) ||
            !Number(read.subspan(std::size_t(idLength)), sizeLength, size, false))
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
    // The header and the segment's children follow each other; the segment is stepped into. One
    // that states no size ends before its media until a cluster shows.
    bool beforeMedia = false;
    for (std::uint64_t at = 0, end = file.Length(); at < end;) {
        if (!file.Read(at, element))
            return kWithin;
        if (element.size && *element.size > file.Length() - std::min(element.body, file.Length()))
            return kWithin;
        if (element.id == kSegment) {
            beforeMedia = !element.size;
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

} // namespace zelto::host
