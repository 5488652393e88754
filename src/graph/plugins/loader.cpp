#include "graph/plugins/loader.h"

#include "baseclasses/bstr.h"
#include "baseclasses/scope_guard.h"
#include "baseclasses/task_memory.h"
#include "core/logged_creation.h"
#include "platform/module.h"
#include "platform/text.h"

#include <optional>

namespace zelto {
namespace {

namespace fs = std::filesystem;

constexpr const ComponentLog& kLog = kPluginLoaderLog;

HRESULT _get_plugins_info(const Library& library, TaskMemory<PluginInfo>& records, ULONG& count)
{
    if (!library)
        return E_FAIL;
    ZDGetPluginsInfoFunction* getInfo;
    if (!library.Bind(getInfo, "ZDGetPluginsInfo"))
        return kLog.Fail(
            E_FAIL, "CPlugInLoader::_get_plugins_info: Failed - Cannot find ZDGetPluginsInfoName");
    const HRESULT hr = getInfo(records.Put(), &count);
    if (FAILED(hr))
        std::ignore = records.Detach(); // after a failure it is not ours to free
    return kLog.Check(
        hr, "CPlugInLoader::_get_plugins_info: Failed - ZDGetPluginsInfoName failed with %s");
}

bool HasSoundPages(const PluginInfo& info)
{
    return info.page_count == 0 || (info.pages && info.page_count <= kMaxPluginPages);
}

// `listed` is the name that the record gives; `module` holds what it leads to.
void AddPluginsOf(const Library& module, const fs::path& listed, PluginList& list)
{
    TaskMemory<PluginInfo> block;
    ULONG count = 0;
    if (FAILED(_get_plugins_info(module, block, count)) || !block)
        return;
    const std::span records(block.Get(), count);
    const ScopeGuard clear([&] {
        for (PluginInfo& info : records)
            ClearPluginInfo(&info);
    });
    const Bstr path(FromPath(listed));
    for (PluginInfo info : records) {
        info.path = path.Get();
        if (HasSoundPages(info) && !FindPluginInfo(list, info.clsid))
            list.push_back(ClonePluginInfo(info));
    }
}

// `folder` lies within `home`, and both are resolved; `named` is `folder` by the name that the
// records give. Only a folder that is no link is entered, so that no link can lead in a circle, and
// only a regular file that really lies within `home` is loaded: loading one runs its code. Not
// every system calls a link a link, so the resolved name decides.
HRESULT _get_plugin_file_names(const fs::path& home, const fs::path& folder, const fs::path& named,
                               PluginList& list)
{
    std::error_code error, ignored;
    for (fs::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
        const fs::path name = entry->path().filename();
        const bool isFolder = entry->is_directory(ignored);
        if (!isFolder && FromPath(name.extension()) != kModuleExtension)
            continue;
        if (isFolder) {
            if (ResolvedPath(entry->path(), ignored) == folder / name)
                _get_plugin_file_names(home, folder / name, named / name, list);
            continue;
        }
        const Library module = Library::Checked(entry->path(), [&](const fs::path& real) {
            if (LiesWithin(home, real))
                return true;
            kLog.Error("CPlugInLoader::_get_plugin_file_names: %s left out - it leads outside the "
                       "plug-in folder, to %s",
                       FromPath(named / name), FromPath(real));
            return false;
        });
        AddPluginsOf(module, named / name, list);
    }
    if (!error)
        return S_OK;
    return kLog.Fail(E_UNEXPECTED,
                     "CPlugInLoader::_get_plugin_file_names: Failed - FindNextFileW returned other "
                     "than ERROR_NO_MORE_FILES %d",
                     error.value());
}

bool IsWithin(const fs::path& folder, const fs::path& file)
{
    std::error_code error;
    const fs::path home = ResolvedPath(folder, error);
    return !error && LiesWithin(home, file);
}

// Resolved, so that a link that changes afterwards cannot lead elsewhere.
std::optional<fs::path> ModuleWithin(const fs::path& folder, const fs::path& module)
{
    std::error_code error;
    fs::path file = ResolvedPath(module, error);
    if (error || !IsWithin(folder, file) || !fs::is_regular_file(file, error))
        return std::nullopt;
    return file;
}

class CPluginLoaderImpl final : public ComObject<IZDEnumPlugins> {
public:
    using ComObject::ComObject;

