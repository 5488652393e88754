/*
 * Judges from the start of a compressed video frame whether it needs the frames before it.
 * AviFindFrameProbe picks a function by the codec's code, and the AVI reader calls it for each
 * frame it scans. The functions take the reader by value, so the caller's own position does not
 * move. Data that a probe does not recognize mostly gives false, which makes the frame count as a
 * key frame.
 */
#include "mp4/filelib/avi_frame_probes.h"

#include "mp4/filelib/bit_reader.h"

#include <algorithm>

namespace zelto::filelib {
namespace {

constexpr uint8_t kPictureTypeBits = 0xC0;

bool AviProbeMpeg4Visual(Reader frame, uint16_t)
{
    constexpr uint8_t kDroppedFrame = 0x7F;
    constexpr FourCC kVopStartCode{0x000001B6};
    if (frame.Left() == 1)
        return frame.U8() == kDroppedFrame;
    // The two bits behind the start code are the coding type, 0 for an intra frame: 00 00 01 B6 10
    // is a key frame, 00 00 01 B6 50 is not. A frame that begins with anything else counts as a
    // key frame.
    return frame.Code() == kVopStartCode && (frame.U8() & kPictureTypeBits);
}

bool AviProbeMsMpeg4(Reader frame, uint16_t)
{
    return frame.U8() & kPictureTypeBits;
}

bool AviProbeCinepak(Reader frame, uint16_t)
{
    return frame.U8() & 1;
}

// A frame that moves the pen leaves pixels of the one before.
bool AviProbeRle(Reader frame, uint16_t bitCount)
{
    constexpr uint8_t kEndOfBitmap = 1;
    constexpr uint8_t kDelta = 2;
    // Data comes in pairs of bytes. A first byte other than 0 is a run and cannot leave pixels
    // out; after a 0 the second byte is a code or a number of literal pixels.
    while ((bitCount == 4 || bitCount == 8) && frame.Left() >= 2) {
        const bool escape = frame.U8() == 0;
        const uint8_t code = frame.U8();
        if (!escape)
            continue;
        if (code == kEndOfBitmap || code == kDelta)
            return code == kDelta;
        // Literals are padded to an even size: 5 pixels at 4 bits take 3 bytes and one of padding.
        // Code 0, the end of a line, skips nothing.
        const uint32_t literalBytes = bitCount == 8 ? code : (code + 1) / 2;
        frame.Skip(literalBytes + literalBytes % 2);
    }
    return false;
}

// So does a frame that skips blocks.
bool AviProbeMsVideo1(Reader frame, uint16_t bitCount)
{
    while ((bitCount == 8 || bitCount == 16) && frame.Left() >= 2) {
        const uint16_t code = frame.U16();
        const int kind = code >> 8;
        if (code == 0)
            return false;
        if (kind >= 0x84 && kind <= 0x87)
            return true;
        // Steps over the colors of a block to reach the next code. With 8 bits these are eight
        // bytes or two; with 16 bits the top bit of the first color tells eight colors from two,
        // so 2 + 14 or 2 + 2 bytes. Other codes hold their single color themselves.
        if (kind >= 0x90 && bitCount == 8)
            frame.Skip(8);
        else if (kind < 0x80)
            frame.Skip(bitCount == 16 && (frame.U16() & 0x8000) ? 14 : 2);
    }
    return false;
}

bool AviProbeRt21(Reader frame, uint16_t)
{
    const ByteSpan header = frame.Bytes(19);
    return !header.empty() && header[18] == 0;
}

bool AviProbeIndeo3(Reader frame, uint16_t)
{
    const ByteSpan header = frame.Bytes(19);
    return !header.empty() && header[16] == 32 && !(header[18] & 4);
}

bool AviProbeIndeo4(Reader frame, uint16_t)
{
    const ByteSpan header = frame.Bytes(3);
    return !header.empty() && header[0] == 0xF8 && header[1] == 0xFF && (header[2] & 3) == 3 &&
           (header[2] & 0x1C);
}

bool AviProbeIndeo5(Reader frame, uint16_t)
{
    const uint8_t first = frame.U8();
    // 0x1F is a key frame; 0x3F, with one of the top three bits set, is not.
    return (first & 0x1F) == 0x1F && (first & 0xE0);
}

// The picture header of ITU-T H.263, 5.1.
constexpr int kStartCodeBits = 22;
constexpr uint32_t kExtendedFormat = 7;

// Reads from behind the start code; 0 for a format that is forbidden or reserved.
uint32_t ReadSourceFormat(ZM4F_BitReader& bits)
{
    bits.Skip(8 + 5); // the temporal reference, and five bits of PTYPE
    const uint32_t format = bits.Bits(3);
    return format == 6 ? 0 : format;
}

bool AviProbeH263(Reader frame, uint16_t)
{
    if (frame.Left() < 6)
        return false;
    // The longest path below takes 22 + 13 + 3 + 3 + 18 + 3 = 62 bits, which nine bytes cover.
    ZM4F_BitReader bits{frame.Bytes(std::min<uint64_t>(frame.Left(), 9))};
    if (bits.Bits(kStartCodeBits) != 0x20)
        return false;
    const uint32_t format = ReadSourceFormat(bits);
    // For a plain format the next bit is the coding type, set for an inter picture. The extended
    // format has its type further on.
    if (format != kExtendedFormat)
        return format != 0 && bits.Flag();
    const uint32_t update = bits.Bits(3);
    if (update > 1)
        return false;
    // With an update value of 1, 18 bits of optional fields stand before the picture type.
    bits.Skip(update == 1 ? 18 : 0);
    const uint32_t pictureType = bits.Bits(3);
    // Types 0 and 4 are the intra coded ones.
    return pictureType != 0 && pictureType != 4;
}

bool AviProbeIntelH263(Reader frame, uint16_t)
{
    constexpr uint64_t kDroppedFrameSize = 8;
    if (frame.Left() <= kDroppedFrameSize)
        return frame.Left() == kDroppedFrameSize;
    // Five bytes are enough: 22 + 13 + 3 + 1 = 39 bits.
    ZM4F_BitReader bits{frame.Bytes(5)};
    bits.Skip(kStartCodeBits);
    return ReadSourceFormat(bits) != 0 && bits.Flag();
}

// The codes have to be in lower case, since the lookup converts only the code it is given.
constexpr std::pair<FourCC, AviFrameProbe> AviFrameProbeTable[] = {
    {"xvid", AviProbeMpeg4Visual}, {"divx", AviProbeMpeg4Visual}, {"dx50", AviProbeMpeg4Visual},
    {"sedg", AviProbeMpeg4Visual}, {"fmp4", AviProbeMpeg4Visual}, {"3iv1", AviProbeMpeg4Visual},
    {"3iv2", AviProbeMpeg4Visual}, {"rmp4", AviProbeMpeg4Visual}, {"blz0", AviProbeMpeg4Visual},
    {"m4s2", AviProbeMpeg4Visual}, {"mp43", AviProbeMsMpeg4},     {"div3", AviProbeMsMpeg4},
    {"ap41", AviProbeMsMpeg4},     {"cvid", AviProbeCinepak},     {"rle ", AviProbeRle},
    {"\1\0\0\0", AviProbeRle},     {"msvc", AviProbeMsVideo1},    {"cram", AviProbeMsVideo1},
    {"rt21", AviProbeRt21},        {"iv32", AviProbeIndeo3},      {"iv41", AviProbeIndeo4},
    {"iv50", AviProbeIndeo5},      {"d263", AviProbeH263},        {"h263", AviProbeH263},
    {"l263", AviProbeH263},        {"m263", AviProbeH263},        {"s263", AviProbeH263},
    {"t263", AviProbeH263},        {"u263", AviProbeH263},        {"x263", AviProbeH263},
    {"i263", AviProbeIntelH263},
};

} // namespace

AviFrameProbe AviFindFrameProbe(FourCC compression)
{
    const char lower[] = {LowerCase(compression[0]), LowerCase(compression[1]),
                          LowerCase(compression[2]), LowerCase(compression[3])};
    for (const auto& [code, probe] : AviFrameProbeTable) {
        if (code == FourCC::FromChars(lower))
            return probe;
    }
    return nullptr;
}

} // namespace zelto::filelib
