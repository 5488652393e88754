/*
 * Plays each stream on a thread of its own and lets a test seek in it. A start or seek begins
 * again at packet 0, and FillBuffer then drops what lies before the segment and ends at its stop.
 * Counts and failures are atomic, as the test reads them while the thread runs.
 */
#include "tests/support/test_source.h"

namespace zelto::test {

TestSourcePin::TestSourcePin(CSource& source, Stream stream)
    : Implements(source, L"Out" + std::to_wstring(source.GetPinCount())),
      m_stream(std::move(stream))
{
    SetSegment({.stop = m_stream.duration, .duration = m_stream.duration});
}

HRESULT TestSourcePin::GetMediaType(int position, CMediaType& type)
{
    if (position >= std::ssize(m_stream.types))
        return VFW_S_NO_MORE_ITEMS;
    type = m_stream.types[position];
    return S_OK;
}

HRESULT TestSourcePin::DecideAllocator(IMemInputPin* receiver, ComPtr<IMemAllocator>& allocator)
{
    // The base class settles on the allocator first; the receiver is then told that its samples
    // are read-only.
    RETURN_IF_FAILED(CSourceStream::DecideAllocator(receiver, allocator));
    return m_stream.readOnly ? receiver->NotifyAllocator(allocator, TRUE) : S_OK;
}

HRESULT TestSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request)
{
    return RequireBuffers(allocator, Covering(request, m_stream.buffers));
}

HRESULT TestSourcePin::Deliver(IMediaSample* sample)
{
    const HRESULT hr = CSourceStream::Deliver(sample);
    m_taken += hr == S_OK;
    return hr;
}

HRESULT TestSourcePin::OnThreadStartPlay()
{
    const Segment segment = CurrentSegment();
    m_next = m_taken = 0;
    m_failure = S_OK;
    m_origin = segment.start;
    // Sources go on whatever comes of this call.
    DeliverNewSegment(segment.start, segment.stop, segment.rate);
    return S_OK;
}

HRESULT TestSourcePin::FillBuffer(IMediaSample* sample)
{
    while (m_next < m_stream.count) {
        // Packets before the origin are still made, just not sent.
        Packet packet = m_stream.packet(m_next++, CurrentMediaType());
        // Until somebody seeks, packets play whatever their times.
        const REFERENCE_TIME stop = CurrentSegment().stop;
        // A stop equal to the duration counts as no seek, so packets that start later than the
        // duration still play.
        if (packet.start && stop != m_stream.duration && *packet.start >= stop)
            break;
        if (packet.start && m_origin != 0 && *packet.start < m_origin)
            continue;
        // Times count from the segment's start: after a seek to 2 s, a packet at 2.04 s goes out
        // as 0.04 s. Absent times stay absent.
        for (auto* time : {&packet.start, &packet.stop}) {
            if (*time)
                **time -= m_origin;
        }
        return WritePacket(packet, sample);
    }
    return S_FALSE;
}

void TestSourcePin::OnStreamFailed(HRESULT failure)
{
    // Kept even if the base class is not told, so that Failure can report it.
    m_failure = failure;
    if (m_stream.abortsOnFailure)
        CSourceStream::OnStreamFailed(failure);
}

TestSource::TestSource(std::vector<Stream> streams) : CSource(nullptr, GUID_NULL)
{
    for (Stream& stream : streams)
        AddStream<TestSourcePin>(std::move(stream));
}

} // namespace zelto::test
