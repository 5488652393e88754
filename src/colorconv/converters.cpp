/*
 * Chooses how a pair of formats is converted and carries it out over a whole picture.
 * ZeColorSelectConverter joins a walk to a line converter. RunConverter brings both images into
 * one form, top-down and with Cb before Cr, expands the palette, and lets the walk point the line
 * converter at one row after another. The walks depend on that form and know nothing of flipping
 * or plane order. Several tests compare formats by number, so the order of the enumeration
 * matters.
 */
#include "colorconv/converters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace zelto::colorconv {
namespace {

constexpr uint8_t kOpaque = 255;
constexpr int kMaxPaletteCount = 256;

bool IsKnown(int32_t format)
{
    return format >= kYuy2 && format <= kPalette8;
}

bool IsPlanar(int32_t format)
{
    return format == kPlanar420 || format == kPlanar420CrCb || format == kPlanar420CrCbAlias;
}

bool IsRgb(int32_t format)
{
    // This takes in the palettised formats, which have the highest numbers and can be bottom-up
    // too.
    return format >= kRgb32;
}

bool IsPalettised(int32_t format)
{
    return format >= kPalette1;
}

int ChromaPlanes(int32_t format)
{
    return IsPlanar(format) ? 2 : format == kNv12;
}

int BitsPerPixel(int32_t format)
{
    constexpr std::array kFirstPlaneBits{16, 16, 8, 8, 8, 8, 32, 32, 24, 16, 1, 4, 8};
    // Only a known format may come here, as it becomes the index. Formats with chroma planes count
    // their luma alone.
    return kFirstPlaneBits[format - kYuy2];
}

size_t RowBytes(int32_t format, int width)
{
    // Rounds up to whole bytes: 10 pixels of kPalette1 take 2, and 5 pixels of kPalette4 take 3.
    return static_cast<size_t>((int64_t{width} * BitsPerPixel(format) + 7) / 8);
}

// The entries of an image's palette that its pixels can name.
int PaletteCount(const ZeColorImage& image)
{
    if (!IsPalettised(image.format) || !image.palette)
        return 0;
    const int limit = 1 << BitsPerPixel(image.format);
    // For kPalette4, counts of -1 and 20 both give 16, while 10 stays 10.
    return image.paletteCount < 0 ? limit : std::min(image.paletteCount, limit);
}

FrameConverter SelectFromPlanar(int32_t destination, const LineConverters& lines)
{
    switch (destination) {
    case kYuy2:
        return {Walk::Rows, lines.planarToYuy2};
    case kUyvy:
        return {Walk::Rows, lines.planarToUyvy};
    case kNv12:
        return {Walk::Chroma, lines.interleaveChroma};
    case kRgb32:
        return {Walk::Rows, lines.planarToRgb32};
    case kArgb32:
        return {Walk::Rows, lines.planarToRgb32, kOpaque};
    case kRgb24:
        return {Walk::Rows, lines.planarToRgb24};
    case kRgb565:
        return {Walk::Rows, lines.planarToRgb565};
    default:
        return {IsPlanar(destination) ? Walk::Copy : Walk::Blank};
    }
}

FrameConverter SelectIntoPlanar(int32_t source, const LineConverters& lines)
{
    switch (source) {
    case kYuy2:
        return {Walk::RowPairs, lines.yuy2ToPlanar};
    case kUyvy:
        return {Walk::RowPairs, lines.uyvyToPlanar};
    case kNv12:
        return {Walk::Chroma, lines.splitChroma};
    case kRgb32:
    case kArgb32:
        return {Walk::RowPairs, lines.rgb32ToPlanar};
    case kRgb24:
        return {Walk::RowPairs, lines.rgb24ToPlanar};
    case kRgb565:
        return {Walk::RowPairs, lines.rgb565ToPlanar};
    default:
        // Only palettised sources get here, since SelectConverter deals with planar ones first.
        return {Walk::RowPairs, PaletteToPlanarConverter(source)};
    }
}

// Makes the image top-down, with Cb in plane 1.
void Normalise(ZeColorImage& image, int height)
{
    // The flag is cleared as it is read, so normalising an image twice does no harm, as happens to
    // the target of a walk in row pairs. With 4 rows and a stride of 100, plane 0 moves on by 300
    // bytes and the stride becomes -100.
    if (IsRgb(image.format) && std::exchange(image.flip, 0)) {
        image.planes[0] = RowOf(image, 0, height - 1);
        image.strides[0] = -image.strides[0];
    }
    if (IsPlanar(image.format) && std::exchange(image.format, kPlanar420) != kPlanar420) {
        std::swap(image.planes[1], image.planes[2]);
        std::swap(image.strides[1], image.strides[2]);
    }
}

// Both fields have the same number of rows.
int RowCount(const ZeColorJob& job)
{
    return job.interlaced ? job.height & ~1 : job.height;
}

// Two rows of one field share a chroma row. A last row without a partner takes the chroma row
// before it, of its own field if there is one.
int ChromaRowFor(const ZeColorJob& job, int row)
{
    const int fields = job.interlaced ? 2 : 1;
    // Interlaced rows 0 to 7 take chroma rows 0, 1, 0, 1, 2, 3, 2, 3. Progressive rows 0 to 3 take
    // 0, 0, 1, 1.
    const int chromaRow = row / (2 * fields) * fields + row % fields;
    // In a progressive picture of 5 rows, row 4 would need chroma row 2 and takes 1. In an
    // interlaced one of 2 rows, row 1 has to share chroma row 0 with the other field.
    return chromaRow < job.height / 2 ? chromaRow : std::max(chromaRow - fields, 0);
}

uint64_t TargetBytes(const ZeColorJob& job)
{
    const uint64_t bytes = RowBytes(job.destination.format, job.width) * uint64_t(job.height);
    // A 1920 by 1080 NV12 target counts as 3110400 bytes, which is above kStreamingBytes.
    return ChromaPlanes(job.destination.format) ? bytes * 3 / 2 : bytes;
}

bool RowsAreAligned(const ZeColorImage& image)
{
    constexpr int kAlignment = 16;
    // Plane 0 is checked as well as the chroma planes. An aligned start and stride keep every row
    // aligned.
    for (int plane = 0; plane <= ChromaPlanes(image.format); ++plane) {
        if (reinterpret_cast<uintptr_t>(image.planes[plane]) % kAlignment ||
            image.strides[plane] % kAlignment)
            return false;
    }
    return true;
}

void PointAt(auto& rows, const ZeColorImage& image, int row, int chromaRow)
{
    rows[0] = RowOf(image, 0, row);
    for (int plane = 1; plane <= ChromaPlanes(image.format); ++plane)
        rows[plane] = RowOf(image, plane, chromaRow);
}

void ConvertLine(LineConverter convert, const ZeColorJob& job, ZeColorLineArgs& args, int row,
                 int chromaRow)
{
    PointAt(args.to, job.destination, row, chromaRow);
    PointAt(args.from, job.source, row, chromaRow);
    convert(args);
}

void WalkRows(LineConverter convert, const ZeColorJob& job, ZeColorLineArgs args)
{
    // A 4:2:0 picture of one row has no chroma row to read, so nothing is written.
    const bool chromaIsEmpty = IsPlanar(job.source.format) && job.height < 2;
    for (int row = 0; row < RowCount(job) && !chromaIsEmpty; ++row)
        ConvertLine(convert, job, args, row, ChromaRowFor(job, row));
}

void WalkRowPairs(LineConverter convert, ZeColorJob job, ZeColorLineArgs args)
{
    KeepWholePairs(job);
    const int fields = job.interlaced ? 2 : 1;
    // The step leads from the upper row of a pair to the lower one, which is two rows down when
    // the fields alternate.
    args.toStep = ptrdiff_t{job.destination.strides[0]} * fields;
    args.fromStep = ptrdiff_t{job.source.strides[0]} * fields;
    // Interlaced pairs 0 to 3 start at rows 0, 1, 4 and 5, and so join rows 0 and 2, 1 and 3, 4
    // and 6, 5 and 7.
    for (int pair = 0; pair < job.height / 2; ++pair)
        ConvertLine(convert, job, args, 2 * pair - pair % fields, pair);
}

void CopyPlane(const ZeColorJob& job, int plane, int rows, size_t bytes)
{
    // Unlike memcpy, memmove allows the rows to overlap, as when a picture is copied onto itself.
    for (int row = 0; row < rows && bytes > 0; ++row)
        std::memmove(RowOf(job.destination, plane, row), RowOf(job.source, plane, row), bytes);
}

void CopyPicture(const ZeColorJob& job)
{
    const int32_t format = job.source.format;
    CopyPlane(job, 0, RowCount(job), RowBytes(format, job.width));
    for (int plane = 1; plane <= ChromaPlanes(format); ++plane)
        CopyPlane(job, plane, job.height / 2, format == kNv12 ? job.width : job.width / 2);
    // A negative count stands for a full palette only where the palette is read.
    const int entries = std::min(
        {PaletteCount(job.source), PaletteCount(job.destination), job.destination.paletteCount});
    // A negative count at the destination makes entries negative, and copy_n then copies nothing.
    std::copy_n(job.source.palette, entries, job.destination.palette);
}

void WalkChroma(LineConverter convert, const ZeColorJob& job, ZeColorLineArgs args)
{
    CopyPlane(job, 0, RowCount(job), job.width);
    // The luma is already copied, so its pointers just stay at row 0 while the chroma rows
    // advance.
    for (int row = 0; row < job.height / 2; ++row)
        ConvertLine(convert, job, args, 0, row);
}

void BlankPicture(const ZeColorJob& job)
{
    const ZeColorImage& image = job.destination;
    // Every pixel becomes index 0, whose palette entry, if there is one, is then made black.
    for (int row = 0; row < job.height; ++row)
        std::memset(RowOf(image, 0, row), 0, RowBytes(image.format, job.width));
    if (PaletteCount(image) > 0)
        image.palette[0] = {};
}

// A palette with an entry for every index; those that the picture's own lacks are black.
struct FullPalette {
    FullPalette(const ZeColorImage& image, const ZeColorCoefficients& coefficients)
    {
        if (!IsPalettised(image.format))
            return;
        std::copy_n(image.palette, PaletteCount(image), rgb.begin());
        // All 256 entries are converted, not just those copied, because black has chroma of 128
        // and a zeroed YuvEntry would be another colour.
        std::ranges::transform(rgb, yuv.begin(),
                               [&](PaletteEntry entry) { return ToYuv(entry, coefficients); });
    }

