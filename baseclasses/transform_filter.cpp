/*
 * Carries samples from an input pin through a filter to its output, with the pins forwarding type
 * checks, connection steps and stream calls to CTransformFilter. The input pin's Receive leads to
 * the filter's, which takes an output buffer, gives it the input's properties, calls Transform and
 * delivers or drops the result. The state lock covers Pause and Stop; the receive lock covers
 * samples, segments and the end of the stream. Where both are needed, the state lock is taken
 * first. The flush calls take neither of them here.
 */
#include "baseclasses/transform_filter.h"

#include "baseclasses/scope_guard.h"

namespace zelto {

CTransformInputPin::CTransformInputPin(CTransformFilter& filter, std::wstring name)
    : CBaseInputPin(filter, std::move(name)), m_transform(filter)
{
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* sample)
{
    // An upstream filter that delivers sample after sample would otherwise keep Stop from the
    // lock: it is taken again as soon as it is let go.
    if (m_transform.IsStopping())
        return VFW_E_WRONG_STATE;
    CAutoLock lock(m_transform.ReceiveLock());
    // Any answer but S_OK goes back upstream as it is, S_FALSE included, and the filter does not
    // see the sample.
    if (const HRESULT hr = CBaseInputPin::Receive(sample); hr != S_OK)
        return hr;
    return Guarded([&] { return m_transform.Receive(sample); });
}

STDMETHODIMP CTransformInputPin::EndOfStream()
{
    CAutoLock lock(m_transform.ReceiveLock());
    if (const HRESULT hr = CheckStreaming(); hr != S_OK)
        return hr;
    return Guarded([&] { return m_transform.EndOfStream(); });
}

// Takes no receive lock: the streaming thread may hold it while it waits downstream, and the flush
// is what gets it out of there.
STDMETHODIMP CTransformInputPin::BeginFlush()
{
    RETURN_IF_FAILED(CBaseInputPin::BeginFlush());
    return Guarded([&] { return m_transform.BeginFlush(); });
}

STDMETHODIMP CTransformInputPin::EndFlush()
{
    // Downstream must take samples again before this pin does.
    const HRESULT hr = Guarded([&] { return m_transform.EndFlush(); });
    // The pin ends its own flush even if downstream failed; its own failure then takes precedence
    // over the one kept in hr.
    RETURN_IF_FAILED(CBaseInputPin::EndFlush());
    return hr;
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    CAutoLock lock(m_transform.ReceiveLock());
    return Guarded([&] { return m_transform.NewSegment(start, stop, rate); });
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType& type)
{
    if (const HRESULT hr = m_transform.CheckInputType(type); hr != S_OK)
        return hr;
    // With the output already connected, a new input type must also convert to the type agreed
    // there, since the output keeps its connection.
    const CTransformOutputPin& output = m_transform.OutputPin();
    return output.IsConnected() ? m_transform.CheckTransform(type, output.CurrentMediaType())
                                : S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType& type)
{
    RETURN_IF_FAILED(CBaseInputPin::SetMediaType(type));
    return m_transform.SetMediaType(PINDIR_INPUT, CurrentMediaType());
}

HRESULT CTransformInputPin::CompleteConnect(IPin* peer)
{
    return m_transform.CompleteConnect(PINDIR_INPUT, peer);
}

HRESULT CTransformInputPin::BreakConnect()
{
    // The filter's result is held back so that a failing hook cannot keep the pin from breaking
    // its own connection.
    const HRESULT hr = m_transform.BreakConnect(PINDIR_INPUT);
    RETURN_IF_FAILED(CBaseInputPin::BreakConnect());
    return hr;
}

HRESULT CTransformInputPin::CheckStreaming()
{
    return m_transform.OutputPin().IsConnected() ? CBaseInputPin::CheckStreaming()
                                                 : VFW_E_NOT_CONNECTED;
}

CTransformOutputPin::CTransformOutputPin(CTransformFilter& filter, std::wstring name)
    : Implements(filter, std::move(name)), m_transform(filter)
{
}

// Passes the message to the pin that feeds the input, naming this filter as the sender in place of
// the one received.
STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality quality)
{
    const auto upstream = Query<IQualityControl>(UpstreamPin());
    return upstream ? upstream->Notify(&m_transform, quality) : VFW_E_NOT_FOUND;
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType& type)
{
    // Until the input is connected there is no input type to check a conversion from.
    if (!UpstreamPin())
        return E_INVALIDARG;
    return m_transform.CheckTransform(m_transform.InputPin().CurrentMediaType(), type);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType& type)
{
    return UpstreamPin() ? m_transform.GetMediaType(position, type) : VFW_S_NO_MORE_ITEMS;
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType& type)
{
    RETURN_IF_FAILED(CBaseOutputPin::SetMediaType(type));
    return m_transform.SetMediaType(PINDIR_OUTPUT, CurrentMediaType());
}

HRESULT CTransformOutputPin::CheckConnect(IPin* peer)
{
    return UpstreamPin() ? CBaseOutputPin::CheckConnect(peer) : E_UNEXPECTED;
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* peer)
{
    // The filter comes first: what it prepares here may decide the size of the buffers.
    RETURN_IF_FAILED(m_transform.CompleteConnect(PINDIR_OUTPUT, peer));
    return CBaseOutputPin::CompleteConnect(peer);
}

HRESULT CTransformOutputPin::BreakConnect()
{
    const HRESULT hr = m_transform.BreakConnect(PINDIR_OUTPUT);
    RETURN_IF_FAILED(CBaseOutputPin::BreakConnect());
    return hr;
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES& request)
{
    return m_transform.DecideBufferSize(allocator, request);
}