    STDMETHODIMP CountInstalled(ULONG* count) override
    {
        if (!count)
            return E_POINTER;
        if (const HRESULT hr = _load_plugins(); FAILED(hr))
            return kLog.Fail(hr, "CPluginLoaderImpl::CountInstalled - _load_plugins failed");
        return SetOut(count, m_installed->size());
    }
    STDMETHODIMP GetInstalled(ULONG index, PluginInfo** info) override
    {
        if (!info)
            return E_POINTER;
        if (const HRESULT hr = _load_plugins(); FAILED(hr))
            return kLog.Fail(hr, "CPluginLoaderImpl::GetInstalled - _load_plugins failed");
        if (index >= m_installed->size())
            return kLog.Fail(E_INVALIDARG, "CPluginLoaderImpl::GetInstalled - out of range");
        return Guarded(
            [&] { return SetOut(info, ClonePluginInfo(*(*m_installed)[index]).release()); });
    }
    STDMETHODIMP InsertPlugin(ULONG, PluginInfo*) override { return E_NOTIMPL; }
    STDMETHODIMP RemovePlugin(ULONG) override { return E_NOTIMPL; }

private:
    HRESULT _load_plugins()
    {
        const HRESULT hr = Guarded([&] {
            if (!m_installed)
                m_installed = BuildPlugInList(PluginFolderOf(ThisModulePath()));
            return S_OK;
        });
        return FAILED(hr) ? kLog.Fail(hr, "CPluginLoaderImpl::BuildPlugInList - failed") : hr;
    }

    std::optional<PluginList> m_installed;
};

} // namespace

fs::path PluginFolderOf(const fs::path& module)
{
    const fs::path own = module.lexically_normal().parent_path();
    const fs::path dedicated = own / "plug-ins";
    std::error_code ignored;
    return fs::is_directory(dedicated, ignored) ? dedicated : own;
}

PluginList BuildPlugInList(const fs::path& folder)
{
    if (std::error_code ignored; !fs::is_directory(folder, ignored)) {
        kLog.Error("CPlugInLoader::_get_plugin_file_names: Failed - directory does not exist");
        throw HError{kLog.Fail(E_FAIL, "CPlugInLoader::BuildPlugInList: Failed - file names")};
    }
    std::error_code error;
    const fs::path home = ResolvedPath(folder, error);
    if (error)
        throw HError{kLog.Fail(E_FAIL, "CPlugInLoader::BuildPlugInList: Failed - file names")};
    PluginList list;
    ThrowHError(_get_plugin_file_names(home, home, folder, list));
    return list;
}

PluginList ListPluginsOrNone(const fs::path& folder)
{
    PluginList installed;
    std::ignore = Guarded([&] {
        installed = BuildPlugInList(folder);
        return S_OK;
    });
    return installed;
}

std::optional<InstalledPlugin> FindInstalledPlugin(const fs::path& folder,
                                                   const PluginList& installed,
                                                   const fs::path& module, REFCLSID clsid,
                                                   ZDPluginType type)
{
    for (const PluginRecord& info : installed) {
        const auto listed = ModuleWithin(folder, ToPath(BstrView(info->path)));
        if (listed &&
            IsNamedPlugin(*info, type, clsid, [&] { return LeadToOneFile(*listed, module); }))
            return InstalledPlugin{*listed, info->clsid};
    }
    return std::nullopt;
}

Library LoadInstalledPlugin(const fs::path& folder, const fs::path& module)
{
    return Library::Checked(module, [&](const fs::path& real) { return IsWithin(folder, real); });
}

HRESULT CreatePluginLoader(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return CreateLogged<CPluginLoaderImpl>(kLog, "PLUGIN_LOADER", outer, object);
}

} // namespace zelto
