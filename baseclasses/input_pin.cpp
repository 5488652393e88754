/*
 * Lets samples into a filter: Receive asks CheckStreaming whether the pin is stopped, flushing or
 * broken, then records the sample's properties and checks any type it brings. Atomic flags carry
 * that state between the streaming thread and the threads that flush or stop. The rendered pin
 * also remembers the end of the stream and the run it last reported, from which CompleteIfDue
 * decides whether completion is due.
 */
#include "baseclasses/input_pin.h"

#include "baseclasses/allocator.h"

namespace zelto {

CBaseInputPin::CBaseInputPin(CBaseFilter& filter, std::wstring name)
    : Implements(filter, PINDIR_INPUT, std::move(name))
{
}

STDMETHODIMP CBaseInputPin::BeginFlush()
{
    m_flushing = true;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush()
{
    m_failed = false;
    m_flushing = false;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** allocator)
{
    return Guarded([&] {
        if (!m_allocator)
            m_allocator = MakeObject<CMemAllocator>();
        return m_allocator.CopyTo(allocator);
    });
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly)
{
    if (!allocator)
        return E_POINTER;
    // A change of format names the same allocator again, while other threads may be using it.
    if (allocator != m_allocator)
        m_allocator = allocator;
    m_readOnly = readOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    // S_FALSE during a flush has to go back upstream as well, so the test is against S_OK and not
    // for failure.
    if (const HRESULT hr = CheckStreaming(); hr != S_OK)
        return hr;
    m_sampleProps = SampleProperties(sample);
    if (!(m_sampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED))
        return S_OK;

    const std::optional<CMediaType> type = SampleType(sample);
    if (!type || Guarded([&] { return CheckMediaType(*type); }) == S_OK)
        return S_OK;
    // Raised before the abort, so that later samples get VFW_E_RUNTIME_ERROR from CheckStreaming
    // until EndFlush or Active clears it.
    m_failed = true;
    Filter().AbortStreaming(VFW_E_TYPE_NOT_ACCEPTED);
    return VFW_E_INVALIDMEDIATYPE;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed)
{
    if (!samples || !processed)
        return E_POINTER;
    // If the third of five samples is refused, *processed is 2 and the caller gets that sample's
    // result.
    for (*processed = 0; *processed < count; ++*processed) {
        if (const HRESULT hr = Receive(samples[*processed]); hr != S_OK)
            return hr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    m_allocator.Reset();
    return S_OK;
}

HRESULT CBaseInputPin::Active()
{
    m_failed = false;
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    m_flushing = false;
    return m_allocator ? m_allocator->Decommit() : S_OK;
}

HRESULT CBaseInputPin::CheckStreaming()
{
    // The order ranks the states: stopped hides a flush, and a flush hides an earlier failure.
    if (Filter().IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_flushing)
        return S_FALSE;
    return m_failed ? VFW_E_RUNTIME_ERROR : S_OK;
}

STDMETHODIMP CRenderedInputPin::EndOfStream()
{
    if (const HRESULT hr = CheckStreaming(); hr != S_OK)
        return hr;
    m_atEndOfStream = true;
    CompleteIfDue();
    return S_OK;
}

STDMETHODIMP CRenderedInputPin::EndFlush()
{
    // Rewinds while m_flushing still turns EndOfStream away; afterwards, it could wipe out the end
    // of the new data.
    Rewind();
    return CBaseInputPin::EndFlush();
}

HRESULT CRenderedInputPin::Active()
{
    Rewind();
    return CBaseInputPin::Active();
}

HRESULT CRenderedInputPin::Run(REFERENCE_TIME)
{
    CompleteIfDue();
    return S_OK;
}

void CRenderedInputPin::NotifyComplete()
{
    Filter().NotifyEvent(EC_COMPLETE, S_OK);
}

// Run and the end of the stream may come at once, on two threads; the exchange picks one.
void CRenderedInputPin::CompleteIfDue()
{
    if (!m_atEndOfStream || Filter().State() != State_Running)
        return;
    // In run 3 the first exchange returns another number and reports; a second returns 3 and stays
    // silent. Rewind's 0 lets a stream that ends again after a flush report again.
    const unsigned run = Filter().RunCount();
    if (m_completedRun.exchange(run) != run)
        NotifyComplete();
}

void CRenderedInputPin::Rewind()
{
    m_atEndOfStream = false;
    m_completedRun = 0;
}

} // namespace zelto
