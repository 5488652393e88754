/*
 * Turns DirectShow video types into a description of how a picture lies in memory and back, and
 * draws one such picture into another, converting, scaling and adding black bars. VideoFormat::Of
 * reads a media type into a PictureLayout, from which At works out libav's plane pointers and
 * Bytes the buffer size; Type goes the other way. Scaler::Draw takes two layouts, copies the
 * planes when format and size agree, and otherwise runs libswscale. A Scaler keeps its context and
 * buffers between pictures and takes no lock, so only one thread at a time may use it.
 */
#include "companion/filters/picture.h"

#include <zelto/foreign/media_subtypes.h>

#include <dvdmedia.h>

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace zelto::companion {
namespace {

// The largest picture, 16,384 by 16,384 at 4 bytes a pixel, takes 2^30 bytes, so sizes and offsets
// still fit an int.
constexpr int kLargestSide = 16'384;
// libswscale reads and writes whole vectors, past the end of a row that is no multiple of this.
constexpr int kVectorPixels = 64;
constexpr std::size_t kVectorBytes = 4 * kVectorPixels;
constexpr DWORD kRgb565Masks[] = {0xF800, 0x07E0, 0x001F};
// Bands scaled at once share the lines where they meet: two take 1080p to 720p in 70% of the time
// for 30% more processor time, four in 45% for 50% more. Two keep a stream well ahead of x264.
constexpr int kScalingThreads = 2;

// Subsampled colour needs an even area; one column or row is a small price.
Area EvenArea(const RECT& rect)
{
    // The corner moves back to an even place and the length is cut to an even one, so the area
    // never passes the rectangle's far edge: 3 to 10 becomes 2 to 8. A length of 1 stays, as 0
    // would leave no picture.
    const auto even = [](LONG length) {
        return static_cast<int>(length > 1 ? length & ~1 : length);
    };
    return {static_cast<int>(rect.left & ~1), static_cast<int>(rect.top & ~1),
            even(rect.right - rect.left), even(rect.bottom - rect.top)};
}

template <class Header>
std::optional<VideoFormat> Read(const Header& header, const PixelKind& kind, PIN_DIRECTION side)
{
    const BITMAPINFOHEADER& bitmap = header.bmiHeader;
    const LONG least = kind.IsRgb() ? 1 : 2;
    // The height's range is tested before std::abs, which has no valid result for the lowest LONG.
    if (bitmap.biWidth < least || bitmap.biWidth > kLargestSide ||
        bitmap.biHeight < -kLargestSide || bitmap.biHeight > kLargestSide ||
        std::abs(bitmap.biHeight) < least)
        return {};
    const LONG rows = std::abs(bitmap.biHeight);
    // An input reads the part that rcSource names, an output fills the part that rcTarget names.
    // An empty rectangle stands for the whole bitmap; one that reaches past it is refused.
    RECT rect = side == PINDIR_INPUT ? header.rcSource : header.rcTarget;
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        rect = {0, 0, bitmap.biWidth, rows};
    if (rect.left < 0 || rect.top < 0 || rect.right > bitmap.biWidth || rect.bottom > rows)
        return {};

    // The sign of the height gives the row order for RGB only; YUV rows run from the top whatever
    // it is.
    VideoFormat format{.layout = {&kind, static_cast<int>(bitmap.biWidth), static_cast<int>(rows),
                                  kind.IsRgb() && bitmap.biHeight > 0, EvenArea(rect)},
                       .frameTime = std::max<REFERENCE_TIME>(header.AvgTimePerFrame, 0)};
    // Without a ratio in the header the pixels count as square, so 1920 by 1080 gives 16:9. The
    // 64-bit values hold any DWORD, and av_reduce brings the fraction within int.
    std::int64_t x = rect.right - rect.left, y = rect.bottom - rect.top;
    if constexpr (std::is_same_v<Header, VIDEOINFOHEADER2>) {
        format.interlace = header.dwInterlaceFlags;
        if (header.dwPictAspectRatioX != 0 && header.dwPictAspectRatioY != 0) {
            x = header.dwPictAspectRatioX;
            y = header.dwPictAspectRatioY;
        }
    }
    av_reduce(&format.aspect.num, &format.aspect.den, x, y, INT_MAX);
    return format;
}

template <class Header>
Header HeaderOf(const VideoFormat& format)
{
    const PictureLayout& layout = format.layout;
    const PixelKind& kind = *layout.kind;
    Header header{};
    header.rcSource = header.rcTarget = {0, 0, layout.visible.width, layout.visible.height};
    header.AvgTimePerFrame = format.frameTime;
    // biWidth carries the pitch, while the rectangles above carry the visible size. For YUV,
    // biCompression is the FOURCC that begins the subtype's GUID. RGB565 needs BI_BITFIELDS, since
    // 16 bits under BI_RGB would mean 5-5-5.
    header.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                        .biWidth = layout.pitch,
                        .biHeight = layout.rows,
                        .biPlanes = 1,
                        .biBitCount = static_cast<WORD>(kind.bits),
                        .biCompression = !kind.IsRgb()     ? kind.subtype.Data1
                                         : kind.bits == 16 ? DWORD{BI_BITFIELDS}
                                                           : DWORD{BI_RGB},
                        .biSizeImage = static_cast<DWORD>(layout.Bytes())};
    return header;
}

// Picks every second row, when there are two fields, by moving the start and lengthening the
// stride. With a stride of 1920, field 1 of 2 starts 1920 bytes in and steps by 3840. Negative
// strides work alike, and a single field changes nothing.
Planes Field(Planes planes, int field, int fields)
{
    for (int i = 0; i < 4 && planes.data[i]; ++i) {
        planes.data[i] += std::ptrdiff_t{field} * planes.strides[i];
        planes.strides[i] *= fields;
    }
    return planes;
}

void FillBars(const PictureLayout& layout, BYTE* buffer, const Area& picture)
{
    const Area& all = layout.visible;
    const int right = picture.x + picture.width, bottom = picture.y + picture.height;
    // The bars above and below take the full width and those at the sides only the picture's
    // height, so none overlap. A 1440 by 1080 picture at x 240 of 1920 by 1080 gets two side bars
    // of 240; the empty ones are skipped. The picture must lie within the visible area.
    for (const Area& bar : {Area{all.x, all.y, all.width, picture.y - all.y},
                            Area{all.x, bottom, all.width, all.y + all.height - bottom},
                            Area{all.x, picture.y, picture.x - all.x, picture.height},
                            Area{right, picture.y, all.x + all.width - right, picture.height}}) {
        if (bar.width == 0 || bar.height == 0)
            continue;
        Planes planes = layout.At(buffer, bar);
        const std::ptrdiff_t strides[4] = {planes.strides[0], planes.strides[1], planes.strides[2]};
        Check(av_image_fill_black(planes.data, strides, layout.kind->format, AVCOL_RANGE_MPEG,
                                  bar.width, bar.height),
              "drawing the bars");
    }
}

// A frame over memory that stays its owner's: libswscale takes a reference to each picture that
// it scales, and would copy one that has none.
Frame FrameOver(const Planes& planes, std::span<BYTE> memory, AVPixelFormat format, int width,
                int height)
{
    Frame frame{Allocated(av_frame_alloc())};
    frame->buf[0] = Allocated(av_buffer_create(
        memory.data(), memory.size(), [](void*, std::uint8_t*) {}, nullptr, 0));
    std::ranges::copy(planes.data, frame->data);
    std::ranges::copy(planes.strides, frame->linesize);
    frame->format = format;
    frame->width = width;
    frame->height = height;
    return frame;
}

} // namespace

