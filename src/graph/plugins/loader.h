// Finding the installed plug-ins. Their modules are loaded and freed on the caller's thread.
#pragma once

#include "baseclasses/com_ptr.h"
#include "graph/plugins/plugin_list.h"

#include <filesystem>
#include <optional>

namespace zelto {

/// The folder "plug-ins" beside a module or, if there is none, the module's own.
std::filesystem::path PluginFolderOf(const std::filesystem::path& module);

/// The plug-ins of all modules in a folder and below it. Of two with one CLSID the first is kept;
/// what cannot be loaded or describes itself wrongly is left out. Throws HError.
PluginList BuildPlugInList(const std::filesystem::path& folder);

/// The module to load for a plug-in that a profile names, which may come from anyone: the module at
/// that path if it lies in the folder, links followed, else the installed one of that class.
/// Nothing when neither is there.
std::optional<std::filesystem::path> FindInstalledModule(const std::filesystem::path& folder,
                                                         const std::filesystem::path& module,
                                                         REFCLSID clsid);

HRESULT CreatePluginLoader(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
