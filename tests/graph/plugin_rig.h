// The example plug-in, and a proxy on the video list of a builder's profile.
#pragma once

#include "graph/plugins/plugin_list.h"
#include "tests/graph/builder_rig.h"

#include <zelto/renderer.h>

namespace zelto::test {

ZELTO_GUID(kBrightnessClass, 5B0E7C52, 93A1, 4D6E, 8F27, C41D0A6B39E8);
constexpr char kVideoList[] = "video.plugingraph.0";

inline std::filesystem::path BrightnessModule()
{
    return ThisModulePath().parent_path() / "plug-ins" / ModuleFileName(L"BrightnessPlugin");
}

inline std::vector<PluginRecord> PluginsOf(IZDEnumPlugins* list)
{
    ULONG count = 0;
    Require(list->CountInstalled(&count));
    std::vector<PluginRecord> records;
    for (ULONG i = 0; i < count; ++i) {
        PluginInfo* info = nullptr;
        Require(list->GetInstalled(i, &info));
        records.emplace_back(info);
    }
    return records;
}

struct PluginRig : BuilderRig {
    explicit PluginRig(const char* list = kVideoList) : BuilderRig(kStandardMpeg4)
    {
        ComPtr<IZDEnumPlugins> loader;
        Require(CreateObjectInstance(CLSID_ZDPlugInLoader, loader));
        // Other plug-ins may be installed beside it, in any order.
        for (PluginRecord& installed : PluginsOf(loader)) {
            if (installed->clsid == kBrightnessClass)
                brightness = std::move(installed);
        }
        Require(brightness ? S_OK : REGDB_E_CLASSNOTREG);
        Require(CreateObjectInstance(CLSID_ZDPlugInProxy, proxy));
        Require(Query<IZDProfileExchange>(proxy)->SetProfile(profile));
        Require(QueryObjectParamSet(proxy)->SetParamSet(ParamSetOf(profile), list));
    }

    PluginRecord brightness; // as the loader describes it
    ComPtr<IZDEnumPlugins> proxy;
};

} // namespace zelto::test