std::span<const PixelKind> PixelKinds()
{
    // Static because layouts keep pointers to these entries. Windows stores its RGB kinds with the
    // blue byte first, hence the BGR formats. YV12 differs from IYUV only in having Cr before Cb,
    // which the last flag records.
    static const PixelKind kinds[] = {{MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P, 12, true},
                                      {MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422, 16},
                                      {MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0, 32},
                                      {MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24},
                                      {MEDIASUBTYPE_RGB565, AV_PIX_FMT_RGB565LE, 16},
                                      {MEDIASUBTYPE_UYVY, AV_PIX_FMT_UYVY422, 16},
                                      {MEDIASUBTYPE_YVYU, AV_PIX_FMT_YVYU422, 16},
                                      {MEDIASUBTYPE_NV12, AV_PIX_FMT_NV12, 12},
                                      {MEDIASUBTYPE_IYUV, AV_PIX_FMT_YUV420P, 12},
                                      {kSubtypeI420, AV_PIX_FMT_YUV420P, 12}};
    return kinds;
}

PictureLayout PictureLayout::Tight(const PixelKind& kind, int width, int height)
{
    return {&kind, width, height, kind.IsRgb(), {0, 0, width, height}};
}

int PictureLayout::Stride() const
{
    // Packed rows are padded to 4 bytes: 5 pixels of 24 bits make 120 bits, and (120 + 31) / 32 *
    // 4 gives 16 bytes. A planar row has one byte of luma per pixel.
    return kind->IsPlanar() ? pitch : (pitch * kind->bits + 31) / 32 * 4;
}

