#include "host/movie_header.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>

namespace zelto::host {
namespace {

constexpr std::uint64_t kBoxHeaderSize = 8;       // a 32-bit size and a type
constexpr std::uint64_t kLargeBoxHeaderSize = 16; // and then a 64-bit size
constexpr std::uint32_t kLargeSize = 1;
constexpr std::uint32_t kToTheEnd = 0;
// What a movie starts with (ISO/IEC 14496-12, and QuickTime files, which may lack a file type).
constexpr std::string_view kFirstBoxes[] = {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"};

std::uint64_t BigEndian(std::span<const char> bytes)
{
    std::uint64_t value = 0;
    for (const char byte : bytes)
        value = value << 8 | static_cast<std::uint8_t>(byte);
    return value;
}

bool IsBoxType(std::string_view type)
{
    return std::ranges::all_of(type, [](char c) { return c >= ' ' && c <= '~'; });
}

} // namespace

bool EndsWithinABox(const std::string& path)
{
    const std::filesystem::path file = ToPath(FromUtf8(path));
    std::error_code error;
    const std::uintmax_t length = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in)
        return false;
    for (std::uint64_t at = 0; at < length;) {
        const std::uint64_t left = length - at;
        if (left < kBoxHeaderSize)
            return at != 0;
        std::array<char, kLargeBoxHeaderSize> header{};
        const auto wanted = static_cast<std::streamsize>(std::min(left, kLargeBoxHeaderSize));
        if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(header.data(), wanted))
            return false;
        const std::string_view type(header.data() + 4, 4);
        if (at == 0 ? std::ranges::find(kFirstBoxes, type) == std::end(kFirstBoxes)
                    : !IsBoxType(type))
            return false;
        const std::uint64_t shortSize = BigEndian(std::span(header).first(4));
        if (shortSize == kToTheEnd)
            return false;
        const bool large = shortSize == kLargeSize;
        if (large && left < kLargeBoxHeaderSize)
            return true;
        const std::uint64_t size = large ? BigEndian(std::span(header).subspan(8)) : shortSize;
        if (size < (large ? kLargeBoxHeaderSize : kBoxHeaderSize))
            return false;
        if (size > left)
            return true;
        at += size;
    }
    return false;
}

} // namespace zelto::host
