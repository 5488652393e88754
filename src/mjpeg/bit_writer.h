// Gathers the bits of a scan. They go to a small stage without any test or branch; byte stuffing
// and the check for space happen in bulk, when the stage is drained into the output.
#pragma once

#include <cstdint>
#include <cstring>

#include "mjpeg/huffman.h"
#include "mjpeg/output.h"

namespace zelto::mjpeg {

enum class Stuffing {
    On, // a zero follows every 0xFF
    Off,
};

// The writer's position, by value so that a block coder can keep it in registers.
struct BitCursor {
    void Put(Code code)
    {
        bits = bits << code.length | code.bits;
        pending += code.length;
        const uint64_t bytes = __builtin_bswap64(bits << (-pending & 63));
        std::memcpy(next, &bytes, sizeof bytes);
        next += pending / 8;
        pending %= 8;
    }

    uint8_t* next;
    uint64_t bits = 0;
    uint64_t pending = 0; // how many of the lowest bits belong to the byte at `next`
};

class MJPG_BitWriter {
public:
    explicit MJPG_BitWriter(Output& output) : m_output(output) {}
    MJPG_BitWriter(const MJPG_BitWriter&) = delete;

    // There is room for one block between the two.
    BitCursor BeginBlock() const { return m_cursor; }

    void EndBlock(const BitCursor& cursor, Stuffing stuffing)
    {
        m_cursor = cursor;
        if (m_cursor.next >= m_stage + kDrainAt)
            Drain(stuffing);
    }

    // Fills the last byte with ones.
    void Finish(Stuffing stuffing);

private:
    static constexpr size_t kDrainAt = 2048;
    // 64 codes of less than four bytes each, and the overhang of the last store.
    static constexpr size_t kRoomForBlock = 64 * 4 + 8;

    void Drain(Stuffing stuffing);

    Output& m_output;
    uint8_t m_stage[kDrainAt + kRoomForBlock];
    BitCursor m_cursor{m_stage};
};

} // namespace zelto::mjpeg
