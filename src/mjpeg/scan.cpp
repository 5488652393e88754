/*
 * Codes one field's picture as the entropy-coded part of a JPEG image. MJPG_encodeScan walks the
 * MCUs left to right and top to bottom; for each, McuCoder finds the samples, loads them into
 * blocks, transforms and quantises these in place and writes their Huffman codes through the bit
 * writer. ChooseMcuReader picks beforehand the loaders and the MCU shape that suit the picture.
 */
#include "mjpeg/scan.h"

#include <utility>

#include "mjpeg/mjpeg.h"

namespace zelto::mjpeg {
namespace {

constexpr MJPG_HuffmanSet kLumaCodes = MJPG_buildHuffmanTables(kLumaDc, kLumaAc);
constexpr MJPG_HuffmanSet kChromaCodes = MJPG_buildHuffmanTables(kChromaDc, kChromaAc);

Planes PlanesAt(const Picture& picture, int x, int y)
{
    const auto& [luma, cb, cr] = picture.planes;
    if (picture.layout == Layout::Packed422)
        return {{{luma.Row(y) + 2 * x, luma.stride}}};
    // Chroma is halved both ways, as the source is 4:2:0 whatever sampling is written: x 16, y 8
    // is column 8 of chroma row 4.
    return {{{luma.Row(y) + x, luma.stride},
             {cb.Row(y / 2) + x / 2, cb.stride},
             {cr.Row(y / 2) + x / 2, cr.stride}}};
}

class McuCoder {
public:
    McuCoder(const Scan& scan, Stuffing stuffing, MJPG_BitWriter& writer)
        : m_scan(scan), m_writer(writer),
          m_encodeBlock(stuffing == Stuffing::On ? scan.kernels.encodeBlockStuffed
                                                 : scan.kernels.encodeBlockUnstuffed)
    {
    }

    void Encode(int x, int y)
    {
        const auto& [kernels, tables, reader, picture] = m_scan;
        const Planes planes = PlanesAt(picture, x, y);
        // The plain loader is kept for MCUs that lie wholly inside the picture; the edge loader is
        // told how many columns and rows are left.
        if (picture.width - x >= kMcuWidth && picture.height - y >= reader.shape.Height())
            reader.load(planes, m_blocks);
        else
            reader.loadEdge(planes, picture.width - x, picture.height - y, m_blocks);

        const size_t perChroma = reader.shape.chromaDown;
        const std::span luma(m_blocks, reader.shape.LumaBlocks());
        // Cb and Cr blocks lie side by side so that one call transforms both, which also keeps the
        // count even, as FdctQuantize requires.
        const std::span chroma(m_blocks + luma.size(), 2 * perChroma);
        kernels.fdctQuantize(luma, tables.luma);
        kernels.fdctQuantize(chroma, tables.chroma);
        EncodeComponent(luma, kLumaCodes, m_predictors[0]);
        EncodeComponent(chroma.first(perChroma), kChromaCodes, m_predictors[1]);
        EncodeComponent(chroma.last(perChroma), kChromaCodes, m_predictors[2]);
    }

private:
    void EncodeComponent(std::span<const Block> blocks, const MJPG_HuffmanSet& set, int& predictor)
    {
        for (const Block& block : blocks) {
            const int dc = block.values[0];
            // DC is coded as the change from the component's previous block: 12, 15, 9 goes out as
            // 12, 3, -6, the first against a predictor of 0.
            m_encodeBlock(block, dc - std::exchange(predictor, dc), set, m_writer);
        }
    }

    const Scan& m_scan;
    MJPG_BitWriter& m_writer;
    const BlockCoder m_encodeBlock;
    int m_predictors[3]{};
    Block m_blocks[kMaxMcuBlocks];
};

} // namespace

std::optional<McuReader> ChooseMcuReader(const MJPG_Kernels& kernels, Layout layout,
                                         int32_t sampling)
{
    if (layout == Layout::Packed422) {
        if (sampling != MJPG_SAMPLING_AUTO && sampling != MJPG_SAMPLING_422)
            return std::nullopt;
        return McuReader{kMcu422, kernels.loadPacked422, kernels.loadPacked422Edge};
    }
    switch (sampling) {
    case MJPG_SAMPLING_422:
        return McuReader{kMcu422, kernels.loadPlanar422, kernels.loadPlanar422Edge};
    case MJPG_SAMPLING_422_TALL:
        return McuReader{kMcu422Tall, kernels.loadPlanar422Tall, kernels.loadPlanar422TallEdge};
    case MJPG_SAMPLING_AUTO:
    case MJPG_SAMPLING_420:
        return McuReader{kMcu420, kernels.loadPlanar420, kernels.loadPlanar420Edge};
    default:
        return std::nullopt;
    }
}

void MJPG_encodeScan(const Scan& scan, Stuffing stuffing, Output& output)
{
    MJPG_BitWriter writer(output);
    McuCoder coder(scan, stuffing, writer);
    // Overflow is looked at once per MCU row; until then Output drops what is written.
    for (int y = 0; y < scan.picture.height && !output.Overflowed();
         y += scan.reader.shape.Height()) {
        for (int x = 0; x < scan.picture.width; x += kMcuWidth)
            coder.Encode(x, y);
    }
    writer.Finish(stuffing);
}

} // namespace zelto::mjpeg
