// Lets the input pin of a transform filter take a new type on its present connection, in any
// state, and offers IPinConnection. While the graph runs, the change comes on the streaming thread;
// the filter sees it as another CompleteConnect.
#pragma once

#include "baseclasses/transform_filter.h"

namespace zelto {

template <std::derived_from<CTransformInputPin> Pin>
class ReconnectableInputPin : public Implements<Pin, IPinConnection> {
public:
    explicit ReconnectableInputPin(CTransformFilter& filter, std::wstring name = L"In")
        : Implements<Pin, IPinConnection>(filter, std::move(name))
    {
        this->m_canReconnectWhenActive = true;
    }

    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override
    {
        if (!connector || !type || connector != this->GetConnected())
            return Pin::ReceiveConnection(connector, type);
        CAutoLock lock(this->m_transform.ReceiveLock());
        return Guarded([&] { return this->ChangeConnectionType(*type); });
    }

    STDMETHODIMP EndOfStream() override
    {
        const HANDLE event = m_endOfStreamEvent;
        if (!event)
            return Pin::EndOfStream();
        SetEvent(event);
        return S_OK;
    }

    STDMETHODIMP DynamicQueryAccept(const AM_MEDIA_TYPE* type) override
    {
        return type ? Guarded([&] { return this->CheckMediaType(*type); }) : E_POINTER;
    }
    // Until it is cleared with null, the event is set in place of ending the stream.
    STDMETHODIMP NotifyEndOfStream(HANDLE event) override
    {
        return m_endOfStreamEvent.exchange(event) || event ? S_OK : S_FALSE;
    }
    STDMETHODIMP IsEndPin() override { return S_FALSE; }
    STDMETHODIMP DynamicDisconnect() override { return this->Disconnect(); }

private:
    std::atomic<HANDLE> m_endOfStreamEvent = nullptr;
};

} // namespace zelto
