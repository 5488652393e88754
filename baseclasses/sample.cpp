#include "baseclasses/sample.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zelto {

CMediaSample::CMediaSample(IMemAllocator& allocator, std::span<BYTE> buffer)
    : m_buffer(buffer), m_allocator(allocator), m_state{static_cast<LONG>(buffer.size())}
{
}

void CMediaSample::FinalRelease()
{
    m_state = {GetSize()};
    // This may destroy the allocator, and the sample with it.
    m_allocator.ReleaseBuffer(this);
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** buffer)
{
    return SetOut(buffer, m_buffer.data());
}

STDMETHODIMP_(LONG) CMediaSample::GetSize()
{
    return static_cast<LONG>(m_buffer.size());
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    if (!start || !stop)
        return E_POINTER;
    if (!(m_state.flags & AM_SAMPLE_TIMEVALID))
        return VFW_E_SAMPLE_TIME_NOT_SET;
    const bool hasStop = m_state.flags & AM_SAMPLE_STOPVALID;
    *start = m_state.start;
    *stop = hasStop ? m_state.stop : m_state.start + 1;
    return hasStop ? S_OK : VFW_S_NO_STOP_TIME;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop)
{
    m_state.start = start ? *start : 0;
    m_state.stop = stop ? *stop : 0;
    SetFlag(AM_SAMPLE_TIMEVALID, start);
    return SetFlag(AM_SAMPLE_STOPVALID, start && stop);
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length)
{
    if (length < 0 || length > GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    m_state.length = length;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** type)
{
    RETURN_IF_FAILED(SetOut(type, nullptr));
    return m_state.type ? m_state.type->CopyTo(type) : S_FALSE;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* type)
{
    return Guarded([&] {
        m_state.type = type ? std::optional<CMediaType>(*type) : std::nullopt;
        return SetFlag(AM_SAMPLE_TYPECHANGED, type);
    });
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL on)
{
    return SetFlag(AM_SAMPLE_DATADISCONTINUITY, on);
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    if (!m_state.mediaTime)
        return VFW_E_MEDIA_TIME_NOT_SET;
    RETURN_IF_FAILED(SetOut(start, m_state.mediaTime->first));
    return SetOut(stop, m_state.mediaTime->second);
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* stop)
{
    if (start && !stop)
        return E_POINTER;
    m_state.mediaTime = start ? std::optional(std::pair(*start, *stop)) : std::nullopt;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD size, BYTE* properties)
{
    if (size == 0)
        return S_OK;
    if (!properties)
        return E_POINTER;
    AM_SAMPLE2_PROPERTIES all = Properties();
    all.cbData = std::min<DWORD>(size, sizeof all);
    std::memcpy(properties, &all, all.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD size, const BYTE* properties)
{
    if (size == 0)
        return S_OK;
    if (!properties)
        return E_POINTER;
    // A short record changes only the fields that it reaches.
    const AM_SAMPLE2_PROPERTIES old = Properties();
    AM_SAMPLE2_PROPERTIES next = old;
    std::memcpy(&next, properties, std::min<size_t>(size, sizeof next));
    if ((next.pbBuffer && next.pbBuffer != old.pbBuffer) ||
        (next.cbBuffer && next.cbBuffer != old.cbBuffer) || next.lActual < 0 ||
        next.lActual > old.cbBuffer)
        return E_INVALIDARG;

    const bool hasType = next.dwSampleFlags & AM_SAMPLE_TYPECHANGED;
    if (hasType && !next.pMediaType)
        return E_POINTER;
    RETURN_IF_FAILED(SetMediaType(hasType ? next.pMediaType : nullptr));
    m_state.length = next.lActual;
    m_state.flags = next.dwSampleFlags;
    m_state.typeSpecificFlags = next.dwTypeSpecificFlags;
    m_state.streamId = next.dwStreamId;
    m_state.start = next.tStart;
    m_state.stop = next.tStop;
    return S_OK;
}

HRESULT CMediaSample::SetFlag(DWORD flag, bool on)
{
    m_state.flags = on ? m_state.flags | flag : m_state.flags & ~flag;
    return S_OK;
}

AM_SAMPLE2_PROPERTIES CMediaSample::Properties()
{
    return {.cbData = sizeof(AM_SAMPLE2_PROPERTIES),
            .dwTypeSpecificFlags = m_state.typeSpecificFlags,
            .dwSampleFlags = m_state.flags,
            .lActual = m_state.length,
            .tStart = m_state.start,
            .tStop = m_state.stop,
            .dwStreamId = m_state.streamId,
            .pMediaType = m_state.type ? &*m_state.type : nullptr,
            .pbBuffer = SampleBuffer(this).data(),
            .cbBuffer = GetSize()};
}

std::span<BYTE> SampleBuffer(IMediaSample* sample)
{
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer)) || !buffer)
        return {};
    return {buffer, static_cast<size_t>(std::max<LONG>(sample->GetSize(), 0))};
}

