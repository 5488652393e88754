#include "mp4/muxer_pins.h"

#include "baseclasses/pin_lookup.h"
#include "core/trace.h"
#include "mp4/muxer_filter.h"
#include "mp4/track_kinds.h"

#include <cstring>

namespace zelto {

CMuxerInputPin::CMuxerInputPin(CMpeg4Mux& owner, std::wstring name)
    : Implements(owner, std::move(name)), m_owner(owner)
{
}

HRESULT CMuxerInputPin::CheckMediaType(const CMediaType& type)
{
    const MuxerTrackType kind = TrackType(type);
    kMuxerLog.Progress("CMuxerInputPin::CheckMediaType type %d", static_cast<int>(kind));
    // Only a new connection brings a writer of another kind, and that needs a stopped filter.
    if (m_active && kind != m_track->GetTrackType())
        return S_FALSE;
    return CheckTrackMediaType(type) ? S_OK : S_FALSE;
}

HRESULT CMuxerInputPin::CompleteConnect(IPin*)
{
    m_track = m_owner.Core().AddTrack(CurrentMediaType());
    return m_track ? S_OK : VFW_E_CANNOT_CONNECT;
}

HRESULT CMuxerInputPin::BreakConnect()
{
    m_owner.Core().RemoveTrack(std::exchange(m_track, nullptr));
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP CMuxerInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* required)
{
    return SetOut(required, ALLOCATOR_PROPERTIES{.cBuffers = m_track ? 4 : 8, .cbAlign = 1});
}

HRESULT CMuxerInputPin::Active()
{
    const CAutoLock lock(m_receiveLock);
    m_ended = false;
    m_receivedDuration = 0;
    m_samplesReceived = 0;
    m_interleaved = m_owner.IsSyncOn() && !m_track->IsSparse();
    ExpectMore();
    m_active = true;
    return CBaseInputPin::Active();
}

void CMuxerInputPin::ExpectMore()
{
    m_track->Expect(m_interleaved);
}

HRESULT CMuxerInputPin::Inactive()
{
    RefuseInput();
    const CAutoLock lock(m_receiveLock);
    return CBaseInputPin::Inactive();
}

STDMETHODIMP CMuxerInputPin::Receive(IMediaSample* sample)
{
    if (!m_active)
        return S_FALSE;
    const CAutoLock lock(m_receiveLock);
    return Guarded([&] {
        const HRESULT hr = CBaseInputPin::Receive(sample);
        // No end of stream gets through after this, and the other inputs would wait for ever.
        if (hr == VFW_E_INVALIDMEDIATYPE)
            EndTrack();
        // A refused type, and every sample after it, is a loss. What a flush or Stop refuses
        // belongs to no file.
        if (hr == VFW_E_INVALIDMEDIATYPE || hr == VFW_E_RUNTIME_ERROR)
            m_track->CountLost();
        return hr == S_OK ? Accept(sample) : hr;
    });
}

HRESULT CMuxerInputPin::Accept(IMediaSample* sample)
{
    if (const auto type = SampleType(sample); type) {
        if (const HRESULT hr = SetMediaType(*type); FAILED(hr))
            return Lose(kMuxerLog.Fail(hr, "CMuxerInputPin::Receive type refused"));
    }
    ++m_samplesReceived;
    if (SampleProps().dwSampleFlags & AM_SAMPLE_STOPVALID)
        m_receivedDuration += SampleProps().tStop - SampleProps().tStart;
    return Write(sample);
}

HRESULT CMuxerInputPin::Write(IMediaSample* sample)
{
    const HRESULT hr = Guarded([&] {
        if (const auto type = SampleType(sample))
            RETURN_IF_FAILED(m_track->SetMediaType(*type));
        return m_track->WriteSample(sample);
    });
    // A writer's S_FALSE for a dropped sample would tell the upstream filter to stop. A failed
    // write to the file is counted by the core, against the track whose sample it was.
    if (FAILED(hr) && !m_track->TakeWriteFailure())
        return Lose(hr);
    return FAILED(hr) ? m_owner.AbortStreaming(hr) : S_OK;
}

HRESULT CMuxerInputPin::Lose(HRESULT failure)
{
    m_track->CountLost();
    return m_owner.AbortStreaming(failure);
}

STDMETHODIMP CMuxerInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    kMuxerLog.Progress("CMuxerInputPin::NewSegment");
    const CAutoLock lock(m_receiveLock);
    return CBaseInputPin::NewSegment(start, stop, rate);
}

