/*
 * A filter with a single input pin that counts bytes by two routes: samples through Receive, and
 * direct writes through the pin's IStream. Both add to one atomic counter on the pin, which Stat
 * reports as the size without taking a lock. The filter around the pin keeps a file name for
 * whoever asks, and reports completion by itself when it runs unconnected.
 */
#include "core/zero_renderer.h"

#include "baseclasses/input_pin.h"
#include "core/file_sink_name.h"

#include <zelto/interface_id.h>

namespace zelto {
namespace {

ZELTO_GUID(kZeroRendererClass, 116DF32F, B13B, 43B6, AB4D, 958E1CFA7E88);

class CZeroRendererPin final
    : public Implements<CRenderedInputPin, Chain<IStream, ISequentialStream>> {
public:
    explicit CZeroRendererPin(CBaseFilter& filter) : Implements(filter, L"Input") {}

    HRESULT CheckMediaType(const CMediaType&) override { return S_OK; }

    STDMETHODIMP Receive(IMediaSample* sample) override
    {
        const HRESULT hr = Implements::Receive(sample);
        // Only S_OK means that the sample was taken. S_FALSE, the answer during a flush, is a
        // success code too, so a test with SUCCEEDED would count too much.
        if (hr == S_OK)
            m_bytesTaken += sample->GetActualDataLength();
        return hr;
    }

    STDMETHODIMP Write(const void*, ULONG size, ULONG* written) override
    {
        // The data is not looked at, only its size. The caller may pass null for the count
        // written, as ISequentialStream allows.
        m_bytesTaken += size;
        if (written)
            *written = size;
        return S_OK;
    }
    STDMETHODIMP Stat(STATSTG* status, DWORD) override
    {
        // Every other field stays zero, the name included, so the caller gets no string to free.
        RETURN_IF_FAILED(SetOut(status, STATSTG{}));
        status->cbSize.QuadPart = m_bytesTaken;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return S_OK; }

    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Received or written: what a file would have taken in this sink's place.
    std::atomic<ULONGLONG> m_bytesTaken = 0;
};

class CZeroRenderer final
    : public Implements<CBaseFilter, Chain<IFileSinkFilter2, IFileSinkFilter>, IAMFilterMiscFlags> {
public:
    CZeroRenderer() : Implements(nullptr, kZeroRendererClass) {}

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    // The graph builder leaves it behind, unconnected, in a graph that may run again.
    STDMETHODIMP Run(REFERENCE_TIME start) override
    {
        CAutoLock lock(StateLock());
        // Read before the base class changes the state, so that a second Run on a running filter
        // sends no second EC_COMPLETE.
        const bool starts = State() != State_Running;
        RETURN_IF_FAILED(CBaseFilter::Run(start));
        // The graph waits for EC_COMPLETE from each of its renderers. An unconnected pin gets no
        // end of stream, so without this event the graph would not complete.
        if (starts && !m_pin.IsConnected())
            NotifyEvent(EC_COMPLETE, S_OK);
        return S_OK;
    }

    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) override
    {
        return m_fileName.SetFileName(name);
    }
    STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) override
    {
        return m_fileName.GetCurFile(name, type);
    }
    STDMETHODIMP SetMode(DWORD) override { return S_OK; }
    STDMETHODIMP GetMode(DWORD* mode) override { return SetOut(mode, AM_FILE_OVERWRITE); }

    // Tells the graph to count this filter among the renderers whose EC_COMPLETE it waits for.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

private:
    // Held by value, so the address that GetPin gives out is good as long as the filter lives.
    CZeroRendererPin m_pin{*this};
    FileSinkName m_fileName;
};

} // namespace

ComPtr<IBaseFilter> NewZeroRenderer()
{
    return MakeObject<CZeroRenderer>();
}

} // namespace zelto
