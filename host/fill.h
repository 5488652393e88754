// What a file holds where its writing stopped, when it was made at its full size ahead of its
// media, as recorders and copies allocate it, and never wholly written: bytes of one fill value to
// its end, zeros or 0xFF, as erased flash reads. Every format is judged by it in the same way: a
// run of fill that ends the file and takes media of a stream cuts the file short there. After a
// length that the file states and that is all read, fill is trailing data, however long; where
// nothing states where the media end, fill after the last whole piece of them is padding only as
// long as a copy pads a file to its sector, and a longer run was written over them.
#pragma once

#include "host/sized_file.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zelto::host {

/// The last bytes of a sample or chunk that tell whether the writing stopped within it: no codec's
/// samples end in as many bytes of one fill value.
constexpr std::uint64_t kFillRead = 64;

/// The most padding that a copy leaves after a whole file, to the end of its sector.
constexpr std::uint64_t kLongestPadding = 512;

/// A run of fill that ends the file: where it begins, and its value.
struct FillRun {
    std::uint64_t from = 0;
    std::uint8_t value = 0;

    /// "zeros" or "0xFF bytes".
    std::string Said() const;
    /// Whether the run, which ends the file, is no longer than padding after a whole one.
    bool IsPadding(const SizedFile& file) const { return file.length - from <= kLongestPadding; }
};

/// The fill value that all `count` bytes from `at` hold; nothing where they hold another, or the
/// file does not hold them all.
std::optional<std::uint8_t> FillOf(SizedFile& file, std::uint64_t at, std::uint64_t count);

/// Whether the file holds nothing but that run's value from the run's end to its own end.
bool RunsToTheEnd(SizedFile& file, const FillRun& run, std::uint64_t end);

/// The run of fill that the file holds alone from `from` to its end; nothing where it holds
/// another byte there, or none. It reads the run alone, up to the first byte of another value.
std::optional<FillRun> FillToTheEnd(SizedFile& file, std::uint64_t from);

/// Where the run of fill that ends at byte `end` begins, looking back no further than
/// `notBefore`; nothing where the byte before `end` is no fill. It reads the run alone, back from
/// its end.
std::optional<FillRun> FillRunBefore(SizedFile& file, std::uint64_t end, std::uint64_t notBefore);

/// The fill that the piece of `size` bytes at `at` ends in: in its last kFillRead bytes, or all of
/// it where it is smaller; nothing where it ends in data.
std::optional<std::uint8_t> EndsInFill(SizedFile& file, std::uint64_t at, std::uint64_t size);

} // namespace zelto::host