std::span<BYTE> SampleData(IMediaSample* sample)
{
    const std::span<BYTE> buffer = SampleBuffer(sample);
    const size_t length = std::max<LONG>(sample->GetActualDataLength(), 0);
    return buffer.first(std::min(length, buffer.size()));
}

HRESULT SetSampleData(IMediaSample* sample, std::span<const BYTE> data)
{
    const std::span<BYTE> buffer = SampleBuffer(sample);
    if (data.size() > buffer.size())
        return VFW_E_BUFFER_OVERFLOW;
    std::ranges::copy(data, buffer.begin());
    return sample->SetActualDataLength(static_cast<LONG>(data.size()));
}

std::optional<CMediaType> SampleType(IMediaSample* sample)
{
    AM_MEDIA_TYPE* type = nullptr;
    if (sample->GetMediaType(&type) != S_OK || !type)
        return std::nullopt;
    return CMediaType::Adopt(type);
}

AM_SAMPLE2_PROPERTIES SampleProperties(IMediaSample* sample)
{
    AM_SAMPLE2_PROPERTIES properties{.cbData = sizeof properties};
    const auto extended = Query<IMediaSample2>(sample);
    if (extended && SUCCEEDED(extended->GetProperties(sizeof properties,
                                                      reinterpret_cast<BYTE*>(&properties)))) {
        properties.pMediaType = nullptr;
        return properties;
    }

    const HRESULT timed = sample->GetTime(&properties.tStart, &properties.tStop);
    properties.dwSampleFlags =
        (SUCCEEDED(timed) ? AM_SAMPLE_TIMEVALID : 0) | (timed == S_OK ? AM_SAMPLE_STOPVALID : 0) |
        (sample->IsSyncPoint() == S_OK ? AM_SAMPLE_SPLICEPOINT : 0) |
        (sample->IsPreroll() == S_OK ? AM_SAMPLE_PREROLL : 0) |
        (sample->IsDiscontinuity() == S_OK ? AM_SAMPLE_DATADISCONTINUITY : 0) |
        (SampleType(sample) ? AM_SAMPLE_TYPECHANGED : 0);
    properties.lActual = sample->GetActualDataLength();
    properties.pbBuffer = SampleBuffer(sample).data();
    properties.cbBuffer = sample->GetSize();
    return properties;
}

HRESULT SetSampleProperties(IMediaSample* sample, const AM_SAMPLE2_PROPERTIES& properties)
{
    constexpr DWORD kTypeFlag = AM_SAMPLE_TYPECHANGED;
    AM_SAMPLE2_PROPERTIES next = properties;
    const DWORD flags = next.dwSampleFlags;
    if (const auto extended = Query<IMediaSample2>(sample)) {
        std::optional<CMediaType> type = SampleType(sample);
        next.cbData = offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer);
        next.dwSampleFlags = type ? flags | kTypeFlag : flags & ~kTypeFlag;
        next.lActual = sample->GetActualDataLength();
        next.pMediaType = type ? &*type : nullptr;
        return extended->SetProperties(next.cbData, reinterpret_cast<const BYTE*>(&next));
    }

    RETURN_IF_FAILED(sample->SetTime(flags & AM_SAMPLE_TIMEVALID ? &next.tStart : nullptr,
                                     flags & AM_SAMPLE_STOPVALID ? &next.tStop : nullptr));
    RETURN_IF_FAILED(sample->SetSyncPoint((flags & AM_SAMPLE_SPLICEPOINT) != 0));
    RETURN_IF_FAILED(sample->SetPreroll((flags & AM_SAMPLE_PREROLL) != 0));
    return sample->SetDiscontinuity((flags & AM_SAMPLE_DATADISCONTINUITY) != 0);
}

HRESULT CopySample(IMediaSample* from, IMediaSample* to)
{
    RETURN_IF_FAILED(SetSampleData(to, SampleData(from)));
    RETURN_IF_FAILED(SetSampleProperties(to, SampleProperties(from)));
    if (std::optional<CMediaType> type = SampleType(from))
        RETURN_IF_FAILED(to->SetMediaType(&*type));
    LONGLONG start, stop;
    return from->GetMediaTime(&start, &stop) == S_OK ? to->SetMediaTime(&start, &stop) : S_OK;
}

} // namespace zelto
