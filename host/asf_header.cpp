#include "host/asf_header.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <optional>

namespace zelto::host {
namespace {

using Guid = std::array<std::uint8_t, 16>;

// As the file stores them: the first three fields little-endian.
constexpr Guid kHeaderObject{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFileProperties{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                               0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kDataObject{0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint64_t kObjectHeaderSize = 24; // a GUID and a 64-bit size
constexpr std::uint64_t kHeaderObjectSize = kObjectHeaderSize + 6;
constexpr std::uint32_t kBroadcastFlag = 0x1;
constexpr std::uint64_t kUnitsPerMillisecond = 10'000;

// Little-endian numbers at their offsets in the file properties, after the object's header.
struct FileProperties {
    static constexpr std::size_t kSize = 80;
    std::array<std::uint8_t, kSize> bytes;

    std::uint64_t At(std::size_t offset, int size = 8) const
    {
        std::uint64_t value = 0;
        while (size-- > 0)
            value = value << 8 | bytes[offset + size];
        return value;
    }
    std::uint64_t FileSize() const { return At(16); }
    std::uint64_t DataPackets() const { return At(32); }
    std::uint64_t PlayDuration() const { return At(40); } // in 100 ns, with the preroll
    std::uint64_t Preroll() const { return At(56); }      // in milliseconds
    bool IsBroadcast() const { return At(64, 4) & kBroadcastFlag; }
};

// False where no whole object header is left; the size may be any.
bool ReadObjectHeader(std::ifstream& file, Guid& id, std::uint64_t& size)
{
    std::array<std::uint8_t, kObjectHeaderSize> bytes;
    if (!file.read(reinterpret_cast<char*>(bytes.data()), bytes.size()))
        return false;
    std::copy_n(bytes.begin(), id.size(), id.begin());
    size = 0;
    for (std::size_t i = bytes.size(); i-- > id.size();)
        size = size << 8 | bytes[i];
    return true;
}

// Whether the data object, at `data`, ends before the `size` that the file properties state, and
// the file, which holds that much, holds no object there: the indexes come after the data.
bool LostAfterData(std::ifstream& file, std::uint64_t data, std::uint64_t size)
{
    constexpr std::uint64_t kDataHeaderSize = 50; // and a file id, a packet count and two bytes
    Guid id;
    std::uint64_t dataSize = 0;
    file.clear();
    if (!file.seekg(std::streamoff(data)) || !ReadObjectHeader(file, id, dataSize) ||
        id != kDataObject || dataSize < kDataHeaderSize || dataSize >= size - std::min(data, size))
        return false;
    const std::uint64_t end = data + dataSize;
    std::uint64_t objectSize = 0;
    file.clear();
    if (!file.seekg(0, std::ios::end) || std::uint64_t(file.tellg()) < size ||
        !file.seekg(std::streamoff(end)) || !ReadObjectHeader(file, id, objectSize))
        return false;
    return objectSize < kObjectHeaderSize || objectSize > size - end;
}

} // namespace

AsfStatement ReadAsfStatement(const std::string& path)
{
    std::ifstream file(ToPath(FromUtf8(path)), std::ios::binary);
    Guid id;
    std::uint64_t headerSize = 0;
    if (!ReadObjectHeader(file, id, headerSize) || id != kHeaderObject)
        return {};
    // A header holds the file properties at least. Readers go by its objects, which end where the
    // data object starts, and some writers leave the header's size wrong: where it could not hold
    // them, the data object tells the header's end instead, and one that runs past the end of the
    // file tells that the header is larger still.
    const bool sized = headerSize >= kHeaderObjectSize + kObjectHeaderSize + FileProperties::kSize;
    const std::uint64_t end = sized ? headerSize : std::numeric_limits<std::uint64_t>::max();
    std::optional<FileProperties> properties;
    std::uint64_t at = kHeaderObjectSize;
    for (std::uint64_t size = 0; at < end; at += size) {
        if (!file.seekg(std::streamoff(at)) || !ReadObjectHeader(file, id, size)) {
            at += kObjectHeaderSize;
            break;
        }
        if (size < kObjectHeaderSize || (id == kDataObject && !sized))
            break;
        if (size > end - at) {
            at = end;
            break;
        }
        FileProperties read;
        if (id == kFileProperties && size >= kObjectHeaderSize + FileProperties::kSize &&
            !properties &&
            file.read(reinterpret_cast<char*>(read.bytes.data()), FileProperties::kSize))
            properties = read;
    }
    const std::uint64_t headerBytes = sized ? headerSize : std::min(at, end - 1);
    if (!properties || properties->IsBroadcast())
        return {.headerBytes = headerBytes};
    // Forged numbers can neither overflow nor make the length negative.
    constexpr std::uint64_t kLongest = std::numeric_limits<REFERENCE_TIME>::max() / 2;
    const std::uint64_t played = properties->PlayDuration();
    const std::uint64_t preroll =
        std::min(properties->Preroll(), played / kUnitsPerMillisecond) * kUnitsPerMillisecond;
    return {.length = static_cast<REFERENCE_TIME>(std::min(played - preroll, kLongest)),
            .bytes = properties->FileSize(),
            .headerBytes = headerBytes,
            .unfinished = properties->FileSize() < headerBytes && properties->DataPackets() == 0,
            .tailLost = LostAfterData(file, headerBytes, properties->FileSize())};
}

} // namespace zelto::host
