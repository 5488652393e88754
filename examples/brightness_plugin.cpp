// A whole plug-in: it adds its setting "brightness.offset" to the luma of every picture.

#include "baseclasses/class_factory.h"
#include "baseclasses/variant.h"
#include "examples/video_effect.h"
#include "platform/module.h"

#include <zelto/param_set.h>
#include <zelto/plugins.h>

#include <algorithm>

using namespace zelto;
using namespace zelto::example;

namespace {

// Every plug-in needs a CLSID of its own.
ZELTO_GUID(kBrightnessClass, 5B0E7C52, 93A1, 4D6E, 8F27, C41D0A6B39E8);

// The host passes the setting in through SetParamSet; Apply then uses the stored offset for every
// picture.
class Brightness final : public Implements<VideoEffect, IZDObjectParamSet, IZDPlugin> {
public:
    explicit Brightness(IUnknown* outer) : Implements(outer) {}

    // Called once, before the graph is connected.
    STDMETHODIMP SetParamSet(IZDParamSet* set, const char* object) override
    {
        if (!set)
            return E_POINTER;
        Variant offset;
        // A setting that is absent is no error: the offset keeps its initial 32.
        if (set->GetParam("brightness.offset", offset.Put(), object) != S_OK)
            return S_OK;
        // The value may arrive as another type. One that cannot become an integer fails the call
        // and leaves the offset as it was.
        RETURN_IF_FAILED(offset.ChangeType(VT_I4));
        // An offset of 255 either way already takes any luma to white or black, so 300 becomes 255
        // with no loss.
        m_offset = std::clamp<int>(offset.lVal, -255, 255);
        return S_OK;
    }
    STDMETHODIMP GetParamSet(IZDParamSet**, const char*) override { return E_NOTIMPL; }

private:
    void Apply(const Picture& input, const Picture& output) override
    {
        const auto brighten = [offset = m_offset](BYTE luma) {
            // The sum is an int, so it is clamped before it is narrowed: 240 + 32 gives 255 rather
            // than wrapping to 16, and 10 - 32 gives 0.
            return static_cast<BYTE>(std::clamp(luma + offset, 0, 255));
        };
        for (size_t y = 0; y < input.y.height; ++y)
            std::ranges::transform(input.y.Row(y), output.y.Row(y).begin(), brighten);
        // The output is a separate picture, so unchanged chroma still has to be copied. One loop
        // serves both planes, which have the same height.
        for (size_t y = 0; y < input.u.height; ++y) {
            std::ranges::copy(input.u.Row(y), output.u.Row(y).begin());
            std::ranges::copy(input.v.Row(y), output.v.Row(y).begin());
        }
    }

    int m_offset = 32;
};

// The record below carries the same CLSID, which leads a host from the description to this
// factory.
constexpr CFactoryTemplate kClasses[] = {{L"Brightness", &kBrightnessClass, Create<Brightness>}};

} // namespace

ZELTO_EXPORT HRESULT STDAPICALLTYPE ZDGetPluginsInfo(PluginInfo** records, ULONG* count)
{
    if (!records || !count)
        return E_POINTER;
    *records = static_cast<PluginInfo*>(CoTaskMemAlloc(sizeof(PluginInfo)));
    if (!*records)
        return E_OUTOFMEMORY;
    **records = {.name = SysAllocString(L"Brightness"),
                 .human_readable_name = SysAllocString(L"Brightness"),
                 .description = SysAllocString(L"Makes the picture brighter or darker."),
                 .author = SysAllocString(L"Zelto Digital"),
                 .type = ZDPluginVideo,
                 .version = 1,
                 .clsid = kBrightnessClass};
    *count = 1;
    return S_OK;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** factory)
{
    return GetClassObject(kClasses, clsid, iid, factory);
}

STDAPI DllCanUnloadNow()
{
    return CanUnloadNow();
}
