/*
 * Takes one YV12 buffer at a time and has a derived class's Apply turn it into another. The input
 * type has to be set before an output type is offered, and both before ProcessOutput does any
 * work. ProcessInput just keeps the buffer; ProcessOutput takes it, works out where the planes lie
 * from the two kept types, and calls Apply.
 */
#include "examples/video_effect.h"

#include <dvdmedia.h>
#include <mediaerr.h>

#include <algorithm>

namespace zelto::example {
namespace {

// How a buffer holds its picture. The type's width is the stride, which may include padding.
struct Layout {
    size_t stride = 0;
    size_t rows = 0;

    // Each chroma plane has half the stride and half the rows, rounded down: 640 by 480 gives
    // 307200 + 2 * 76800 = 460800 bytes.
    size_t Bytes() const { return stride * rows + 2 * (stride / 2) * (rows / 2); }

    // The planes start where this layout's stride and rows put them, V before U; width and height
    // limit just the area shown, and may be smaller.
    Picture In(BYTE* data, size_t width, size_t height) const
    {
        const Plane v{data + stride * rows, stride / 2, width / 2, height / 2};
        const Plane u{v.data + v.stride * (rows / 2), v.stride, v.width, v.height};
        return {{data, stride, width, height}, v, u};
    }
};

// Empty for a type that is not YV12 video of a sensible size.
Layout LayoutOf(const AM_MEDIA_TYPE& type)
{
    // Keeps the byte count at 402653184 or less, which fits a DWORD.
    constexpr LONG kLongestSide = 16384;
    BITMAPINFOHEADER bitmap{};
    if (const auto format = FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo))
        bitmap = format->bmiHeader;
    if (const auto format = FormatAs<VIDEOINFOHEADER2>(type, FORMAT_VideoInfo2))
        bitmap = format->bmiHeader;
    // A negative height is valid in this header. Widening first keeps the lowest LONG from
    // overflowing when negated.
    const LONGLONG rows = std::abs(LONGLONG{bitmap.biHeight});
    if (type.subtype != MEDIASUBTYPE_YV12 || bitmap.biWidth < 0 || bitmap.biWidth > kLongestSide ||
        rows > kLongestSide)
        return {};
    return {static_cast<size_t>(bitmap.biWidth), static_cast<size_t>(rows)};
}

HRESULT SetType(std::optional<CMediaType>& kept, const DMO_MEDIA_TYPE* given, DWORD flags)
{
    // Comes before the check of the type, since a caller that clears may pass null.
    if (flags & DMO_SET_TYPEF_CLEAR) {
        kept.reset();
        return S_OK;
    }
    const auto type = reinterpret_cast<const AM_MEDIA_TYPE*>(given);
    if (!type || LayoutOf(*type).Bytes() == 0)
        return DMO_E_TYPE_NOT_ACCEPTED;
    return Guarded([&] {
        // A test gives the same verdict but leaves the kept type as it was.
        if (!(flags & DMO_SET_TYPEF_TEST_ONLY))
            kept = *type;
        return S_OK;
    });
}

HRESULT OfferOnly(const CMediaType& offered, DWORD position, DMO_MEDIA_TYPE* type)
{
    return position == 0 ? offered.CopyTo(reinterpret_cast<AM_MEDIA_TYPE*>(type))
                         : DMO_E_NO_MORE_ITEMS;
}

} // namespace

STDMETHODIMP VideoEffect::GetStreamCount(DWORD* inputs, DWORD* outputs)
{
    RETURN_IF_FAILED(SetOut(inputs, 1));
    return SetOut(outputs, 1);
}

STDMETHODIMP VideoEffect::GetInputType(DWORD, DWORD position, DMO_MEDIA_TYPE* type)
{
    return OfferOnly(CMediaType(MEDIATYPE_Video, MEDIASUBTYPE_YV12), position, type);
}

STDMETHODIMP VideoEffect::GetOutputType(DWORD, DWORD position, DMO_MEDIA_TYPE* type)
{
    // The output is offered in the input's own type, so there is nothing to offer until that is
    // set.
    return m_inputType ? OfferOnly(*m_inputType, position, type) : DMO_E_TYPE_NOT_SET;
}

STDMETHODIMP VideoEffect::SetInputType(DWORD, const DMO_MEDIA_TYPE* type, DWORD flags)
{
    return SetType(m_inputType, type, flags);
}

STDMETHODIMP VideoEffect::SetOutputType(DWORD, const DMO_MEDIA_TYPE* type, DWORD flags)
{
    return SetType(m_outputType, type, flags);
}

STDMETHODIMP VideoEffect::GetOutputSizeInfo(DWORD, DWORD* size, DWORD* alignment)
{
    if (!m_outputType)
        return DMO_E_TYPE_NOT_SET;
    RETURN_IF_FAILED(SetOut(alignment, 1));
    return SetOut(size, LayoutOf(*m_outputType).Bytes());
}

STDMETHODIMP VideoEffect::ProcessInput(DWORD, IMediaBuffer* buffer, DWORD, REFERENCE_TIME,
                                       REFERENCE_TIME)
{
    // A second buffer is refused until ProcessOutput or Flush has let go of the first.
    if (m_input)
        return DMO_E_NOTACCEPTING;
    m_input = buffer;
    return buffer ? S_OK : E_POINTER;
}

STDMETHODIMP VideoEffect::ProcessOutput(DWORD, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers, DWORD*)
{
    if (count != 1 || !buffers || !buffers->pBuffer)
        return E_INVALIDARG;
    if (!m_inputType || !m_outputType)
        return DMO_E_TYPE_NOT_SET;
    // Moved out, so that a failure further down also drops this buffer and the next input is
    // accepted.
    const ComPtr<IMediaBuffer> input = std::move(m_input);
    if (!input)
        return S_FALSE;

    IMediaBuffer* output = buffers->pBuffer;
    BYTE *source, *target;
    DWORD length, room;
    RETURN_IF_FAILED(input->GetBufferAndLength(&source, &length));
    RETURN_IF_FAILED(output->GetBufferAndLength(&target, nullptr));
    RETURN_IF_FAILED(output->GetMaxLength(&room));
    const Layout from = LayoutOf(*m_inputType), to = LayoutOf(*m_outputType);
    if (length < from.Bytes() || room < to.Bytes())
        return E_INVALIDARG;

    // The types are accepted independently and may differ: strides of 704 and 640 give a width of
    // 640, the part that both hold.
    const size_t width = std::min(from.stride, to.stride), height = std::min(from.rows, to.rows);
    Apply(from.In(source, width, height), to.In(target, width, height));
    return output->SetLength(static_cast<DWORD>(to.Bytes()));
}

STDMETHODIMP VideoEffect::Flush()
{
    m_input.Reset();
    return S_OK;
}

} // namespace zelto::example
