#include "encoders/subtitles/unit_coder.h"

#include <algorithm>
#include <bit>

namespace zelto {
namespace {

enum Pixel { kBackground = 0, kFirstEmphasis = 2 };

enum Command {
    kStartDisplay = 0x01,
    kStopDisplay = 0x02,
    kSetColors = 0x03,
    kSetContrasts = 0x04,
    kSetArea = 0x05,
    kSetFieldOffsets = 0x06,
    kEndOfCommands = 0xFF,
};

// A nibble for each pixel value, from 3 down to 0.
constexpr int kPaletteEntries = 0x3210;
constexpr int kContrasts = 0x0F00;

constexpr int kHeaderSize = 4;
constexpr int kStartSequenceSize = 24;
constexpr int kStopSequenceSize = 6;
constexpr REFERENCE_TIME kDelayTick = 113'778; // 1024 / 90000 s

// Appends numbers, highest bits first. All in a unit is a whole number of nibbles.
class NibbleWriter {
public:
    explicit NibbleWriter(std::vector<BYTE>& bytes) : m_bytes(bytes) {}

    int Size() const { return static_cast<int>(m_bytes.size()); }
    void PutBits(int value, int count)
    {
        for (int shift = count - 4; shift >= 0; shift -= 4) {
            const int nibble = value >> shift & 0xF;
            if (m_halfFull)
                m_bytes.back() |= nibble;
            else
                m_bytes.push_back(nibble << 4);
            m_halfFull = !m_halfFull;
        }
    }
    void PutByte(int value) { PutBits(value, 8); }
    void PutWord(int value) { PutBits(value, 16); }
    void ReplaceWord(int offset, int value)
    {
        m_bytes[offset] = static_cast<BYTE>(value >> 8);
        m_bytes[offset + 1] = static_cast<BYTE>(value);
    }
    void PadToByte() { m_halfFull = false; }

private:
    std::vector<BYTE>& m_bytes;
    bool m_halfFull = false;
};

// A code has a nibble for every two bits of its length. A length of 0 fills the line.
void PutRun(NibbleWriter& out, int length, Pixel pixel, int lineLength)
{
    constexpr int kLongestRun = 255;
    if (length > kLongestRun && length == lineLength) {
        out.PutWord(pixel);
        return;
    }
    for (; length > 0; length -= kLongestRun) {
        const unsigned run = std::min(length, kLongestRun);
        out.PutBits(run << 2 | pixel, (std::bit_width(run) + 1) / 2 * 4);
    }
}

void EncodeSubpictureLine(NibbleWriter& out, const MonoBitmap& picture, const RECT& area, int y)
{
    for (int x = area.left; x < area.right;) {
        const int start = x;
        const bool white = picture.IsWhite(x, y);
        while (x < area.right && picture.IsWhite(x, y) == white)
            ++x;
        PutRun(out, x - start, white ? kBackground : kFirstEmphasis, area.right - area.left);
    }
    out.PadToByte();
}

// Gives up once the unit has no room left for its control sequences.
bool EncodeField(NibbleWriter& out, const MonoBitmap& picture, const RECT& area, int firstLine)
{
    for (int y = firstLine; y < area.bottom; y += 2) {
        EncodeSubpictureLine(out, picture, area, y);
        if (out.Size() + kStartSequenceSize + kStopSequenceSize > kMaxSubpictureUnitSize)
            return false;
    }
    return true;
}

// Each sequence opens with its delay and the offset of the next; the last points at itself.
void PutControlSequences(NibbleWriter& out, const RECT& area, int bottomField,
                         REFERENCE_TIME duration)
{
    const int stopSequence = out.Size() + kStartSequenceSize;
    out.PutWord(0);
    out.PutWord(stopSequence);
    out.PutByte(kStartDisplay);
    out.PutByte(kSetArea);
    for (const int edge : {area.left, area.right - 1, area.top, area.bottom - 1})
        out.PutBits(edge, 12);
    out.PutByte(kSetFieldOffsets);
    out.PutWord(kHeaderSize);
    out.PutWord(bottomField);
    out.PutByte(kSetColors);
    out.PutWord(kPaletteEntries);
    out.PutByte(kSetContrasts);
    out.PutWord(kContrasts);
    out.PutByte(kEndOfCommands);

    out.PutWord(static_cast<int>(std::clamp<REFERENCE_TIME>(duration / kDelayTick, 0, 0xFFFF)));
    out.PutWord(stopSequence);
    out.PutByte(kStopDisplay);
    out.PutByte(kEndOfCommands);
}

} // namespace

void BuildSubpictureUnit(const MonoBitmap& picture, const RECT& area, REFERENCE_TIME duration,
                         std::vector<BYTE>& unit)
{
    unit.assign(kHeaderSize, 0);
    NibbleWriter out(unit);
    const bool topFits = EncodeField(out, picture, area, area.top);
    const int bottomField = out.Size();
    if (!topFits || !EncodeField(out, picture, area, area.top + 1)) {
        unit.clear();
        return;
    }
    out.ReplaceWord(2, out.Size());
    PutControlSequences(out, area, bottomField, duration);
    out.ReplaceWord(0, out.Size());
}

} // namespace zelto