    std::array<PaletteEntry, kMaxPaletteCount> rgb{};
    std::array<YuvEntry, kMaxPaletteCount> yuv{};
};

void WalkPicture(const FrameConverter& converter, const ZeColorJob& job,
                 const ZeColorLineArgs& args)
{
    switch (converter.walk) {
    case Walk::Rows:
        return WalkRows(converter.line, job, args);
    case Walk::RowPairs:
        return WalkRowPairs(converter.line, job, args);
    case Walk::Copy:
        return CopyPicture(job);
    case Walk::Chroma:
        return WalkChroma(converter.line, job, args);
    case Walk::Blank:
        return BlankPicture(job);
    case Walk::None:
        return;
    }
}

FrameConverter SelectConverter(int32_t destination, int32_t source, const LineConverters& lines)
{
    if (!IsKnown(destination) || !IsKnown(source))
        return {};
    if (destination == source)
        return {Walk::Copy};
    if (IsPlanar(source))
        return SelectFromPlanar(destination, lines);
    if (IsPlanar(destination))
        return SelectIntoPlanar(source, lines);
    const bool from32 = source == kRgb32 || source == kArgb32;
    if (from32 && destination == kYuy2)
        return {Walk::Rows, lines.rgb32ToYuy2};
    // Palettised sources pass here too. Apart from a plain copy, kRgb565 on either side has no
    // direct way to another RGB format and goes through 4:2:0.
    if (IsRgb(source) && source != kRgb565 && IsRgb(destination) && destination <= kRgb24) {
        const bool opaque = from32 || destination == kArgb32;
        return {Walk::Rows, RgbLineConverter(destination, source), opaque ? kOpaque : uint8_t{0}};
    }
    return {};
}

} // namespace

