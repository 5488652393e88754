/*
 * Plays several streams from a single thread, which Pause starts and Stop joins. Play asks each
 * pin when its next packet is due, delivers the earliest and repeats until no pin has more to give
 * or Stop is called. The pins' playing state belongs to that thread; only the count of taken
 * samples and the stop request are atomic, for use from other threads.
 */
#include "tests/support/splitter_source.h"

#include "baseclasses/apartment.h"

#include <algorithm>

namespace zelto::test {

SplitterPin::SplitterPin(CBaseFilter& filter, SplitStream stream)
    : CBaseOutputPin(filter, L"Out" + std::to_wstring(filter.GetPinCount())),
      m_split(std::move(stream))
{
}

HRESULT SplitterPin::CheckMediaType(const CMediaType& type)
{
    return std::ranges::count(m_split.stream.types, type) > 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SplitterPin::GetMediaType(int position, CMediaType& type)
{
    if (position < 0 || position >= std::ssize(m_split.stream.types))
        return VFW_S_NO_MORE_ITEMS;
    type = m_split.stream.types[position];
    return S_OK;
}

HRESULT SplitterPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request)
{
    return RequireBuffers(allocator, Covering(request, m_split.stream.buffers));
}

// Fetches a packet at most once and keeps it until DeliverNext takes it, so asking again is
// harmless. A packet without a start counts as due with the one before it. One that starts at 7 s
// in a stream with a lead of 5 s is due at 2 s.
std::optional<REFERENCE_TIME> SplitterPin::Due()
{
    if (m_stopped)
        return std::nullopt;
    if (!m_packet && m_next < m_split.stream.count)
        m_packet = m_split.stream.packet(m_next++, CurrentMediaType());
    if (!m_packet)
        return std::nullopt;
    m_lastStart = m_packet->start.value_or(m_lastStart);
    return m_lastStart - m_split.lead;
}

bool SplitterPin::DeliverNext()
{
    ComPtr<IMediaSample> sample;
    HRESULT hr = GetDeliveryBuffer(sample);
    if (SUCCEEDED(hr))
        hr = WritePacket(*std::exchange(m_packet, std::nullopt), sample);
    if (SUCCEEDED(hr))
        hr = Deliver(sample);
    m_taken += hr == S_OK;
    // Any answer but S_OK ends this stream, S_FALSE included; the other streams play on.
    m_stopped = hr != S_OK;
    return !m_stopped;
}

SplitterSource::SplitterSource(std::vector<SplitStream> streams, Pace pace)
    : CSource(nullptr, GUID_NULL), m_pace(pace)
{
    for (SplitStream& stream : streams)
        AddStream<SplitterPin>(std::move(stream));
}

SplitterSource::~SplitterSource()
{
    // The thread uses this object's members, and destroying a joinable std::thread would terminate
    // the program.
    Stop();
}

STDMETHODIMP SplitterSource::Pause()
{
    const CAutoLock lock(StateLock());
    // Must be read before the base class changes the state: a pause from running keeps the thread
    // it has.
    const bool starting = IsStopped();
    RETURN_IF_FAILED(CSource::Pause());
    if (starting) {
        m_stopRequested = false;
        m_thread = std::thread([this] {
            const Apartment apartment;
            Play();
        });
    }
    return S_OK;
}

STDMETHODIMP SplitterSource::Stop()
{
    {
        // Set under the lock, or the flag could change between WaitUntilDue's check and its sleep,
        // and the notification would be lost.
        const std::lock_guard lock(m_stopLock);
        m_stopRequested = true;
    }
    m_stopping.notify_all();
    // Decommitted allocators end the thread's wait for a buffer.
    const HRESULT hr = CSource::Stop();
    if (m_thread.joinable())
        m_thread.join();
    return hr;
}

void SplitterSource::Play()
{
    std::vector<SplitterPin*> pins;
    for (int i = 0; i < GetPinCount(); ++i) {
        pins.push_back(&Pin(i));
        pins.back()->m_next = pins.back()->m_taken = 0;
        pins.back()->m_packet.reset();
        pins.back()->m_lastStart = 0;
        pins.back()->m_stopped = !pins.back()->IsConnected();
        if (!pins.back()->m_stopped)
            pins.back()->DeliverNewSegment(0, pins.back()->m_split.stream.duration, 1);
    }
    const auto begun = std::chrono::steady_clock::now();
    while (!m_stopRequested) {
        SplitterPin* next = nullptr;
        REFERENCE_TIME earliest = 0;
        for (SplitterPin* pin : pins) {
            // On a tie the pin with the lower index goes first.
            if (const auto due = pin->Due(); due && (!next || *due < earliest)) {
                next = pin;
                earliest = *due;
            }
        }
        if (!next)
            break;
        // A lead can put the due time below zero; such packets go out at once.
        const auto due = begun + std::chrono::duration<REFERENCE_TIME, std::ratio<1, 10'000'000>>(
                                     std::max<REFERENCE_TIME>(earliest, 0));
        if (m_pace == Pace::Live && !WaitUntilDue(due))
            break;
        next->DeliverNext();
    }
    // A connected pin whose stream broke off early gets its end of stream too, but after Stop none
    // is sent.
    for (SplitterPin* pin : pins) {
        if (pin->IsConnected() && !m_stopRequested)
            pin->DeliverEndOfStream();
    }
}

bool SplitterSource::WaitUntilDue(std::chrono::steady_clock::time_point due)
{
    std::unique_lock lock(m_stopLock);
    return !m_stopping.wait_until(lock, due, [&] { return m_stopRequested.load(); });
}

} // namespace zelto::test
