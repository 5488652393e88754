/*
 * Records what comes down the stream to one input pin, so that a test can read it from its own
 * thread. The streaming thread writes the record while the test reads it, so both sides go through
 * one mutex. The options can make Receive hold or refuse once a given number of samples is in the
 * record.
 */
#include "tests/support/recording_sink.h"

namespace zelto::test {

RecordingPin::RecordingPin(CBaseFilter& filter, SinkOptions options)
    : CRenderedInputPin(filter, L"In"), m_options(std::move(options))
{
}

Recording RecordingPin::Recorded() const
{
    std::lock_guard lock(m_lock);
    return m_recording;
}

void RecordingPin::Resume()
{
    std::lock_guard lock(m_lock);
    m_options.holdAfter.reset();
    m_resumed.notify_all();
}

STDMETHODIMP RecordingPin::Receive(IMediaSample* sample)
{
    std::unique_lock lock(m_lock);
    // With holdAfter 2 the third sample waits here, the mutex released meanwhile. The base class's
    // Receive runs only afterwards, so it sees a flush or stop that ended the wait.
    m_resumed.wait(lock, [&] {
        m_recording.holding =
            m_options.holdAfter == m_recording.packets.size() && CheckStreaming() == S_OK;
        return !m_recording.holding;
    });
    if (const HRESULT hr = CRenderedInputPin::Receive(sample); hr != S_OK)
        return hr;
    // A refused sample is not recorded, so the count stays put and later samples are refused as
    // well.
    if (m_options.refuseAfter == m_recording.packets.size())
        return m_options.refusal;
    m_recording.packets.push_back(ReadPacket(sample));
    m_recording.calls.push_back("sample");
    return S_OK;
}

STDMETHODIMP RecordingPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME, double)
{
    Note("segment " + std::to_string(start));
    return S_OK;
}

STDMETHODIMP RecordingPin::EndOfStream()
{
    if (CheckStreaming() == S_OK)
        Note("end");
    return CRenderedInputPin::EndOfStream();
}

STDMETHODIMP RecordingPin::BeginFlush()
{
    RETURN_IF_FAILED(CRenderedInputPin::BeginFlush());
    Note("begin flush");
    // Clears holdAfter for good: the pin does not hold again after a flush.
    Resume();
    return S_OK;
}

STDMETHODIMP RecordingPin::EndFlush()
{
    Note("end flush");
    return CRenderedInputPin::EndFlush();
}

STDMETHODIMP RecordingPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* required)
{
    return SetOut(required, m_options.requirements);
}

HRESULT RecordingPin::CheckMediaType(const CMediaType& type)
{
    return !m_options.accepts || m_options.accepts(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT RecordingPin::Inactive()
{
    Resume();
    return CRenderedInputPin::Inactive();
}

void RecordingPin::Note(std::string call)
{
    std::lock_guard lock(m_lock);
    m_recording.calls.push_back(std::move(call));
}

} // namespace zelto::test