// The pin that feeds our input, or null while the input is unconnected. The checks above use that
// null to hold the output back until the input has its type.
IPin* CTransformOutputPin::UpstreamPin()
{
    return m_transform.InputPin().GetConnected();
}

CTransformFilter::CTransformFilter(IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(outer, clsid), m_input(std::make_unique<CTransformInputPin>(*this)),
      m_output(std::make_unique<CTransformOutputPin>(*this))
{
}

CBasePin* CTransformFilter::GetPin(int index)
{
    if (index == 0)
        return m_input.get();
    return index == 1 ? m_output.get() : nullptr;
}

STDMETHODIMP CTransformFilter::Pause()
{
    CAutoLock lock(StateLock());
    // Only leaving Stopped starts streaming; going from Running to Paused leaves the streaming
    // hooks alone.
    return IsStopped() ? Guarded([&] { return Start(); }) : CBaseFilter::Pause();
}

HRESULT CTransformFilter::Start()
{
    const std::vector<CBaseOutputPin*> outputs = ConnectedOutputs();
    // Held to the end, so a sample that arrives early waits until StartStreaming and the change of
    // state are done.
    CAutoLock lock(m_receiveLock);
    m_sampleSkipped = m_qualityChanged = false;
    if (m_input->IsConnected() && !outputs.empty()) {
        RETURN_IF_FAILED(StartStreaming());
        m_streaming = true;
    }
    // If the base class refuses to pause, this calls StopStreaming for the start just made.
    // Declared after the lock, it runs while the lock is still held.
    ScopeGuard undo([&] { EndStreaming(); });
    RETURN_IF_FAILED(CBaseFilter::Pause());
    undo.Dismiss();

    // Without an input nothing will ever come, and the graph must not wait for it.
    if (!m_input->IsConnected()) {
        for (CBaseOutputPin* output : outputs)
            output->DeliverEndOfStream();
    }
    return S_OK;
}

STDMETHODIMP CTransformFilter::Stop()
{
    return Guarded([&] {
        CAutoLock stateLock(StateLock());
        // Stays false if the filter is stopped already. The guard below clears it on every way
        // out, once the receive lock has been let go but still under the state lock.
        m_stopping = !IsStopped();
        const ScopeGuard settled([&] { m_stopping = false; });
        // The streaming thread may be waiting for a buffer, with the receive lock.
        for (CBaseOutputPin* output : ConnectedOutputs()) {
            // Decommitting makes a blocked GetBuffer fail, so the streaming thread returns and
            // frees the receive lock. Taking that lock before this loop could wait for ever.
            if (!IsStopped() && output->Allocator())
                output->Allocator()->Decommit();
        }
        CAutoLock receiveLock(m_receiveLock);
        const HRESULT stopped = CBaseFilter::Stop();
        // Runs even if the base class failed to stop; a failure here is returned ahead of that
        // one.
        RETURN_IF_FAILED(EndStreaming());
        return stopped;
    });
}

HRESULT CTransformFilter::EndStreaming()
{
    // Clearing the flag as it is read gives each successful start one StopStreaming: a second Stop
    // finds false and returns S_OK.
    return std::exchange(m_streaming, false) ? Guarded([&] { return StopStreaming(); }) : S_OK;
}

std::vector<CBaseOutputPin*> CTransformFilter::ConnectedOutputs()
{
    std::vector<CBaseOutputPin*> outputs;
    for (CBasePin* pin : Pins()) {
        if (auto* output = dynamic_cast<CBaseOutputPin*>(pin); output && output->IsConnected())
            outputs.push_back(output);
    }
    return outputs;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample)
{
    // Samples of another stream id carry no media to convert, so they go downstream untouched.
    if (m_input->SampleProps().dwStreamId != AM_STREAM_MEDIA)
        return m_output->Deliver(sample);
    ComPtr<IMediaSample> output;
    RETURN_IF_FAILED(InitializeOutputSample(output));
    return DeliverOrSkip(Transform(sample, output), output);
}

// Reached only if a derived filter overrides neither this nor Receive.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*)
{
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::InitializeOutputSample(ComPtr<IMediaSample>& output)
{
    AM_SAMPLE2_PROPERTIES properties = m_input->SampleProps();
    // Marks the gap a dropped sample left: if Transform returns S_FALSE for the third sample, the
    // fourth output carries the discontinuity flag.
    if (m_sampleSkipped)
        properties.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
    RETURN_IF_FAILED(
        m_output->GetDeliveryBuffer(output, m_sampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0));
    return SetSampleProperties(output, properties);
}

HRESULT CTransformFilter::DeliverOrSkip(HRESULT transformed, IMediaSample* sample)
{
    RETURN_IF_FAILED(transformed);
    // A failure has returned already and leaves the flag as it was; any success other than S_OK
    // counts as a skip.
    m_sampleSkipped = transformed != S_OK;
    if (!m_sampleSkipped)
        return m_output->Deliver(sample);
    // The exchange gives the old value, so only the first skip after a start sends the event. S_OK
    // then keeps upstream delivering.
    if (!std::exchange(m_qualityChanged, true))
        NotifyEvent(EC_QUALITY_CHANGE);
    return S_OK;
}

HRESULT CTransformFilter::EndOfStream()
{
    return m_output->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush()
{
    return m_output->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush()
{
    return m_output->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    return m_output->DeliverNewSegment(start, stop, rate);
}

} // namespace zelto
