// Runs a kernel along rows of pixels without touching a byte beyond their ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zelto::simd {

// One step of a kernel gives each lane this many pixels.
constexpr int kLanePixels = 16;

// A place where a vector's stores go around the caches, straight to memory, so that the processor
// does not first read the lines that they overwrite: for pictures too large to be read again from
// the caches. Its rows start at multiples of 16 bytes, and the writer calls the vector's
// FinishStreaming before it hands the picture on.
struct Streamed {
    uint8_t* at;

    friend Streamed operator+(Streamed to, ptrdiff_t bytes) { return {to.at + bytes}; }
};

// A row that holds kBits for each pixel of the picture.
template <class Byte, int kBits, bool kStreamed = false>
struct Row {
    static constexpr size_t BytesFor(size_t pixels) { return pixels * kBits / 8; }

    auto At(size_t pixel) const
    {
        Byte* const at = start + BytesFor(pixel);
        if constexpr (kStreamed)
            return Streamed{at};
        else
            return at;
    }

    Byte* start;
};

template <int kBits>
using In = Row<const uint8_t, kBits>;
template <int kBits>
using Out = Row<uint8_t, kBits>;
// The end of such a row, where a step only partly fills, is stored in the ordinary way.
template <int kBits>
using StreamedOut = Row<uint8_t, kBits, true>;

// Stands in, at the size of a whole step, for the end of a row.
template <class V, class Byte, int kBits>
class RowEnd {
public:
    template <bool kStreamed>
    RowEnd(V, Row<Byte, kBits, kStreamed> row, int first, int width)
        : m_end(row.start + row.BytesFor(first)), m_size(row.BytesFor(width - first))
    {
        if constexpr (std::is_const_v<Byte>)
            std::memcpy(m_copy, m_end, m_size);
    }

    RowEnd(const RowEnd&) = delete;

    ~RowEnd()
    {
        if constexpr (!std::is_const_v<Byte>)
            std::memcpy(m_end, m_copy, m_size);
    }

    Byte* Data() { return m_copy; }

private:
    Byte* m_end;
    size_t m_size;
    uint8_t m_copy[V::kLanes * kLanePixels * kBits / 8]{};
};

// Calls `step` with a pointer into each row until all whole pairs of pixels are done.
template <class V>
void ForEachStep(int width, auto step, auto... rows)
{
    constexpr int kStep = V::kLanes * kLanePixels;
    width &= ~1;
    int x = 0;
    for (; x <= width - kStep; x += kStep)
        step(rows.At(x)...);
    if (x < width)
        step(RowEnd(V{}, rows, x, width).Data()...);
}

} // namespace zelto::simd