std::size_t PictureLayout::Bytes() const
{
    const std::size_t first = std::size_t(Stride()) * rows;
    // The colour adds half as much again: 1920 by 1080 takes 2,073,600 bytes plus 1920 * 540, in
    // all 3,110,400. An odd pitch is rounded down, as it is in At.
    return kind->IsPlanar() ? first + std::size_t(pitch & ~1) * (rows / 2) : first;
}

Planes PictureLayout::At(std::uint8_t* buffer, const Area& area) const
{
    const std::ptrdiff_t stride = Stride();
    if (!kind->IsPlanar()) {
        // A bottom-up picture stores its top row last: of 1080 rows, area.y 0 is stored row 1079,
        // and the negative stride walks back from there.
        const int row = bottomUp ? rows - 1 - area.y : area.y;
        return {{buffer + row * stride + area.x * kind->bits / 8},
                {bottomUp ? -Stride() : Stride()}};
    }
    std::uint8_t* luma = buffer + area.y * stride + area.x;
    std::uint8_t* chroma = buffer + rows * stride;
    // NV12 has a two-byte colour pair for every two columns, so the offset in bytes is area.x
    // itself. It must be even, or the pairs would be split.
    if (kind->format == AV_PIX_FMT_NV12)
        return {{luma, chroma + std::ptrdiff_t{area.y / 2} * (pitch & ~1) + area.x},
                {pitch, pitch & ~1}};
    const int half = pitch / 2;
    std::uint8_t* first = chroma + std::ptrdiff_t{area.y / 2} * half + area.x / 2;
    std::uint8_t* second = first + std::ptrdiff_t{rows / 2} * half;
    // The planes come out as Y, Cb, Cr whatever their order in the buffer, so YV12 needs no
    // special case when drawing.
    return {{luma, kind->crFirst ? second : first, kind->crFirst ? first : second},
            {pitch, half, half}};
}

std::optional<VideoFormat> VideoFormat::Of(const AM_MEDIA_TYPE& type, PIN_DIRECTION side)
{
    const auto kinds = PixelKinds();
    const auto kind = std::ranges::find(kinds, type.subtype, &PixelKind::subtype);
    if (type.majortype != MEDIATYPE_Video || kind == kinds.end())
        return {};
    std::optional<VideoFormat> format;
    if (const auto* header = FormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2))
        format = Read(*header, *kind, side);
    else if (const auto* older = FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo))
        format = Read(*older, *kind, side);
    // Read tests the size of the bitmap, not of the part shown, so a rectangle one pixel wide in a
    // large YUV bitmap is only refused here.
    if (format && !kind->IsRgb() &&
        std::min(format->layout.visible.width, format->layout.visible.height) < 2)
        return {};
    return format;
}

