/*
 * Cuts a byte stream into MP3 or AC-3 frames. Next reads a header at the first unread byte and
 * moves on byte by byte until one fits. While out of step it asks CheckChain for as many
 * consecutive headers as the syntax demands; once in step a single header is enough, until one
 * fails. Incomplete frames stay in the buffer for the next call.
 */
#include "mp4/audio_framer.h"

#include <algorithm>

namespace zelto {
namespace {

using enum FrameHeader::Verdict;

// Example: FF FB 90 00 has bitrate index 9, so 128 kbit/s, and rate index 0, so 44100 Hz. The size
// is 144 * 128000 / 44100 = 417 bytes, or 418 with the padding bit set.
FrameHeader ReadMp3Header(ByteSpan bytes)
{
    // Index 0 is the free format and 15 is forbidden; both read as zero here and are refused
    // below.
    constexpr uint32_t kKilobits[] = {0,   32,  40,  48,  56,  64,  80,  96,
                                      112, 128, 160, 192, 224, 256, 320, 0};
    constexpr uint32_t kFrameLength = 1152;
    constexpr uint32_t kSyncVersionAndLayer = 0xFFFA;

    if (bytes.size() < 4)
        return {NeedsMore};
    const uint32_t bitrate = 1000 * kKilobits[bytes[2] >> 4];
    const size_t rateIndex = bytes[2] >> 2 & 3;
    const uint32_t padding = bytes[2] >> 1 & 1;
    // The lowest bit only tells whether a checksum follows, so FFFA and FFFB both pass. Rate index
    // 3 is reserved and has to be refused before the table is read.
    if ((BigEndian(bytes.first(2)) & ~1u) != kSyncVersionAndLayer || bitrate == 0 ||
        rateIndex >= kMp3SamplingRates.size())
        return {NoFrame};
    const uint32_t rate = kMp3SamplingRates[rateIndex];
    return {Frame, kFrameLength / 8 * bitrate / rate + padding, rate, kFrameLength};
}

constexpr uint32_t kAc3Rates[] = {48000, 44100, 32000};
constexpr uint32_t kReservedRateCode = 3;
constexpr uint32_t kAc3BlockLength = 256;

// Reads bytes[4] unchecked; ReadAc3Header has made sure of six bytes. Example: 0x1C is 48000 Hz
// with size code 28, so 384 kbit/s, which gives 96000 * 384 / 48000 = 768 words or 1536 bytes.
FrameHeader ReadPlainAc3Header(ByteSpan bytes)
{
    constexpr uint32_t kKilobits[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                      192, 224, 256, 320, 384, 448, 512, 576, 640};
    constexpr uint32_t kFrameLength = 6 * kAc3BlockLength;

    const uint32_t fscod = bytes[4] >> 6;
    const uint32_t frmsizecod = bytes[4] & 0x3F;
    if (fscod == kReservedRateCode || frmsizecod / 2 >= std::size(kKilobits))
        return {NoFrame};
    const uint32_t rate = kAc3Rates[fscod];
    // Each bitrate has two size codes. Only at 44100 Hz does the division leave a remainder, and
    // there the odd code adds one word.
    const uint32_t padding = rate == 44100 ? frmsizecod & 1 : 0;
    const uint32_t words = kFrameLength / 16 * 1000 * kKilobits[frmsizecod / 2] / rate + padding;
    return {Frame, 2 * words, rate, kFrameLength};
}

FrameHeader ReadEnhancedAc3Header(ByteSpan bytes)
{
    constexpr uint32_t kBlocks[] = {1, 2, 3, 6};

    // The low 11 bits hold the number of 16-bit words minus one: 0x2FF gives 768 words, 1536
    // bytes. The largest size is 4096.
    const size_t size = 2 * ((BigEndian(bytes.subspan(2, 2)) & 0x7FF) + 1);
    const uint32_t fscod = bytes[4] >> 6;
    const uint32_t numblkscod = bytes[4] >> 4 & 3;
    if (fscod != kReservedRateCode)
        return {Frame, size, kAc3Rates[fscod], kBlocks[numblkscod] * kAc3BlockLength};
    // The halved rates have their code in the place of the number of blocks.
    if (numblkscod == kReservedRateCode)
        return {NoFrame};
    // 24000, 22050 or 16000 Hz, with six blocks.
    return {Frame, size, kAc3Rates[numblkscod] / 2, 6 * kAc3BlockLength};
}

// The remainder of the division by x^16 + x^15 + x^2 + 1.
uint16_t Crc16(ByteSpan bytes)
{
    static constexpr auto kTable = [] {
        std::array<uint16_t, 256> table{};
        for (uint32_t byte = 0; byte < table.size(); ++byte) {
            // Bits pushed above the sixteenth do no harm: only bit 15 is tested, and the cast
            // below drops the rest.
            uint32_t crc = byte << 8;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc << 1 ^ (crc & 0x8000 ? 0x8005 : 0);
            table[byte] = static_cast<uint16_t>(crc);
        }
        return table;
    }();
    uint16_t crc = 0;
    // Cutting back to 16 bits after each byte keeps the table index below 256.
    for (const uint8_t byte : bytes)
        crc = static_cast<uint16_t>(crc << 8 ^ kTable[crc >> 8 ^ byte]);
    return crc;
}

FrameHeader ReadAc3Header(ByteSpan bytes)
{
    constexpr size_t kHeaderSize = 6;
    constexpr uint32_t kSyncWord = 0x0B77;

    if (bytes.size() < kHeaderSize)
        return {NeedsMore};
    // The top five bits of byte 5 hold the version in both syntaxes, so it can choose the parser
    // before anything else is read.
    const int bsid = bytes[5] >> 3;
    const bool plain = bsid <= 8, enhanced = bsid >= 11 && bsid <= 16;
    if (BigEndian(bytes.first(2)) != kSyncWord || !(plain || enhanced))
        return {NoFrame};
    const FrameHeader header = plain ? ReadPlainAc3Header(bytes) : ReadEnhancedAc3Header(bytes);
    if (header.size <= kHeaderSize)
        return {NoFrame};
    // The checksum covers the whole frame, so unlike the MP3 reader this one cannot report a frame
    // that has only partly arrived.
    if (header.size > bytes.size())
        return {NeedsMore};
    // The check words inside a frame make the remainder of everything after the sync word zero.
    return Crc16(bytes.first(header.size).subspan(2)) == 0 ? header : FrameHeader{NoFrame};
}

} // namespace

// An MP3 header is easily imitated by chance, so four must follow each other. An AC-3 frame has
// already passed its checksum, so one is enough.
constexpr FrameSyntax kMp3Syntax{ReadMp3Header, 4};
constexpr FrameSyntax kAc3Syntax{ReadAc3Header, 1};

std::optional<AudioFrame> AudioFramer::Next(MoreData more)
{
    // The skip by one byte happens only on `continue`; the returns for missing data leave the
    // position, so the next call retries the same place.
    for (;; m_buffer.Skip(1)) {
        const ByteSpan bytes = m_buffer.Unread();
        const FrameHeader header = m_syntax->read(bytes);
        const auto verdict = m_inSync ? header.verdict : CheckChain(bytes, more);
        if (verdict == NeedsMore)
            return std::nullopt;
        m_inSync = verdict == Frame;
        if (!m_inSync)
            continue;
        // Happens with MP3, whose header is enough for a verdict. The framer stays in sync and
        // waits for the rest.
        if (header.size > bytes.size())
            return std::nullopt;
        // The time has to be taken before the skip, while the buffer still stands at the frame's
        // first byte.
        const AudioFrame frame{header, bytes.first(header.size), m_buffer.TakeTime()};
        m_buffer.Skip(header.size);
        return frame;
    }
}

// Follows the sizes from header to header without consuming anything. NeedsMore makes Next wait,
// NoFrame makes it try the next byte.
FrameHeader::Verdict AudioFramer::CheckChain(ByteSpan bytes, MoreData more) const
{
    for (int i = 0; i < m_syntax->headersToSync; ++i) {
        const FrameHeader header = m_syntax->read(bytes);
        // The stream may end before the chain is complete.
        if (header.verdict == NeedsMore && more == MoreData::None && i > 0)
            break;
        if (header.verdict != Frame)
            return header.verdict;
        // The frame may reach beyond what has arrived; the clamp then leaves an empty span, and
        // the next read answers NeedsMore.
        bytes = bytes.subspan(std::min(header.size, bytes.size()));
    }
    return Frame;
}

} // namespace zelto
