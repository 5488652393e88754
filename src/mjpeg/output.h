// The caller's buffer, which nothing is written beyond.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace zelto::mjpeg {

class Output {
public:
    explicit Output(std::span<uint8_t> buffer) : m_buffer(buffer) {}

    size_t Size() const { return m_size; }
    // Once something has not fitted, nothing more is written.
    bool Overflowed() const { return m_overflowed; }

    // The next bytes, to be filled later; none when they do not fit.
    std::span<uint8_t> Reserve(size_t count)
    {
        m_overflowed |= count > m_buffer.size() - m_size;
        if (m_overflowed)
            return {};
        m_size += count;
        return m_buffer.subspan(m_size - count, count);
    }

    void Put(std::span<const uint8_t> bytes)
    {
        const std::span<uint8_t> place = Reserve(bytes.size());
        std::copy_n(bytes.data(), place.size(), place.data());
    }

    void PutText(std::string_view text)
    {
        Put({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }

    void Put8(size_t value) { std::ranges::fill(Reserve(1), static_cast<uint8_t>(value)); }

    void Put16(size_t value)
    {
        Put8(value >> 8);
        Put8(value);
    }

    void Put32(size_t value)
    {
        Put16(value >> 16);
        Put16(value);
    }

private:
    std::span<uint8_t> m_buffer;
    size_t m_size = 0;
    bool m_overflowed = false;
};

} // namespace zelto::mjpeg
