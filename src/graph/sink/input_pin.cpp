/*
 * Takes samples from the host's graph and passes them to a source stream in the private graph,
 * which AttachStream sets and each call borrows through a Loan. With no stream attached, the pin
 * still connects: the profile judges the types and the forwarding allocator keeps the buffer
 * request. Receive, EndOfStream and EndStream take turns through the delivery lock, while flushes
 * and new segments go past it. Property calls go on to the pin that the stream is connected to.
 */
#include "graph/sink/input_pin.h"

#include "core/property_pages.h"
#include "core/trace.h"
#include "graph/sink/renderer.h"

#include <zelto/classes.h>
#include <zelto/profile_capabilities.h>

namespace zelto {
namespace {

ZELTO_CLSID(kAudioStreamPage, A0000034);

// As far as the pin, or else its filter, can tell.
CSourceSeeking::Segment SegmentOf(IPin* upstream)
{
    ComPtr<IMediaSeeking> seeking = Query<IMediaSeeking>(upstream);
    // QueryPinInfo hands out the filter with a reference added, which Adopt takes over so that it
    // is released.
    if (PIN_INFO info; !seeking && upstream && SUCCEEDED(upstream->QueryPinInfo(&info)))
        Query(ComPtr<IBaseFilter>::Adopt(info.pFilter), seeking);

    CSourceSeeking::Segment segment;
    // Duration and positions are asked for separately; whichever fails leaves the defaults of the
    // segment in place.
    if (LONGLONG duration; seeking && SUCCEEDED(seeking->GetDuration(&duration)))
        segment.duration = duration;
    if (LONGLONG start, stop; seeking && SUCCEEDED(seeking->GetPositions(&start, &stop))) {
        segment.start = start;
        segment.stop = stop;
    }
    return segment;
}

} // namespace

CZeltoDigitalInputPin::CZeltoDigitalInputPin(CZeltoDigitalRenderer& renderer, std::wstring name)
    : Implements(renderer, std::move(name)), m_renderer(renderer)
{
    m_canReconnectWhenActive = true;
}

UpstreamConnection CZeltoDigitalInputPin::DescribeConnection()
{
    UpstreamConnection connection{.readOnly = IsReadOnly(), .segment = SegmentOf(GetConnected())};
    // Throws if there is no connection, so a description always has a type.
    ThrowHError(ConnectionMediaType(connection.type.Put()));
    // Until an allocator is agreed on, the forwarder's remembered request stands in for its
    // properties.
    ThrowHError((Allocator() ? Allocator() : m_forwarder)->GetProperties(&connection.buffers));
    return connection;
}

void CZeltoDigitalInputPin::AttachStream(CZeltoDigitalSourceStream* stream)
{
    // Null detaches the stream and ends the forwarding. Counts and latest time start afresh either
    // way, so nothing carries over from one run to the next.
    m_link.Reset(stream);
    m_forwarder->ForwardTo(stream ? stream->Allocator() : nullptr);
    m_statistics.Reset();
    m_latestTime = 0;
}

bool CZeltoDigitalInputPin::Carries(REFGUID majorType)
{
    CMediaType type;
    return SUCCEEDED(ConnectionMediaType(type.Put())) && type.majortype == majorType;
}

HRESULT CZeltoDigitalInputPin::CheckMediaType(const CMediaType& type)
{
    // While the filter is active, the private graph has to cope with a new type, so it decides;
    // otherwise the profile does.
    if (const StreamLink::Loan stream(m_link); stream && !Filter().IsStopped())
        return stream->QueryDownstreamAccept(type);
    return CheckWithProfile(type);
}

HRESULT CZeltoDigitalInputPin::CheckWithProfile(const CMediaType& type)
{
    ComPtr<IZDEnumMediaSubtypes> subtypes;
    // If the profile offers no list of subtypes, this fails for every type, DVD subpictures
    // included.
    RETURN_IF_FAILED(Query(m_renderer.Profile(), subtypes));
    if (type.subtype == MEDIASUBTYPE_DVD_SUBPICTURE)
        return S_OK;
    // S_FALSE means refused here, so a caller must compare with S_OK and not merely test for
    // success.
    if (type.majortype != MEDIATYPE_Video && type.majortype != MEDIATYPE_Audio)
        return S_FALSE;

    const ZDStreamKind kind = type.majortype == MEDIATYPE_Video ? ZDStreamVideo : ZDStreamAudio;
    const ULONG stream = kind == ZDStreamVideo ? 0 : m_renderer.AudioStreamOf(*this);
    // Stays 0 if the count cannot be read, and the type is then refused. Only the subtype is
    // compared, not the format.
    ULONG count = 0;
    subtypes->GetMediaSubtypeCount(kind, stream, &count);
    for (ULONG i = 0; i < count; ++i) {
        GUID subtype;
        if (subtypes->GetMediaSubtype(kind, stream, i, &subtype) == S_OK && subtype == type.subtype)
            return S_OK;
    }
    return S_FALSE;
}

STDMETHODIMP CZeltoDigitalInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type)
{
    // The peer may announce a new type in this way; it takes effect with the sample that has it.
    if (connector && connector == GetConnected())
        return S_OK;
    // A new connection starts with an empty request, so that buffer sizes asked for by an earlier
    // peer do not linger.
    if (!IsConnected())
        m_forwarder->Remember({});
    return CRenderedInputPin::ReceiveConnection(connector, type);
}

