// The adapters map a profile's keys onto the interfaces of other products' filters. Each is a
// function that runs on the thread that builds the graph; a failure leaves the filter as far
// configured as it got.
#pragma once

#include "core/param_set_proxy.h"
#include "core/params.h"

namespace zelto {

using ConfigureFunction = HRESULT(IUnknown* filter, SettingsGroup group);

template <ConfigureFunction* kConfigure>
class Adapter : public CParamSetProxy {
public:
    explicit Adapter(IUnknown* outer) : CParamSetProxy(outer) {}

private:
    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override
    {
        if (!WrappedFilter())
            return E_FAIL;
        return set ? kConfigure(WrappedFilter(), {set, object}) : E_POINTER;
    }
};

ConfigureFunction ConfigureResizer, ConfigureColorspace, ConfigureFrameRate, ConfigureDeinterlacer;
ConfigureFunction ConfigureAudioEncoder, ConfigureSoundProcessor;
ConfigureFunction ConfigureFlvMuxer, ConfigureAviMux, ConfigureZeAviMux;

using CResizerProxy = Adapter<ConfigureResizer>;
using CColorspaceProxy = Adapter<ConfigureColorspace>;
using CFrameRateProxy = Adapter<ConfigureFrameRate>;
using CDeinterlaceProxy = Adapter<ConfigureDeinterlacer>;
using CAudioEncProxy = Adapter<ConfigureAudioEncoder>;
using CSoundProcProxy = Adapter<ConfigureSoundProcessor>;
using CFlvMuxerProxy = Adapter<ConfigureFlvMuxer>;
using CAviMuxProxy = Adapter<ConfigureAviMux>;
using CZeAviMuxProxy = Adapter<ConfigureZeAviMux>;

HRESULT CreateAtiEncoderAdapter(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
