// A black and white picture in the layout of GDI's one-bit bitmaps: the top row first, rows of
// whole 16-bit words, the leftmost pixel in a byte's highest bit, and a set bit for white.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zelto {

class MonoBitmap {
public:
    // All black.
    MonoBitmap(int width, int height)
        : m_width(width), m_height(height), m_stride((width + size_t{15}) / 16 * 2),
          m_bits(m_stride * height)
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::span<std::uint8_t> Bits() { return m_bits; }

    bool IsWhite(int x, int y) const { return m_bits[ByteOf(x, y)] & BitOf(x); }
    void SetWhite(int x, int y, bool white)
    {
        std::uint8_t& byte = m_bits[ByteOf(x, y)];
        byte = white ? byte | BitOf(x) : byte & ~BitOf(x);
    }
    void FillWhite() { std::ranges::fill(m_bits, 0xFF); }

private:
    size_t ByteOf(int x, int y) const { return y * m_stride + x / 8; }
    static int BitOf(int x) { return 0x80 >> x % 8; }

    int m_width;
    int m_height;
    size_t m_stride;
    std::vector<std::uint8_t> m_bits;
};

} // namespace zelto