STDMETHODIMP CZeltoDigitalInputPin::GetAllocator(IMemAllocator** allocator)
{
    return m_allocator ? m_allocator.CopyTo(allocator) : m_forwarder.CopyTo(allocator);
}

STDMETHODIMP CZeltoDigitalInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    RETURN_IF_FAILED(CRenderedInputPin::NotifyAllocator(allocator, readOnly));
    // The stream hears of the allocator only once the base class has accepted it.
    const StreamLink::Loan stream(m_link);
    return stream ? stream->NotifyDownstreamAllocator(readOnly) : S_OK;
}

STDMETHODIMP CZeltoDigitalInputPin::Receive(IMediaSample* sample)
{
    return Guarded([&] {
        // Held through the whole delivery, which may wait downstream. An end of stream therefore
        // cannot overtake a sample.
        const std::lock_guard delivery(m_deliveryLock);
        const StreamLink::Loan stream(m_link);
        // Anything but S_OK ends the call, including a success code such as S_FALSE, with which a
        // pin turns samples away during a flush.
        if (const HRESULT hr = CRenderedInputPin::Receive(sample); hr != S_OK)
            return hr;
        // The private graph can be stopped while the host's graph still delivers.
        if (stream && stream->Filter().IsStopped())
            return VFW_E_WRONG_STATE;
        // The change comes before the sample that needs it. A type equal to the current one is
        // skipped, so repeating it on each sample costs nothing.
        if (const auto type = SampleType(sample); type && *type != CurrentMediaType()) {
            RETURN_IF_FAILED(SetMediaType(*type));
            // A filter that cannot reconnect finds the type on the sample.
            if (stream)
                stream->ChangeMediaType(*type);
        }
        if (stream)
            RETURN_IF_FAILED(stream->Deliver(sample));
        // Reached only when the sample was delivered or no stream is attached; a failed delivery
        // is not counted.
        NoteArrival();
        return S_OK;
    });
}

void CZeltoDigitalInputPin::NoteArrival()
{
    m_statistics.Count();
    if (CurrentMediaType().majortype == MEDIATYPE_Audio)
        kRendererLog.Progress("CZeltoDigitalInputPin::Receive audio");
    else if (CurrentMediaType().majortype == MEDIATYPE_Video)
        kRendererLog.Progress("CZeltoDigitalInputPin::Receive video");

    const AM_SAMPLE2_PROPERTIES& sample = SampleProps();
    if (sample.dwSampleFlags & (AM_SAMPLE_STOPVALID | AM_SAMPLE_TIMEVALID)) {
        const bool hasStop = sample.dwSampleFlags & AM_SAMPLE_STOPVALID;
        // Uses the stop time, or the start if there is no stop. The maximum keeps the position
        // from going back: after 800000, a sample that stops at 600000 changes nothing.
        m_latestTime = std::max(LatestSampleTime(), hasStop ? sample.tStop : sample.tStart);
    }
    m_renderer.UpdateCurrentPosition();
}

