// Working memory for pixels, which grows and never shrinks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace zelto::simd {

class Buffer {
public:
    // What it held may be lost. False when memory runs out.
    [[nodiscard]] bool Reserve(uint64_t size)
    {
        if (size > m_size) {
            m_data.reset();
            if (size <= PTRDIFF_MAX)
                m_data.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
            m_size = m_data ? size : 0;
        }
        return size <= m_size;
    }

    uint8_t* Data() const { return m_data.get(); }

private:
    std::unique_ptr<uint8_t[]> m_data;
    uint64_t m_size = 0;
};

} // namespace zelto::simd
