/*
 * Locates the picture inside the YV12 bitmap that a media type describes, and turns that into
 * plane pointers for a codec. Of checks the sizes and the rectangle once, and the pointer
 * arithmetic of GetPlanes and GetJoinedPlanes relies on those checks. EncoderInput derives the
 * frame rate and pixel aspect from the same format.
 */
#include "encoders/input_geometry.h"

#include "baseclasses/sample.h"

#include <algorithm>
#include <limits>

namespace zelto {
namespace {

// YV12 takes three bytes for two pixels, so Of admits 1,431,655,764 pixels at most, which make
// 2,147,483,646 bytes.
constexpr std::int64_t kLargestInt = std::numeric_limits<std::int32_t>::max();

} // namespace

std::optional<InputGeometry> InputGeometry::Of(const AM_MEDIA_TYPE& type)
{
    const CVideoInfoHeader2 format(&type);
    const LONG stride = format.bmiHeader.biWidth;
    // Widened before abs, because the lowest LONG has no positive counterpart in 32 bits.
    const std::int64_t rows = std::abs(std::int64_t{format.bmiHeader.biHeight});
    // A sample's length is a LONG.
    if (stride <= 0 || rows == 0 || stride * rows > kLargestInt / 3 * 2)
        return std::nullopt;
    RECT area = format.rcSource;
    if (area.right <= area.left || area.bottom <= area.top)
        area = {0, 0, stride, static_cast<LONG>(rows)};
    if (area.left < 0 || area.top < 0 || area.right > stride || area.bottom > rows)
        return std::nullopt;
    return InputGeometry{.stride = stride,
                         .rows = static_cast<int>(rows),
                         .left = area.left,
                         .top = area.top,
                         .width = area.right - area.left,
                         .height = area.bottom - area.top};
}

bool InputGeometry::HasWholeChroma() const
{
    // The sample's chroma size rounds down while the picture's need rounds up: a width of 5 needs
    // 3 columns, which a stride of 6 has and one of 5 lacks.
    return left / 2 + (width + 1) / 2 <= ChromaStride() && top / 2 + (height + 1) / 2 <= rows / 2;
}

HRESULT InputGeometry::GetPlanes(IMediaSample* sample, PicturePlanes& planes) const
{
    BYTE* data = nullptr;
    RETURN_IF_FAILED(sample->GetPointer(&data));
    const int lumaSize = stride * rows;
    const int chromaSize = ChromaStride() * (rows / 2);
    if (std::ssize(SampleData(sample)) < lumaSize + 2 * chromaSize)
        return VFW_E_BUFFER_UNDERFLOW;
    // YV12 stores Cr before Cb, each halved in both directions.
    const BYTE* cr = data + lumaSize + top / 2 * ChromaStride() + left / 2;
    planes = {.y = data + top * stride + left, .cb = cr + chromaSize, .cr = cr};
    return S_OK;
}

HRESULT InputGeometry::GetJoinedPlanes(IMediaSample* sample, std::vector<BYTE>& scratch,
                                       BYTE*& bitmap) const
{
    PicturePlanes planes;
    RETURN_IF_FAILED(GetPlanes(sample, planes));
    // A height equal to the rows implies a top of 0. A width below the stride needs no copy, as
    // the result keeps the full stride.
    if (left == 0 && height == rows)
        return sample->GetPointer(&bitmap);
    scratch.resize(stride * (height + (height + 1) / 2));
    BYTE* next = bitmap = scratch.data();
    const auto append = [&](const BYTE* plane, int divisor) {
        const int step = stride / divisor;
        for (int row = 0; row < height / divisor; ++row, next += step)
            std::copy_n(plane + row * step, width / divisor, next);
    };
    append(planes.y, 1);
    append(planes.cr, 2);
    append(planes.cb, 2);
    return S_OK;
}

std::optional<FrameRate> EncoderInput::Rate() const
{
    // Ten thousand frames a second; any rate up to that has room to double.
    constexpr REFERENCE_TIME kShortestFrame = 1000;
    if (format.AvgTimePerFrame < kShortestFrame)
        return std::nullopt;
    const FrameRate rate = FrameRateFromAvgTimePerFrame(format.AvgTimePerFrame);
    return rate.rate != 0 ? std::optional(rate) : std::nullopt;
}

AspectRatio EncoderInput::PixelAspect() const
{
    return PixelAspectRatio8(geometry.width, geometry.height,
                             {format.dwPictAspectRatioX, format.dwPictAspectRatioY});
}

} // namespace zelto