STDMETHODIMP CZeltoDigitalInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                               double rate)
{
    if (const StreamLink::Loan stream(m_link); stream)
        stream->DeliverNewSegment(start, stop, rate);
    // Times may start lower in the new segment, and the maximum in NoteArrival would hide them if
    // the old value stayed.
    m_latestTime = 0;
    return CRenderedInputPin::NewSegment(start, stop, rate);
}

STDMETHODIMP CZeltoDigitalInputPin::EndOfStream()
{
    // Signalled before waiting for the lock, so a listener learns of the end even while a Receive
    // is still blocked.
    if (const HANDLE event = m_endOfStreamEvent)
        SetEvent(event);
    const std::lock_guard delivery(m_deliveryLock);
    const StreamLink::Loan stream(m_link);
    // Read before the base class handles this call, so that a second end of stream is not passed
    // on.
    const bool repeated = IsAtEndOfStream();
    if (const HRESULT hr = CRenderedInputPin::EndOfStream(); hr != S_OK)
        return hr;
    return stream && !repeated ? stream->DeliverEndOfStream() : S_OK;
}

HRESULT CZeltoDigitalInputPin::EndStream(std::chrono::steady_clock::time_point deadline)
{
    // Ends the stream without a call from upstream. The wait has a limit because a Receive that is
    // stuck downstream keeps the lock.
    const std::unique_lock delivery(m_deliveryLock, deadline);
    if (!delivery)
        return VFW_E_TIMEOUT;
    const StreamLink::Loan stream(m_link);
    if (!stream || IsAtEndOfStream())
        return S_FALSE;
    // Any success becomes S_OK, which leaves S_FALSE to mean that there was nothing to end.
    RETURN_IF_FAILED(stream->DeliverEndOfStream());
    return S_OK;
}

void CZeltoDigitalInputPin::DeliveryLock::lock()
{
    // The flag m_held is the actual lock. The mutex guards only the flag and is free during a
    // delivery, so others can wait with a deadline.
    std::unique_lock lock(m_lock);
    m_released.wait(lock, [&] { return !m_held; });
    m_held = true;
}

bool CZeltoDigitalInputPin::DeliveryLock::try_lock_until(
    std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_lock);
    // The result is that of the condition, so a lock freed just at the deadline is still taken,
    // and a deadline already past makes this a plain try.
    if (!m_released.wait_until(lock, deadline, [&] { return !m_held; }))
        return false;
    m_held = true;
    return true;
}

void CZeltoDigitalInputPin::DeliveryLock::unlock()
{
    {
        // The inner scope frees the mutex before the waiters wake. One of them takes the flag; the
        // others find it set and wait on.
        const std::lock_guard lock(m_lock);
        m_held = false;
    }
    m_released.notify_all();
}

// A flush in the host's graph must not take anything out of the file.
STDMETHODIMP CZeltoDigitalInputPin::BeginFlush()
{
    if (m_renderer.IsEncodingEnabled())
        return S_OK;
    // Takes no delivery lock: a Receive waiting downstream holds it, and the flush has to get
    // through to release that wait.
    if (const StreamLink::Loan stream(m_link); stream)
        stream->DeliverBeginFlush();
    return CRenderedInputPin::BeginFlush();
}

STDMETHODIMP CZeltoDigitalInputPin::EndFlush()
{
    // A flush that began before encoding was enabled must still be ended, or the pin would go on
    // refusing samples.
    if (m_renderer.IsEncodingEnabled() && !IsFlushing())
        return S_OK;
    // The stream leaves its flush first, since the base class then lets samples in again.
    if (const StreamLink::Loan stream(m_link); stream)
        stream->DeliverEndFlush();
    return CRenderedInputPin::EndFlush();
}

