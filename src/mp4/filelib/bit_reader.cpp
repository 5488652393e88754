#include "mp4/filelib/bit_reader.h"

namespace zelto::filelib {

uint8_t ZM4F_BitReader::NextByte()
{
    constexpr uint8_t kEmulationByte = 3;
    if (m_emulation == EmulationBytes::Drop && m_zeroRun >= 2 && !m_bytes.empty() &&
        m_bytes.front() == kEmulationByte) {
        m_bytes = m_bytes.subspan(1);
        m_zeroRun = 0;
    }
    m_failed |= m_bytes.empty();
    if (m_failed)
        return 0;
    const uint8_t byte = m_bytes.front();
    m_bytes = m_bytes.subspan(1);
    m_zeroRun = byte == 0 ? m_zeroRun + 1 : 0;
    return byte;
}

bool ZM4F_BitReader::Flag()
{
    if (m_bitsLeft == 0) {
        m_current = NextByte();
        m_bitsLeft = 8;
    }
    return m_current >> --m_bitsLeft & 1;
}

uint32_t ZM4F_BitReader::Bits(int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 1 | Flag();
    return m_failed ? 0 : value;
}

void ZM4F_BitReader::Skip(int count)
{
    for (int i = 0; i < count; ++i)
        Flag();
}

uint32_t ZM4F_BitReader::Ue()
{
    int zeros = 0;
    while (!m_failed && !Flag())
        m_failed |= ++zeros > 31;
    const uint32_t suffix = Bits(zeros);
    return m_failed ? 0 : (1u << zeros) - 1 + suffix;
}

int32_t ZM4F_BitReader::Se()
{
    const uint32_t code = Ue();
    const auto half = static_cast<int32_t>(code / 2);
    return code % 2 ? half + 1 : -half;
}

} // namespace zelto::filelib
