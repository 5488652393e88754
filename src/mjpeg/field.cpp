/*
 * Writes a picture or field around its coded scan, with JPEG markers or, in format B, without
 * them. Write emits the parts in stream order and notes where each begins; the index near the
 * start is filled last, when all sizes are known. Offsets count from the output's size at
 * construction, so a field may follow other data in the same output. The index and the segment
 * lengths are reserved first and written later through separate Output objects, which relies on
 * the reserved memory staying in place meanwhile.
 */
#include "mjpeg/field.h"

#include <algorithm>

namespace zelto::mjpeg {
namespace {

using namespace std::string_view_literals;

enum Marker : uint16_t {
    kSof0 = 0xFFC0,
    kDht = 0xFFC4,
    kSoi = 0xFFD8,
    kEoi = 0xFFD9,
    kSos = 0xFFDA,
    kDqt = 0xFFDB,
    kApp0 = 0xFFE0,
    kApp1 = 0xFFE1,
};

// Four zero bytes, four letters and eight 32-bit entries: 8 + 8 * 4 = 40. It has to change along
// with what Write puts there.
constexpr size_t kIndexSize = 40;
constexpr size_t kFormatBAlignment = 16;
constexpr int kDefaultDensity = 72;

// Formats A and B of the QuickTime file format both open with an index of the field. Format B has
// no markers at all, and so no byte stuffing.
class FieldWriter {
public:
    FieldWriter(const Field& field, const MJPG_Settings& settings, Output& output)
        : m_field(field), m_settings(settings), m_output(output), m_start(output.Size()),
          m_isFormatB(settings.mode == MJPG_MODE_FORMAT_B)
    {
    }

    void Write()
    {
        const std::span<uint8_t> index = m_isFormatB ? PutFormatBHead() : PutMarkerHead();
        const size_t dqt = PutDqt();
        // An omitted table leaves 0 as its index entry.
        const size_t dht = m_settings.omitDht ? 0 : PutDht();
        const size_t sof = PutSof();
        const size_t sos = PutSos();
        const size_t data = Align();
        MJPG_encodeScan(m_field.scan, m_isFormatB ? Stuffing::Off : Stuffing::On, m_output);
        PutMarker(kEoi);
        // Taken before the padding. In format B a size of 1000 is padded to 1008; with markers the
        // two are equal.
        const size_t size = Offset();
        const size_t paddedSize = Align();
        // Only a first field points onwards, to the place right after its own padding.
        const size_t next = m_field.polarity == Polarity::FirstField ? paddedSize : 0;

        // Without an index there is no room here, and nothing is written.
        Output entries(index);
        // The sv literal carries its length, so the leading zeros do not end the text.
        entries.PutText("\0\0\0\0mjpg"sv);
        for (const size_t entry : {size, paddedSize, next, dqt, dht, sof, sos, data})
            entries.Put32(entry);
    }

private:
    size_t Offset() const { return m_output.Size() - m_start; }

    size_t Align()
    {
        // The negation is unsigned, and works because the alignment is a power of two: at offset
        // 40, -40 % 16 is 8, which leads to 48.
        if (m_isFormatB)
            std::ranges::fill(m_output.Reserve(-Offset() % kFormatBAlignment), 0);
        return Offset();
    }

    void PutMarker(Marker marker)
    {
        if (!m_isFormatB)
            m_output.Put16(marker);
    }

    // Returns the segment's offset.
    size_t PutSegment(Marker marker, auto putContent)
    {
        const size_t offset = Offset();
        PutMarker(marker);
        // The length counts its own two bytes but not the marker: the ten bytes of the SOS content
        // give 12.
        const size_t start = Offset();
        Output length(m_output.Reserve(2));
        putContent();
        length.Put16(Offset() - start);
        return offset;
    }

    // Both return the place of the index.
    std::span<uint8_t> PutFormatBHead()
    {
        const std::span<uint8_t> index = m_output.Reserve(kIndexSize);
        Align();
        return index;
    }