STDMETHODIMP CZeltoDigitalInputPin::DynamicQueryAccept(const AM_MEDIA_TYPE* type)
{
    return type ? Guarded([&] { return CheckMediaType(*type); }) : E_POINTER;
}

STDMETHODIMP CZeltoDigitalInputPin::NotifyEndOfStream(HANDLE event)
{
    // Null cancels the notification. S_FALSE is returned only when null replaces null, that is,
    // when there was nothing to cancel.
    return m_endOfStreamEvent.exchange(event) || event ? S_OK : S_FALSE;
}

HRESULT CZeltoDigitalInputPin::WithDownstreamProperties(auto call)
{
    // The loan lasts until the call has returned. No stream, no connection or no property set
    // there all give E_NOTIMPL.
    const StreamLink::Loan stream(m_link);
    const auto properties = Query<IKsPropertySet>(stream ? stream->GetConnected() : nullptr);
    return properties ? call(*properties) : E_NOTIMPL;
}

STDMETHODIMP CZeltoDigitalInputPin::Set(REFGUID set, DWORD id, void* instance, DWORD instanceSize,
                                        void* data, DWORD dataSize)
{
    return WithDownstreamProperties([&](IKsPropertySet& properties) {
        return properties.Set(set, id, instance, instanceSize, data, dataSize);
    });
}

STDMETHODIMP CZeltoDigitalInputPin::Get(REFGUID set, DWORD id, void* instance, DWORD instanceSize,
                                        void* data, DWORD dataSize, DWORD* returned)
{
    return WithDownstreamProperties([&](IKsPropertySet& properties) {
        return properties.Get(set, id, instance, instanceSize, data, dataSize, returned);
    });
}

STDMETHODIMP CZeltoDigitalInputPin::QuerySupported(REFGUID set, DWORD id, DWORD* support)
{
    return WithDownstreamProperties(
        [&](IKsPropertySet& properties) { return properties.QuerySupported(set, id, support); });
}

STDMETHODIMP CZeltoDigitalInputPin::GetStatistics(Statistics* statistics)
{
    return statistics ? SetOut(statistics, m_statistics.Read()) : E_POINTER;
}

STDMETHODIMP CZeltoDigitalInputPin::GetPages(CAUUID* pages)
{
    return Carries(MEDIATYPE_Audio) ? ListPropertyPages({kAudioStreamPage}, pages)
                                    : SetOut(pages, CAUUID{});
}

STDMETHODIMP CZeltoDigitalInputPin::SetLanguage(BSTR language, BSTR description)
{
    return Guarded([&] {
        const auto copy = [](BSTR text) { return text ? Bstr(text) : Bstr(); };
        const std::lock_guard lock(m_settingsLock);
        // Both copies exist before either field changes, so a failed allocation leaves the old
        // pair whole.
        std::tie(m_language, m_description) = std::pair(copy(language), copy(description));
        return S_OK;
    });
}

STDMETHODIMP CZeltoDigitalInputPin::GetLanguage(BSTR* language, BSTR* description)
{
    return Guarded([&] {
        const std::lock_guard lock(m_settingsLock);
        // Both are copied before either is handed over, so a failure writes nothing to the caller.
        // Detach passes ownership, and the caller frees the strings.
        Bstr languageCopy = m_language, descriptionCopy = m_description;
        if (language)
            *language = languageCopy.Detach();
        if (description)
            *description = descriptionCopy.Detach();
        return S_OK;
    });
}

void CZeltoDigitalInputPin::SetPreview(Preview preview)
{
    const std::lock_guard lock(m_settingsLock);
    // The old preview moves into the parameter and is destroyed after the lock is released.
    std::swap(m_preview, preview);
}

CZeltoDigitalInputPin::Preview CZeltoDigitalInputPin::GetPreview()
{
    const std::lock_guard lock(m_settingsLock);
    return m_preview;
}

} // namespace zelto
