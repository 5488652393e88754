// The bytes and times that the muxer's parts hand to each other.
#pragma once

#include "baseclasses/media_type.h"
#include "mp4/filelib/filelib.h"

#include <optional>

namespace zelto {

using filelib::ByteSpan;
using filelib::ByteVector;
using filelib::ZM4F_Sample;
using filelib::ZM4F_TrackDesc;

constexpr uint32_t kMovieTimescale = 90'000;

/// What a track writer uses of a media sample.
struct TrackInput {
    ByteSpan data;
    std::optional<REFERENCE_TIME> start;
    bool sync = true;
};

/// (value * to + bias) / from, towards zero. A product of absurd size wraps around.
constexpr int64_t Rescale(int64_t value, int64_t from, int64_t to, int64_t bias = 0)
{
    return static_cast<int64_t>(static_cast<uint64_t>(value) * to + bias) / from;
}

/// A time as the nearest tick of a timescale.
constexpr int64_t NearestTick(REFERENCE_TIME time, uint32_t timescale)
{
    return Rescale(time, kUnitsPerSecond, timescale, kUnitsPerSecond / 2);
}

constexpr GUID FourccSubtype(const char (&code)[5])
{
    return FourccSubtype(MAKEFOURCC(code[0], code[1], code[2], code[3]));
}

constexpr uint32_t BigEndian(ByteSpan bytes)
{
    uint32_t value = 0;
    for (const uint8_t byte : bytes)
        value = value << 8 | byte;
    return value;
}

/// Takes a unit that follows its big-endian length off the front; none if it is cut short.
constexpr std::optional<ByteSpan> TakeSized(ByteSpan& bytes, size_t lengthSize)
{
    if (bytes.size() < lengthSize)
        return std::nullopt;
    const size_t length = BigEndian(bytes.first(lengthSize));
    if (bytes.size() - lengthSize < length)
        return std::nullopt;
    const ByteSpan unit = bytes.subspan(lengthSize, length);
    bytes = bytes.subspan(lengthSize + length);
    return unit;
}

/// Appends a unit behind its big-endian length.
inline void AppendSized(ByteVector& bytes, ByteSpan unit, size_t lengthSize)
{
    while (lengthSize-- > 0)
        bytes.push_back(static_cast<uint8_t>(unit.size() >> 8 * lengthSize));
    bytes.insert(bytes.end(), unit.begin(), unit.end());
}

/// Keeps the first failure of steps that all have to run.
inline void KeepFirstFailure(HRESULT& result, HRESULT next)
{
    if (SUCCEEDED(result) && FAILED(next))
        result = next;
}

} // namespace zelto