FrameConverter ZeColorSelectConverter(int32_t destination, int32_t source,
                                      const LineConverters& lines)
{
    FrameConverter converter = SelectConverter(destination, source, lines);
    // This is set even on an empty converter, which is still false because only the walk is
    // tested.
    converter.finish = lines.finish;
    return converter;
}

void RunConverter(const FrameConverter& converter, ZeColorJob job,
                  const ZeColorCoefficients& coefficients)
{
    if (job.width <= 0 || job.height <= 0)
        return;
    // Two flips cancel out, and a single one is moved to the source, so the target is written in
    // the order in which it is stored.
    if (IsRgb(job.source.format) && IsRgb(job.destination.format))
        job.source.flip = !job.source.flip != !std::exchange(job.destination.flip, 0);
    Normalise(job.source, job.height);
    Normalise(job.destination, job.height);

    // The line arguments point into this palette, so it has to live until the walk is over.
    const FullPalette palette(job.source, coefficients);
    const ZeColorLineArgs args{.coefficients = &coefficients,
                               .palette = palette.rgb.data(),
                               .yuvPalette = palette.yuv.data(),
                               .width = job.width,
                               .alpha = converter.alpha};
    WalkPicture(converter, job, args);
    if (converter.finish)
        converter.finish();
}

bool ShouldStream(const ZeColorJob& job)
{
    // The format is tested first because TargetBytes uses it as a table index.
    return IsKnown(job.destination.format) && TargetBytes(job) >= kStreamingBytes &&
           RowsAreAligned(job.destination);
}

void KeepWholePairs(ZeColorJob& job)
{
    // This must come before the cut: the top row of a bottom-up picture of 5 rows is stored row 4,
    // and a height of 4 would lead to row 3. The source has to be top-down already.
    Normalise(job.destination, job.height);
    job.width &= ~1;
    // An interlaced pair needs two rows of each field, so 6 rows are cut to 4, while a progressive
    // picture keeps all 6.
    job.height &= job.interlaced ? ~3 : ~1;
}

ZeColorImage Yv12Image(uint8_t* data, int32_t stride, int32_t height)
{
    ZeColorImage image{kPlanar420, {data}, {stride, stride / 2, stride / 2}};
    // Cr follows the luma and Cb follows Cr, so plane 2 has to be set before plane 1 is derived
    // from it. With a stride of 128 and 50 rows, they start at bytes 6400 and 8000.
    image.planes[2] = RowOf(image, 0, height);
    image.planes[1] = RowOf(image, 2, height / 2);
    return image;
}

} // namespace zelto::colorconv