    std::span<uint8_t> PutMarkerHead()
    {
        PutMarker(kSoi);
        // AVI1 takes precedence when both are set.
        if (m_settings.avi1Marker)
            PutAvi1();
        else if (m_settings.jfifMarker)
            PutJfif();
        // Stays empty unless the format A marker is asked for; Write then has no index to fill.
        std::span<uint8_t> index;
        if (m_settings.formatAMarker)
            PutSegment(kApp1, [&] { index = m_output.Reserve(kIndexSize); });
        return index;
    }

    void PutAvi1()
    {
        PutSegment(kApp0, [&] {
            m_output.PutText("AVI1");
            m_output.Put8(static_cast<uint8_t>(m_field.polarity));
            m_output.Put8(0);
            m_output.Put32(0);
        });
    }

    void PutJfif()
    {
        PutSegment(kApp0, [&] {
            m_output.PutText("JFIF\0"sv);
            m_output.Put16(0x0102); // version
            m_output.Put8(1);       // dots per inch
            // A density of zero or less becomes the default, and one too large for 16 bits is
            // capped at 65535.
            for (const int density : {m_field.densityX, m_field.densityY})
                m_output.Put16(density > 0 ? std::min(density, UINT16_MAX) : kDefaultDensity);
            m_output.Put16(0); // no thumbnail
        });
    }

    size_t PutDqt()
    {
        return PutSegment(kDqt, [&] {
            // The ids 0 and 1 are those by which PutSof assigns a table to luma and chroma.
            m_output.Put8(0);
            m_output.Put(m_field.scan.tables.luma.steps);
            m_output.Put8(1);
            m_output.Put(m_field.scan.tables.chroma.steps);
        });
    }

    size_t PutDht()
    {
        const auto put = [&](const auto& table) {
            m_output.Put8(table.classAndId);
            m_output.Put(table.counts);
            m_output.Put(table.symbols);
        };
        // In format B the table segment starts on an aligned offset, so the padding must come
        // before PutSegment notes its start.
        Align();
        return PutSegment(kDht, [&] {
            put(kLumaDc);
            put(kChromaDc);
            put(kLumaAc);
            put(kChromaAc);
        });
    }

    size_t PutSof()
    {
        const McuShape shape = m_field.scan.reader.shape;
        // The high four bits are the horizontal factor, the low four the vertical one. kMcu420
        // gives 0x22 and 0x11, kMcu422 gives 0x21 and 0x11.
        const auto luma = static_cast<uint8_t>(0x20 | shape.lumaDown);
        const auto chroma = static_cast<uint8_t>(0x10 | shape.chromaDown);
        // Their number; then for each its id, sampling factors and quantisation table.
        const uint8_t components[] = {3, 1, luma, 0, 2, chroma, 1, 3, chroma, 1};
        return PutSegment(kSof0, [&] {
            m_output.Put8(8); // bits per sample
            m_output.Put16(m_field.scan.picture.height);
            m_output.Put16(m_field.scan.picture.width);
            m_output.Put(components);
        });
    }

    size_t PutSos()
    {
        // Three components with their Huffman tables, and all coefficients in one pass.
        static constexpr uint8_t kContent[] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        // The bytes 0x00 and 0x11 choose the DC and AC tables with id 0 for luma and id 1 for
        // chroma, matching the classAndId values that PutDht writes.
        return PutSegment(kSos, [&] { m_output.Put(kContent); });
    }

    // These are references, so field, settings and output must outlive the writer; WriteField uses
    // it within one expression.
    const Field& m_field;
    const MJPG_Settings& m_settings;
    Output& m_output;
    const size_t m_start;
    const bool m_isFormatB;
};

} // namespace

void WriteField(const Field& field, const MJPG_Settings& settings, Output& output)
{
    FieldWriter(field, settings, output).Write();
}

} // namespace zelto::mjpeg