CMediaType VideoFormat::Type(REFGUID formatType) const
{
    CMediaType type(MEDIATYPE_Video, layout.kind->subtype);
    type.SetSampleSize(static_cast<ULONG>(layout.Bytes()));
    const std::span masks{reinterpret_cast<const BYTE*>(kRgb565Masks),
                          type.subtype == MEDIASUBTYPE_RGB565 ? sizeof kRgb565Masks : 0};
    // The older header has no room for the interlacing and the aspect ratio, so both are lost with
    // it.
    if (formatType == FORMAT_VideoInfo) {
        type.SetFormat(formatType, HeaderOf<VIDEOINFOHEADER>(*this), masks);
        return type;
    }
    auto header = HeaderOf<VIDEOINFOHEADER2>(*this);
    header.dwInterlaceFlags = interlace;
    header.dwPictAspectRatioX = aspect.num;
    header.dwPictAspectRatioY = aspect.den;
    type.SetFormat(formatType, header, masks);
    return type;
}

void Scaler::Free::operator()(SwsContext* context) const
{
    sws_freeContext(context);
}

std::optional<Scaler::Shape> Scaler::ShapeOf(const PictureLayout& from, const PictureLayout& to,
                                             const Area& area, Options options)
{
    const Area& visible = from.visible;
    const AVPixelFormat format = to.kind->format;
    // The comparison is of libav formats, not subtypes: YV12 to IYUV, or bottom-up to top-down
    // RGB, is a plain copy, since At already allows for the differences.
    if (from.kind->format == format && visible.width == area.width && visible.height == area.height)
        return {};
    // A field needs an even number of rows for its subsampled colour, hence the multiples of 4.
    // 1080 rows give two fields of 540; 1082 would give 541 each, so that picture is scaled whole.
    const int fields = options.fields && visible.height % 4 == 0 && area.height % 4 == 0 ? 2 : 1;
    return Shape{fields,
                 visible.width,
                 visible.height / fields,
                 from.kind->format,
                 area.width,
                 area.height / fields,
                 format,
                 options.method};
}

// Builds the context ahead, so that the first Draw need not. A failure is dropped here because
// Draw asks ContextFor again and reports it then. Layouts that have no kind yet are passed over.
void Scaler::Prepare(const PictureLayout& from, const PictureLayout& to, const Area& area,
                     Options options) noexcept
{
    if (!from.kind || !to.kind)
        return;
    try {
        if (const std::optional<Shape> shape = ShapeOf(from, to, area, options))
            ContextFor(*shape);
    } catch (...) {
        Release();
    }
}

void Scaler::Release()
{
    m_context.reset();
    m_shape = {};
}

SwsContext* Scaler::ContextFor(const Shape& shape)
{
    if (m_context && shape == m_shape)
        return m_context.get();
    Release();
    constexpr int kMethods[] = {SWS_BICUBIC, SWS_BILINEAR, SWS_LANCZOS};
    std::unique_ptr<SwsContext, Free> context{Allocated(sws_alloc_context())};
    const std::pair<const char*, std::int64_t> options[] = {{"srcw", shape.fromWidth},
                                                            {"srch", shape.fromHeight},
                                                            {"src_format", shape.fromFormat},
                                                            {"dstw", shape.toWidth},
                                                            {"dsth", shape.toHeight},
                                                            {"dst_format", shape.toFormat},
                                                            {"sws_flags", kMethods[shape.method]},
                                                            {"threads", kScalingThreads}};
    for (const auto& [name, value] : options)
        Check(av_opt_set_int(context.get(), name, value, 0), "setting up libswscale");
    if (sws_init_context(context.get(), nullptr, nullptr) < 0)
        Fail("libswscale cannot convert between these pictures");
    // Stored only after everything has succeeded, so m_context is either null or fits m_shape.
    // After a failure the next call tries afresh.
    m_context = std::move(context);
    m_shape = shape;
    return m_context.get();
}

