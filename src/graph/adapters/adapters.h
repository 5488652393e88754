// The adapters map a profile's keys onto the interfaces of other products' filters. Each is a
// function that runs on the thread that builds the graph; a failure leaves the filter as far
// configured as it got.
#pragma once

#include "core/param_set_proxy.h"
#include "core/params.h"
#include "core/two_pass_file.h"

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
ConfigureFunction ConfigureSoundProcessor;
ConfigureFunction ConfigureFlvMuxer, ConfigureAviMux, ConfigureZeAviMux;

using CResizerProxy = Adapter<ConfigureResizer>;
using CColorspaceProxy = Adapter<ConfigureColorspace>;
using CFrameRateProxy = Adapter<ConfigureFrameRate>;
using CDeinterlaceProxy = Adapter<ConfigureDeinterlacer>;
using CSoundProcProxy = Adapter<ConfigureSoundProcessor>;
using CFlvMuxerProxy = Adapter<ConfigureFlvMuxer>;
using CAviMuxProxy = Adapter<ConfigureAviMux>;
using CZeAviMuxProxy = Adapter<ConfigureZeAviMux>;

/// The audio encoder's adapter also holds the statistics file of a second pass, for as long as the
/// encoder may read it.
class CAudioEncProxy final : public CParamSetProxy {
public:
    explicit CAudioEncProxy(IUnknown* outer) : CParamSetProxy(outer) {}
    ~CAudioEncProxy() override { SetFilter(nullptr); } // which may have the file open

private:
    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override;

    SpentTwoPassFile m_secondPassFile;
};

HRESULT CreateAtiEncoderAdapter(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
