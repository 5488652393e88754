// Finding the installed plug-ins. Their modules are loaded and freed on the caller's thread.
#pragma once

#include "baseclasses/com_ptr.h"
#include "graph/plugins/plugin_list.h"
#include "platform/module.h"

#include <filesystem>
#include <optional>

namespace zelto {

/// The folder "plug-ins" beside a module or, if there is none, the module's own.
std::filesystem::path PluginFolderOf(const std::filesystem::path& module);

/// The plug-ins of all modules in a folder and below it. Of two with one CLSID the first is kept;
/// what cannot be loaded or describes itself wrongly is left out. Throws HError.
PluginList BuildPlugInList(const std::filesystem::path& folder);

/// BuildPlugInList, and an empty list where that fails.
PluginList ListPluginsOrNone(const std::filesystem::path& folder);

struct InstalledPlugin {
    std::filesystem::path module; // resolved
    CLSID clsid;
};

/// The plug-in to load for one that a profile names in a list of `type`, which may come from
/// anyone: the one that has the class or, for a profile that names no class, the first of that type
/// that the module at that path lists (IsNamedPlugin). Its module lies in the folder, links
/// followed. Nothing when no listed plug-in fits.
std::optional<InstalledPlugin> FindInstalledPlugin(const std::filesystem::path& folder,
                                                   const PluginList& installed,
                                                   const std::filesystem::path& module,
                                                   REFCLSID clsid, ZDPluginType type);

/// Loads a module that FindInstalledPlugin gave, if it is still the file in the folder that it was.
Library LoadInstalledPlugin(const std::filesystem::path& folder,
                            const std::filesystem::path& module);

HRESULT CreatePluginLoader(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