void Scaler::Draw(const PictureLayout& from, std::span<BYTE> source, const PictureLayout& to,
                  std::span<BYTE> target, const Area& area, Options options)
{
    // What follows works through bare pointers derived from the layouts, so both sizes are tested
    // before anything is written.
    if (source.size() < from.Bytes() || target.size() < to.Bytes())
        Fail("a sample is too small for its picture", VFW_E_BUFFER_OVERFLOW);
    FillBars(to, target.data(), area);
    const Area& visible = from.visible;
    const AVPixelFormat format = to.kind->format;
    const Planes wanted = to.At(target.data(), area);
    const std::optional<Shape> shape = ShapeOf(from, to, area, options);
    if (!shape)
        return CopyPlanes(from.At(source.data(), visible), wanted, format, area.width, area.height);

    // When a row ends within a vector, reading the last one may run past the sample, so a sample
    // without 256 spare bytes is copied to a buffer that has them. A width of 1366 leaves 22
    // pixels over; 1920 is 30 * 64 and needs no copy.
    if (visible.width % kVectorPixels != 0 && source.size() < from.Bytes() + kVectorBytes) {
        m_paddedSource.resize(from.Bytes() + kVectorBytes);
        std::copy_n(source.data(), from.Bytes(), m_paddedSource.data());
        source = m_paddedSource;
    }
    // libswscale may write into the target only if its whole vectors end where the rows do.
    // Otherwise they would spill over the bars or past the buffer, so the picture goes to the
    // scratch frame first. One of 1440 pixels at x 240 takes that way.
    const bool direct = area.width % kVectorPixels == 0 && area.x == 0 &&
                        to.pitch % kVectorPixels == 0 &&
                        reinterpret_cast<std::uintptr_t>(target.data()) % 16 == 0;
    if (!direct && (!m_scratch || m_scratch->format != format || m_scratch->width != area.width ||
                    m_scratch->height != area.height))
        m_scratch = NewPicture(format, area.width, area.height);

    SwsContext* context = ContextFor(*shape);
    const int fields = shape->fields;
    const std::span<BYTE> output =
        direct ? target : std::span<BYTE>(m_scratch->buf[0]->data, m_scratch->buf[0]->size);
    // Both fields have the same shape, so one context serves them. Each is read from and written
    // to its own alternate rows, which keeps them interleaved.
    for (int field = 0; field < fields; ++field) {
        const Frame in = FrameOver(Field(from.At(source.data(), visible), field, fields), source,
                                   shape->fromFormat, shape->fromWidth, shape->fromHeight);
        const Frame out = FrameOver(Field(direct ? wanted : PlanesOf(*m_scratch), field, fields),
                                    output, shape->toFormat, shape->toWidth, shape->toHeight);
        Check(sws_scale_frame(context, out.get(), in.get()), "scaling a picture");
    }
    if (!direct)
        CopyPlanes(PlanesOf(*m_scratch), wanted, format, area.width, area.height);
}

void CopyPlanes(const Planes& from, const Planes& to, AVPixelFormat format, int width, int height)
{
    // Only the given width is copied, so whatever lies beyond it in the target's rows stays.
    // Strides of opposite sign turn the picture over.
    Planes target = to;
    av_image_copy(target.data, target.strides, const_cast<const std::uint8_t**>(from.data),
                  from.strides, format, width, height);
}

Planes PlanesOf(const AVFrame& frame)
{
    return {{frame.data[0], frame.data[1], frame.data[2]},
            {frame.linesize[0], frame.linesize[1], frame.linesize[2]}};
}

Frame NewPicture(AVPixelFormat format, int width, int height)
{
    Frame frame{Allocated(av_frame_alloc())};
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Padding the rows to 64 bytes gives libswscale room to finish its vectors within the frame.
    Check(av_frame_get_buffer(frame.get(), kVectorPixels), "allocating a picture");
    return frame;
}

} // namespace zelto::companion
