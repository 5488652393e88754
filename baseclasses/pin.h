// CBasePin is what input and output pins share: agreeing on a media type and keeping the
// connection. A pin's references count for its filter, which owns it. See filter.h for threads.
#pragma once

#include "baseclasses/filter.h"

namespace zelto {

class CBasePin : public ComObject<IPin, IQualityControl> {
public:
    // The name is also the pin's id.
    CBasePin(CBaseFilter& filter, PIN_DIRECTION direction, std::wstring name);

    ULONG NonDelegatingAddRef() override { return m_filter.AddRef(); }
    ULONG NonDelegatingRelease() override { return m_filter.Release(); }

    STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
    STDMETHODIMP QueryId(LPWSTR* id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return E_NOTIMPL; }
    STDMETHODIMP SetSink(IQualityControl*) override { return E_NOTIMPL; }

    // S_OK accepts the type; anything else refuses it.
    virtual HRESULT CheckMediaType(const CMediaType& type) = 0;
    // The types that the pin proposes, from position 0 until the result is not S_OK.
    virtual HRESULT GetMediaType(int position, CMediaType& type);
    virtual HRESULT SetMediaType(const CMediaType& type);
    // The first step of a connection, before any type is tried.
    virtual HRESULT CheckConnect(IPin* peer);
    // The last step of a connection, with the peer and the type in place.
    virtual HRESULT CompleteConnect(IPin*) { return S_OK; }
    // Undoes those two, after a failed attempt too.
    virtual HRESULT BreakConnect() { return S_OK; }

    // The filter calls these on connected pins, under its state lock.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    CBaseFilter& Filter() const { return m_filter; }
    const std::wstring& Name() const { return m_name; }
    bool IsConnected() const { return m_connected; }
    IPin* GetConnected() const { return m_connected; }
    // For the thread that connects or streams. Others copy it with ConnectionMediaType.
    const CMediaType& CurrentMediaType() const { return m_mediaType; }

protected:
    // Tries the given type if it is complete, or else both pins' proposals that match it.
    HRESULT AgreeMediaType(IPin* receiver, const CMediaType& wanted);
    virtual HRESULT AttemptConnection(IPin* receiver, const CMediaType& type);
    // Gives the present connection another type; after a failure it has the old one.
    HRESULT ChangeConnectionType(const CMediaType& type);
    // Disconnects in any state; S_FALSE if the pin was not connected.
    HRESULT DisconnectInternal();

    ComPtr<IPin> m_connected;
    bool m_canReconnectWhenActive = false;
    bool m_tryMyTypesFirst = false;

private:
    HRESULT CheckCanConnect() const;
    HRESULT CheckConnectionType(const CMediaType& type);
    HRESULT BeginConnection(IPin* peer, const CMediaType& type);
    HRESULT EndConnection();

    CBaseFilter& m_filter;
    const PIN_DIRECTION m_direction;
    const std::wstring m_name;
    std::mutex m_typeLock; // taken last
    CMediaType m_mediaType;
};

} // namespace zelto
