/*
 * Tells whether stretches of a file hold one repeated fill byte, and where such a run begins.
 * Forward checks take the first byte as the candidate value and compare the rest with it; the
 * backward search takes the last byte and looks for the nearest one that differs. Both read
 * through one bounds-checked helper, in chunks, and move the file's shared stream position.
 */
#include "host/fill.h"

#include <algorithm>
#include <array>

namespace zelto::host {
namespace {

constexpr std::uint64_t kChunk = 64 * 1024;
constexpr std::uint8_t kZero = 0x00;
constexpr std::uint8_t kErased = 0xFF;

bool IsFillValue(std::uint8_t byte)
{
    return byte == kZero || byte == kErased;
}

bool ReadAt(SizedFile& file, std::uint64_t at, char* bytes, std::uint64_t count)
{
    // An earlier failed read leaves its error flags set, and the seek would then fail too.
    file.in.clear();
    // The order matters: length - at would wrap if at lay past the end.
    return at <= file.length && count <= file.length - at &&
           file.in.seekg(static_cast<std::streamoff>(at)) &&
           file.in.read(bytes, static_cast<std::streamsize>(count));
}

// An empty range holds, so a run that stops exactly at the file's end passes RunsToTheEnd. A
// failed read counts as a mismatch.
bool HoldsOnly(SizedFile& file, std::uint64_t at, std::uint64_t count, std::uint8_t value)
{
    std::array<char, kChunk> bytes{};
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t wanted = std::min(count - done, kChunk);
        if (!ReadAt(file, at + done, bytes.data(), wanted) ||
            !std::all_of(bytes.begin(), bytes.begin() + std::ptrdiff_t(wanted),
                         [&](char byte) { return static_cast<std::uint8_t>(byte) == value; }))
            return false;
        done += wanted;
    }
    return true;
}

} // namespace

std::string FillRun::Said() const
{
    return value == kZero ? "zeros" : "0xFF bytes";
}

std::optional<std::uint8_t> FillOf(SizedFile& file, std::uint64_t at, std::uint64_t count)
{
    char first = 0;
    if (count == 0 || !ReadAt(file, at, &first, 1))
        return {};
    const auto value = static_cast<std::uint8_t>(first);
    if (!IsFillValue(value) || !HoldsOnly(file, at, count, value))
        return {};
    return value;
}

bool RunsToTheEnd(SizedFile& file, const FillRun& run, std::uint64_t end)
{
    return end <= file.length && HoldsOnly(file, end, file.length - end, run.value);
}

std::optional<FillRun> FillToTheEnd(SizedFile& file, std::uint64_t from)
{
    const std::optional<std::uint8_t> value =
        from < file.length ? FillOf(file, from, file.length - from) : std::nullopt;
    if (!value)
        return {};
    return FillRun{from, *value};
}

std::optional<FillRun> FillRunBefore(SizedFile& file, std::uint64_t end, std::uint64_t notBefore)
{
    std::array<char, kChunk> bytes{};
    if (end == 0 || notBefore >= end || !ReadAt(file, end - 1, bytes.data(), 1) ||
        !IsFillValue(static_cast<std::uint8_t>(bytes[0])))
        return {};
    const auto value = static_cast<std::uint8_t>(bytes[0]);
    for (std::uint64_t to = end; to > notBefore;) {
        // The inner min keeps the subtraction from wrapping below zero. With end 100000 and
        // notBefore 0, the chunks start at 34464, then 0.
        const std::uint64_t from = std::max(notBefore, to - std::min(to, kChunk));
        if (!ReadAt(file, from, bytes.data(), to - from))
            return {};
        const auto begin = std::make_reverse_iterator(bytes.begin());
        const auto other = std::find_if(
            std::make_reverse_iterator(bytes.begin() + std::ptrdiff_t(to - from)), begin,
            [&](char byte) { return static_cast<std::uint8_t>(byte) != value; });
        // The base of a reverse iterator is one past its byte, so it is the run's first: for 05 00
        // 00 read from 10, the run begins at 11.
        if (other != begin)
            return FillRun{from + std::uint64_t(other.base() - bytes.begin()), value};
        to = from;
    }
    // The run may reach further back than this.
    return FillRun{notBefore, value};
}

std::optional<std::uint8_t> EndsInFill(SizedFile& file, std::uint64_t at, std::uint64_t size)
{
    const std::uint64_t count = std::min(size, kFillRead);
    if (size == 0 || at > file.length || size > file.length - at)
        return {};
    // For 100 bytes at 1000, this reads 1036 to 1099.
    return FillOf(file, at + size - count, count);
}

} // namespace zelto::host
