// A second plug-in, installed beside the example as one's own would be: it takes the colour out of
// every picture. The example's tests find the example by its class, wherever the list has it.

#include "baseclasses/class_factory.h"
#include "examples/video_effect.h"
#include "platform/module.h"

#include <zelto/plugins.h>

#include <algorithm>

using namespace zelto;
using namespace zelto::example;

namespace {

ZELTO_GUID(kGreyClass, 2E4F8A61, 0B7C, 4D39, A5E2, 6C18F03B9D47);

constexpr BYTE kNoColour = 128;

// It takes no settings, so it needs none of the interfaces that bring them.
class Grey final : public VideoEffect {
public:
    using VideoEffect::VideoEffect;

private:
    void Apply(const Picture& input, const Picture& output) override
    {
        for (size_t y = 0; y < input.y.height; ++y)
            std::ranges::copy(input.y.Row(y), output.y.Row(y).begin());
        for (size_t y = 0; y < input.u.height; ++y) {
            std::ranges::fill(output.u.Row(y), kNoColour);
            std::ranges::fill(output.v.Row(y), kNoColour);
        }
    }
};

constexpr CFactoryTemplate kClasses[] = {{L"Grey", &kGreyClass, Create<Grey>}};

} // namespace

ZELTO_EXPORT HRESULT STDAPICALLTYPE ZDGetPluginsInfo(PluginInfo** records, ULONG* count)
{
    *records = static_cast<PluginInfo*>(CoTaskMemAlloc(sizeof(PluginInfo)));
    if (!*records)
        return E_OUTOFMEMORY;
    **records = {.name = SysAllocString(L"Grey"), .type = ZDPluginVideo, .clsid = kGreyClass};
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
