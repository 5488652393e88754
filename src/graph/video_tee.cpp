/*
 * Passes video samples through in place and hands copies of some of them to a third pin for a
 * preview. The frame layout needed for copying comes from the input's media type or from a type
 * attached to a sample. For each sample, Transform checks the connection and the interval before
 * it copies. New settings raise a flag, which the next copied sample turns into a flush of the
 * preview. Stream events go to the preview pin first and then to the base class, whose result
 * alone is returned.
 */
#include "graph/video_tee.h"

#include "graph/preview_pin.h"

#include <zelto/classes.h>
#include <zelto/video_tee.h>

#include <chrono>

namespace zelto {
namespace {

using Clock = std::chrono::steady_clock;

// Whatever comes of a call on the preview pin, the main stream goes on.
class CVideoTee final : public Implements<CYV12TransInPlaceFilter, IZDVideoTee> {
public:
    explicit CVideoTee(IUnknown* outer)
        : Implements(outer, CLSID_ZDVideoTee, /*modifiesData=*/false)
    {
    }

    STDMETHODIMP GetSettings(Settings* settings) override
    {
        const std::lock_guard lock(m_previewLock);
        return SetOut(settings, m_settings);
    }
    STDMETHODIMP SetSettings(const Settings* settings) override
    {
        if (!settings)
            return E_POINTER;
        const std::lock_guard lock(m_previewLock);
        m_settings = *settings;
        // Raised even if the new settings equal the old ones.
        m_restart = true;
        return S_OK;
    }

    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int index) override
    {
        // Indices other than 2, those out of range included, are left to the base class.
        return index == 2 ? &m_preview : Implements::GetPin(index);
    }

    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer) override;

    HRESULT EndOfStream() override
    {
        m_preview.DeliverEndOfStream();
        return Implements::EndOfStream();
    }
    HRESULT BeginFlush() override
    {
        m_preview.DeliverBeginFlush();
        return Implements::BeginFlush();
    }
    HRESULT EndFlush() override
    {
        m_preview.DeliverEndFlush();
        return Implements::EndFlush();
    }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        m_preview.DeliverNewSegment(start, stop, rate);
        return Implements::NewSegment(start, stop, rate);
    }

private:
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType& type) override
    {
        if (direction == PINDIR_INPUT)
            m_frame = PlanarFrame::Of(type);
        return S_OK;
    }
    HRESULT StartStreaming() override
    {
        // Counting starts here, so the first copy waits for a whole interval.
        m_lastCopy = Clock::now();
        return S_OK;
    }
    HRESULT Transform(IMediaSample* sample) override;

    bool TakeTurnToCopy();
    void RestartPreview(IMediaSample* sample);

    CPreviewPin m_preview{*this};
    PlanarFrame m_frame;
    Clock::time_point m_lastCopy;
    std::atomic<bool> m_restart = false;
    std::mutex m_previewLock; // guards the settings; taken last
    Settings m_settings{sizeof(Settings), TRUE, 0};
};

// Brings the pins to one media type. A new output connection reconnects the input with the leading
// output's type; a new input connection reconnects the outputs that differ from it.
HRESULT CVideoTee::CompleteConnect(PIN_DIRECTION direction, IPin*)
{
    if (!Graph())
        return VFW_E_NOT_IN_GRAPH;
    if (direction == PINDIR_OUTPUT) {
        // The preview's type counts only while the main output is not connected.
        const CBasePin& leading = m_output->IsConnected() ? *m_output : m_preview;
        return ReconnectPin(m_input.get(), &leading.CurrentMediaType());
    }
    for (CBasePin* output : {GetPin(1), GetPin(2)}) {
        // Outputs that already agree are left alone. Without this test, reconnecting an output
        // would reconnect the input, which would reconnect the output again, and so on.
        if (output->IsConnected() && output->CurrentMediaType() != m_input->CurrentMediaType())
            RETURN_IF_FAILED(ReconnectPin(output, &m_input->CurrentMediaType()));
    }
    return S_OK;
}

HRESULT CVideoTee::Transform(IMediaSample* sample)
{
    // Read before any early return: a type comes with the first sample it applies to, and would be
    // lost if that sample were not copied.
    if (const auto type = SampleType(sample))
        m_frame = PlanarFrame::Of(*type);
    if (!m_preview.IsConnected() || !TakeTurnToCopy())
        return S_OK;
    // Tested only when a copy is due, so a restart stays pending while the preview is disabled or
    // unconnected. The exchange reads and clears in one step, so a request made just afterwards is
    // kept for the next copy.
    if (m_restart.exchange(false))
        RestartPreview(sample);
    m_preview.DeliverPreviewCopy(sample, m_frame);
    return S_OK;
}

bool CVideoTee::TakeTurnToCopy()
{
    const std::lock_guard lock(m_previewLock);
    const Clock::time_point now = Clock::now();
    // With an interval of 100 ms and a copy at 0, samples at 40 and 80 ms are skipped and one at
    // 120 is copied. The next is then due from 220, not 200, as the time of the actual copy is
    // stored. An interval of 0 lets every sample through.
    if (!m_settings.enabled || now - m_lastCopy < std::chrono::milliseconds(m_settings.interval))
        return false;
    m_lastCopy = now;
    return true;
}

void CVideoTee::RestartPreview(IMediaSample* sample)
{
    // The flush drops what is still queued for the preview. The new segment starts at this
    // sample's time; a sample without one announces no segment.
    m_preview.DeliverBeginFlush();
    m_preview.DeliverEndFlush();
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(sample->GetTime(&start, &stop)))
        m_preview.DeliverNewSegment(start, stop, 1.0);
}

} // namespace

HRESULT CreateVideoTee(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CVideoTee>(outer, object);
}

} // namespace zelto
