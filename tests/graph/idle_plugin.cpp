// A plug-in, of any CLSID, that agrees on types and never streams. It marks the object that it was
// told to read with the key "configured".

#include "baseclasses/class_factory.h"
#include "baseclasses/media_type.h"
#include "baseclasses/variant.h"

#include <zelto/param_set.h>

#include <mediaobj.h>

using namespace zelto;

namespace {

// The argument is a whole declaration; its commas lie inside the parentheses of the parameter
// list, so the preprocessor takes it as one argument.
#define NOT_USED(method)                                                                           \
    STDMETHODIMP method override                                                                   \
    {                                                                                              \
        return E_NOTIMPL;                                                                          \
    }

class IdlePlugin : public ComObject<IMediaObject, IZDObjectParamSet> {
public:
    explicit IdlePlugin(IUnknown* outer) : ComObject(outer) {}

    STDMETHODIMP SetParamSet(IZDParamSet* set, const char* object) override
    {
        const Variant yes(1);
        return set->SetParam("configured", &yes, object);
    }
    STDMETHODIMP SetInputType(DWORD, const DMO_MEDIA_TYPE* type, DWORD) override
    {
        // DMO_MEDIA_TYPE and AM_MEDIA_TYPE have the same layout, which the cast relies on. A null
        // type, as sent to clear it, leaves an empty one.
        m_type = type ? CMediaType(*reinterpret_cast<const AM_MEDIA_TYPE*>(type)) : CMediaType();
        return S_OK;
    }
    STDMETHODIMP GetOutputType(DWORD, DWORD position, DMO_MEDIA_TYPE* type) override
    {
        // The input type is the one output type on offer, so it has to be set first; otherwise the
        // copy is of an empty type. A position other than 0 ends the listing with E_INVALIDARG.
        return position == 0 ? m_type.CopyTo(reinterpret_cast<AM_MEDIA_TYPE*>(type)) : E_INVALIDARG;
    }
    STDMETHODIMP SetOutputType(DWORD, const DMO_MEDIA_TYPE*, DWORD) override { return S_OK; }
    STDMETHODIMP GetOutputSizeInfo(DWORD, DWORD* size, DWORD* alignment) override
    {
        *alignment = 1;
        // An output is as large as one sample of the input type, since both types are the same; an
        // alignment of 1 asks for none.
        return SetOut(size, m_type.lSampleSize);
    }

    NOT_USED(GetParamSet(IZDParamSet**, const char*))
    NOT_USED(GetStreamCount(DWORD*, DWORD*))
    NOT_USED(GetInputStreamInfo(DWORD, DWORD*))
    NOT_USED(GetOutputStreamInfo(DWORD, DWORD*))
    NOT_USED(GetInputType(DWORD, DWORD, DMO_MEDIA_TYPE*))
    NOT_USED(GetInputCurrentType(DWORD, DMO_MEDIA_TYPE*))
    NOT_USED(GetOutputCurrentType(DWORD, DMO_MEDIA_TYPE*))
    NOT_USED(GetInputSizeInfo(DWORD, DWORD*, DWORD*, DWORD*))
    NOT_USED(GetInputMaxLatency(DWORD, REFERENCE_TIME*))
    NOT_USED(SetInputMaxLatency(DWORD, REFERENCE_TIME))
    NOT_USED(Flush())
    NOT_USED(Discontinuity(DWORD))
    NOT_USED(AllocateStreamingResources())
    NOT_USED(FreeStreamingResources())
    NOT_USED(GetInputStatus(DWORD, DWORD*))
    NOT_USED(ProcessInput(DWORD, IMediaBuffer*, DWORD, REFERENCE_TIME, REFERENCE_TIME))
    NOT_USED(ProcessOutput(DWORD, DWORD, DMO_OUTPUT_DATA_BUFFER*, DWORD*))
    NOT_USED(Lock(LONG))

private:
    CMediaType m_type;
};

constexpr CLSID kClass{};
constexpr CFactoryTemplate kClasses[] = {{L"Idle", &kClass, Create<IdlePlugin>}};

} // namespace

STDAPI DllGetClassObject(REFCLSID, REFIID iid, void** factory)
{
    // The class asked for is ignored and the table's own is passed on, so the lookup matches
    // whatever CLSID the module is registered under.
    return GetClassObject(kClasses, kClass, iid, factory);
}
