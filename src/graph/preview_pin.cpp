/*
 * Copies YV12 and I420 frames into buffers of the pin's own allocator and delivers the copies
 * downstream. The agreed media type sets the layout of the destination, and that layout sets the
 * least buffer size to ask for. DeliverPreviewCopy then takes a buffer per frame, adopts a new
 * layout if the buffer names one, checks both sizes and copies plane by plane.
 */
#include "graph/preview_pin.h"

#include "core/video_format.h"

#include <zelto/foreign/media_subtypes.h>

#include <algorithm>

namespace zelto {
namespace {

/// Copies the part that both frames have. The buffers must hold them.
void CopyFrame(const BYTE* source, const PlanarFrame& from, BYTE* destination,
               const PlanarFrame& to)
{
    // One pass for luma and one for each chroma plane. From stride 640 to stride 704, rows of 640
    // bytes land 704 apart, then rows of 320 land 352 apart.
    for (const DWORD divisor : {1, 2, 2}) {
        const std::size_t sourceStride = from.stride / divisor, stride = to.stride / divisor;
        const std::size_t rows = std::min(from.rows, to.rows) / divisor;
        for (std::size_t row = 0; row < rows; ++row)
            std::copy_n(source + row * sourceStride, std::min(sourceStride, stride),
                        destination + row * stride);
        // Each pointer moves on by the whole plane of its own frame, even if fewer rows were
        // copied; otherwise the next plane would start at the wrong place.
        source += sourceStride * (from.rows / divisor);
        destination += stride * (to.rows / divisor);
    }
}

} // namespace

PlanarFrame PlanarFrame::Of(const AM_MEDIA_TYPE& type)
{
    // The width in the header serves as the stride. A width of zero or less gives an empty frame,
    // which DeliverPreviewCopy refuses.
    const BITMAPINFOHEADER bitmap = CVideoInfoHeader2(&type).bmiHeader;
    if ((type.subtype != MEDIASUBTYPE_YV12 && type.subtype != kSubtypeI420) || bitmap.biWidth <= 0)
        return {};
    // The height may be negative, and is widened first because the lowest LONG has no positive
    // counterpart in 32 bits.
    return {static_cast<DWORD>(bitmap.biWidth),
            static_cast<DWORD>(std::abs(LONGLONG{bitmap.biHeight}))};
}

std::uint64_t PlanarFrame::Bytes() const
{
    // Widened before multiplying, so that large sides cannot wrap. The halves round down just as
    // in CopyFrame: 720 by 576 gives 414720 + 2 * 360 * 288 = 622080.
    return std::uint64_t{stride} * rows + std::uint64_t{2} * (stride / 2) * (rows / 2);
}

CPreviewPin::CPreviewPin(CTransInPlaceFilter& tee) : CZeltoTransInPlaceOutputPin(tee, L"Preview")
{
    // A renderer that gives up must not fail the encoding.
    Queue().IgnoreFailures();
}

HRESULT CPreviewPin::CheckMediaType(const CMediaType& type)
{
    // The main stream decides the type; a renderer that wants another needs a converter.
    const CBasePin& main = m_transform.OutputPin();
    if (main.IsConnected() && type != main.CurrentMediaType())
        return VFW_E_TYPE_NOT_ACCEPTED;
    return CZeltoTransInPlaceOutputPin::CheckMediaType(type);
}

HRESULT CPreviewPin::SetMediaType(const CMediaType& type)
{
    m_destination = PlanarFrame::Of(type);
    return CZeltoTransInPlaceOutputPin::SetMediaType(type);
}

HRESULT CPreviewPin::DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator)
{
    // Calls CBaseOutputPin by name, past the in-place class, because the copies need buffers apart
    // from those of the input.
    return CBaseOutputPin::DecideAllocator(receiver, allocator);
}

HRESULT CPreviewPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request)
{
    // While the input reconnects it has no allocator to take the size from.
    const std::uint64_t bytes = m_destination.Bytes();
    // The size field is a signed LONG, so a larger value would turn negative in the cast below.
    if (bytes > INT_MAX)
        return E_OUTOFMEMORY;
    request.cbBuffer = std::max(request.cbBuffer, static_cast<LONG>(bytes));
    return CZeltoTransInPlaceOutputPin::DecideBufferSize(allocator, request);
}

HRESULT CPreviewPin::DeliverPreviewCopy(IMediaSample* input, const PlanarFrame& frame)
{
    AM_SAMPLE2_PROPERTIES properties = SampleProperties(input);
    const DWORD flags = properties.dwSampleFlags;
    ComPtr<IMediaSample> copy;
    // Times that the sample does not mark as valid are passed as null, not as numbers that mean
    // nothing.
    RETURN_IF_FAILED(Allocator()->GetBuffer(
        copy.Put(), flags & AM_SAMPLE_TIMEVALID ? &properties.tStart : nullptr,
        flags & AM_SAMPLE_STOPVALID ? &properties.tStop : nullptr,
        flags & AM_SAMPLE_SPLICEPOINT ? 0 : AM_GBF_NOTASYNCPOINT));
    // This is how a renderer names the stride of its surface.
    if (const auto type = SampleType(copy))
        m_destination = PlanarFrame::Of(*type);

    // A layout read from this copy also holds for later copies that bring no type, so the checks
    // use m_destination as it now stands.
    const std::span<BYTE> source = SampleBuffer(input), destination = SampleBuffer(copy);
    if (frame.Bytes() == 0 || m_destination.Bytes() == 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // CopyFrame checks no bounds, so both buffers must hold their whole frames here, and the
    // length set on the copy must fit too.
    if (source.size() < frame.Bytes() || destination.size() < m_destination.Bytes() ||
        properties.lActual > std::ssize(destination))
        return E_OUTOFMEMORY;
    CopyFrame(source.data(), frame, destination.data(), m_destination);
    RETURN_IF_FAILED(copy->SetActualDataLength(properties.lActual));
    RETURN_IF_FAILED(SetSampleProperties(copy, properties));
    return Deliver(copy);
}

} // namespace zelto
