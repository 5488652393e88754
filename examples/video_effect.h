// A DirectX Media Object that makes one YV12 picture from each that it is given. A plug-in derives
// from it and writes Apply. The DMO wrapper never lets two streaming calls overlap.
#pragma once

#include "baseclasses/media_type.h"
#include "baseclasses/unknown.h"

#include <mediaobj.h>

#include <optional>

namespace zelto::example {

struct Plane {
    BYTE* data;
    size_t stride;
    size_t width;
    size_t height;

    std::span<BYTE> Row(size_t y) const { return {data + y * stride, width}; }
};

struct Picture {
    Plane y, v, u;
};

class VideoEffect : public ComObject<IMediaObject> {
public:
    using ComObject::ComObject;

    STDMETHODIMP GetStreamCount(DWORD* inputs, DWORD* outputs) override;
    STDMETHODIMP GetInputType(DWORD, DWORD position, DMO_MEDIA_TYPE* type) override;
    STDMETHODIMP GetOutputType(DWORD, DWORD position, DMO_MEDIA_TYPE* type) override;
    STDMETHODIMP SetInputType(DWORD, const DMO_MEDIA_TYPE* type, DWORD flags) override;
    STDMETHODIMP SetOutputType(DWORD, const DMO_MEDIA_TYPE* type, DWORD flags) override;
    STDMETHODIMP GetOutputSizeInfo(DWORD, DWORD* size, DWORD* alignment) override;
    STDMETHODIMP ProcessInput(DWORD, IMediaBuffer* buffer, DWORD, REFERENCE_TIME,
                              REFERENCE_TIME) override;
    STDMETHODIMP ProcessOutput(DWORD, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers,
                               DWORD*) override;
    STDMETHODIMP Flush() override;
    STDMETHODIMP Discontinuity(DWORD) override { return S_OK; }
    STDMETHODIMP AllocateStreamingResources() override { return S_OK; }
    STDMETHODIMP FreeStreamingResources() override { return S_OK; }

    // The wrapper calls none of these.
    STDMETHODIMP GetInputStreamInfo(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputStreamInfo(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputCurrentType(DWORD, DMO_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetOutputCurrentType(DWORD, DMO_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputSizeInfo(DWORD, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputMaxLatency(DWORD, REFERENCE_TIME*) override { return E_NOTIMPL; }
    STDMETHODIMP SetInputMaxLatency(DWORD, REFERENCE_TIME) override { return E_NOTIMPL; }
    STDMETHODIMP GetInputStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Lock(LONG) override { return E_NOTIMPL; }

protected:
    // The two pictures have the same size, but their strides may differ.
    virtual void Apply(const Picture& input, const Picture& output) = 0;

private:
    std::optional<CMediaType> m_inputType;
    std::optional<CMediaType> m_outputType;
    ComPtr<IMediaBuffer> m_input;
};

} // namespace zelto::example
