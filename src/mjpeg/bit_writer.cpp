/*
 * Empties the writer's stage into the output, with a zero after each 0xFF if stuffing is on, and
 * pads the last byte of a scan.
 */
#include "mjpeg/bit_writer.h"

namespace zelto::mjpeg {

void MJPG_BitWriter::Finish(Stuffing stuffing)
{
    // With 3 bits pending, the unsigned -3 % 8 gives 5, so five ones follow. With none pending,
    // the code has length 0 and adds nothing.
    const auto missing = static_cast<uint32_t>(-m_cursor.pending % 8);
    m_cursor.Put({(1u << missing) - 1, missing});
    Drain(stuffing);
}

void MJPG_BitWriter::Drain(Stuffing stuffing)
{
    std::span<const uint8_t> rest(m_stage, m_cursor.next);
    while (stuffing == Stuffing::On) {
        const auto* found =
            static_cast<const uint8_t*>(std::memchr(rest.data(), 0xFF, rest.size()));
        if (!found)
            break;
        m_output.Put({rest.data(), found + 1});
        m_output.Put8(0);
        rest = rest.subspan(found + 1 - rest.data());
    }
    m_output.Put(rest);
    // The next Put writes the pending bits again.
    m_cursor.next = m_stage;
}

} // namespace zelto::mjpeg