STDMETHODIMP CMuxerInputPin::EndOfStream()
{
    kMuxerLog.Progress("CMuxerInputPin::EndOfStream");
    const CAutoLock lock(m_receiveLock);
    if (const HRESULT hr = CheckStreaming(); hr != S_OK)
        return hr;
    // A pin that takes no part in this run has nothing to end.
    if (m_active)
        EndTrack();
    kMuxerLog.Progress("CMuxerInputPin::EndOfStream exit");
    return S_OK;
}

void CMuxerInputPin::EndTrack()
{
    if (const HRESULT hr = Guarded([&] { return m_track->Flush(); }); FAILED(hr))
        Lose(hr);
    m_track->End();
    m_ended = true;
    m_owner.OnEndOfStream();
}

// A pin's flush counts once with the filter, however often it is begun or ended.
STDMETHODIMP CMuxerInputPin::BeginFlush()
{
    const bool flushing = IsFlushing();
    RETURN_IF_FAILED(CBaseInputPin::BeginFlush());
    if (!flushing)
        m_owner.BeginFlush();
    return S_OK;
}

STDMETHODIMP CMuxerInputPin::EndFlush()
{
    // After a seek the stream plays again, up to an end of its own.
    if (m_ended.exchange(false))
        ExpectMore();
    const bool flushing = IsFlushing();
    const HRESULT hr = CBaseInputPin::EndFlush();
    if (flushing)
        m_owner.EndFlush();
    return hr;
}

STDMETHODIMP CMuxerInputPin::Set(REFGUID set, DWORD id, void*, DWORD, void* data, DWORD dataSize)
{
    DWORD support = 0;
    RETURN_IF_FAILED(QuerySupported(set, id, &support));
    if (id != AM_PROPERTY_DVDSUBPIC_PALETTE)
        return S_OK;
    AM_PROPERTY_SPPAL palette;
    if (!data || dataSize < sizeof palette)
        return E_INVALIDARG;
    if (!m_track)
        return VFW_E_NOT_CONNECTED;
    std::memcpy(&palette, data, sizeof palette);
    m_track->SetPalette(palette);
    return S_OK;
}

STDMETHODIMP CMuxerInputPin::Get(REFGUID set, DWORD, void*, DWORD, void*, DWORD, DWORD*)
{
    return set == AM_KSPROPSETID_DvdSubPic ? E_PROP_ID_UNSUPPORTED : E_PROP_SET_UNSUPPORTED;
}

STDMETHODIMP CMuxerInputPin::QuerySupported(REFGUID set, DWORD id, DWORD* support)
{
    if (set != AM_KSPROPSETID_DvdSubPic)
        return E_PROP_SET_UNSUPPORTED;
    if (id > AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON)
        return E_PROP_ID_UNSUPPORTED;
    return SetOut(support, KSPROPERTY_SUPPORT_SET);
}

CMuxerOutputPin::CMuxerOutputPin(CMpeg4Mux& owner) : Implements(owner, L"Out"), m_owner(owner) {}

HRESULT CMuxerOutputPin::CheckMediaType(const CMediaType& type)
{
    return type.majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

HRESULT CMuxerOutputPin::GetMediaType(int position, CMediaType& type)
{
    if (position != 0)
        return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
    type = CMediaType(MEDIATYPE_Stream);
    return S_OK;
}

HRESULT CMuxerOutputPin::CompleteConnect(IPin* peer)
{
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(Query(peer, stream));
    return CBaseOutputPin::CompleteConnect(peer);
}

HRESULT CMuxerOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES&)
{
    return RequireBuffers(allocator, {.cBuffers = 2, .cbBuffer = 1024, .cbAlign = 1});
}

HRESULT CMuxerOutputPin::Active()
{
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    RETURN_IF_FAILED(Query(GetConnected(), m_stream));
    if (const auto sink = Query<IFileSinkFilter2>(FilterOf(GetConnected())))
        sink->SetMode(AM_FILE_OVERWRITE);
    return CBaseOutputPin::Active();
}

HRESULT CMuxerOutputPin::Inactive()
{
    m_stream.Reset();
    return CBaseOutputPin::Inactive();
}

} // namespace zelto
