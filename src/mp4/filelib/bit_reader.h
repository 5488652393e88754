// Reads bits from memory, the most significant first, and the Exp-Golomb codes of ITU-T H.264.
// What lies beyond the end reads as zero and fails the reader for good.
#pragma once

#include "mp4/filelib/types.h"

namespace zelto::filelib {

enum class EmulationBytes { Keep, Drop };

class ZM4F_BitReader {
public:
    explicit ZM4F_BitReader(ByteSpan bytes, EmulationBytes emulation = EmulationBytes::Keep)
        : m_bytes(bytes), m_emulation(emulation)
    {
    }

    bool Failed() const { return m_failed; }
    Status Result() const { return m_failed ? Status::OutOfData : Status::Ok; }

    bool Flag();
    // Up to 32 bits.
    uint32_t Bits(int count);
    void Skip(int count);
    uint32_t Ue();
    int32_t Se();

private:
    uint8_t NextByte();

    ByteSpan m_bytes;
    EmulationBytes m_emulation;
    uint8_t m_current = 0;
    int m_bitsLeft = 0;
    size_t m_zeroRun = 0;
    bool m_failed = false;
};

} // namespace zelto::filelib
