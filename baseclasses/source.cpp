#include "baseclasses/source.h"

#include "baseclasses/apartment.h"
#include "baseclasses/scope_guard.h"

#include <algorithm>

namespace zelto {

HRESULT CSourceStream::CheckMediaType(const CMediaType& type)
{
    std::vector<CMediaType> proposed;
    RETURN_IF_FAILED(GetMediaTypes(this, proposed));
    return std::ranges::count(proposed, type) > 0 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CSourceStream::Active()
{
    RETURN_IF_FAILED(CBaseOutputPin::Active());
    ScopeGuard undo([&] { CBaseOutputPin::Inactive(); });
    StartThread();
    undo.Dismiss();
    return S_OK;
}

HRESULT CSourceStream::Inactive()
{
    m_stopRequested = true;
    const HRESULT hr = CBaseOutputPin::Inactive();
    if (m_thread.joinable())
        m_thread.join();
    return hr;
}

HRESULT CSourceStream::Restart()
{
    CAutoLock lock(Filter().StateLock());
    if (!m_thread.joinable())
        return S_OK;
    m_stopRequested = true;
    // The flush makes the filters downstream let go of the thread and of its buffers.
    const HRESULT began = DeliverBeginFlush();
    m_thread.join();
    const HRESULT ended = DeliverEndFlush();
    StartThread();
    return FAILED(began) ? began : ended;
}

void CSourceStream::StartThread()
{
    m_stopRequested = false;
    m_thread = std::thread([this] {
        const Apartment apartment;
        const HRESULT hr = Guarded([&] { return Play(); });
        OnThreadEnd();
        // The filters downstream stop first, so these come before the request to stop.
        const bool stopping = hr == VFW_E_WRONG_STATE || hr == VFW_E_NOT_COMMITTED || hr == E_ABORT;
        if (FAILED(hr) && !stopping && !m_stopRequested)
            OnStreamFailed(hr);
    });
}

HRESULT CSourceStream::Play()
{
    RETURN_IF_FAILED(OnThreadStartPlay());
    for (HRESULT hr = S_OK; hr == S_OK && !m_stopRequested;) {
        ComPtr<IMediaSample> sample;
        RETURN_IF_FAILED(GetDeliveryBuffer(sample));
        hr = FillBuffer(sample);
        if (hr == S_OK)
            hr = Deliver(sample);
        RETURN_IF_FAILED(hr);
    }
    return m_stopRequested ? S_OK : DeliverEndOfStream();
}

void CSourceStream::OnStreamFailed(HRESULT failure)
{
    Filter().AbortStreaming(failure);
}

CBasePin* CSource::GetPin(int index)
{
    return index >= 0 && index < GetPinCount() ? m_streams[index].get() : nullptr;
}

} // namespace zelto
