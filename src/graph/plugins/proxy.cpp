#include "graph/plugins/proxy.h"

#include "baseclasses/bstr.h"
#include "core/logged_creation.h"
#include "core/object_param_set.h"
#include "core/object_table.h"
#include "core/params.h"
#include "graph/plugins/plugin_list.h"
#include "graph/roles.h"
#include "platform/text.h"

#include <zelto/classes.h>
#include <zelto/profile.h>
#include <zelto/renderer.h>

#include <set>

namespace zelto {
namespace {

constexpr char kTypeKey[] = "plugingraph.type";

// The keys of an entry's own object.
constexpr char kVersionKey[] = "plugingraph.version";
constexpr char kPageCountKey[] = "proppage.count";
constexpr char kPageKey[] = "proppage.clsid";
constexpr std::pair<const char*, BSTR PluginInfo::*> kTextKeys[] = {
    {"plugingraph.author", &PluginInfo::author},
    {"plugingraph.description", &PluginInfo::description},
    {"plugingraph.human_readable_name", &PluginInfo::human_readable_name},
    {"plugingraph.url", &PluginInfo::url}};

/// Null for a missing key.
BSTR ReadText(IZDParamSet* set, ParamName key, ParamName object)
{
    const std::wstring text = GetParamString(set, key, object);
    return text.empty() ? nullptr : Bstr(text).Detach();
}

PluginRecord ReadEntry(IZDParamSet* set, const std::string& list, int index)
{
    const std::string nameKey = MakeIndexedName(kPluginNameKey, index);
    const std::string object = GetParamAnsi(set, nameKey, list);
    const ULONG pageCount = GetParamUI4(set, kPageCountKey, object);
    if (pageCount > kMaxPluginPages)
        throw HError{E_INVALIDARG};

    PluginRecord info = NewPluginInfo(pageCount);
    info->name = ReadText(set, nameKey, list);
    info->clsid = ParseClsid(GetParamString(set, MakeIndexedName(kPluginClassKey, index), list));
    info->path = ReadText(set, MakeIndexedName(kPluginPathKey, index), list);
    info->type = GetParamInt(set, kTypeKey, list);
    for (const auto& [key, text] : kTextKeys)
        (*info).*text = ReadText(set, key, object);
    info->version = GetParamInt(set, kVersionKey, object);
    for (ULONG page = 0; page < pageCount; ++page)
        info->pages[page] =
            ParseClsid(GetParamString(set, MakeIndexedName(kPageKey, page), object));
    return info;
}

void WriteEntry(IZDParamSet* set, const std::string& list, int index, std::wstring_view name,
                const PluginInfo& info)
{
    ThrowHError(SetParamString(set, name, MakeIndexedName(kPluginNameKey, index), list));
    ThrowHError(SetParamGuid(set, info.clsid, MakeIndexedName(kPluginClassKey, index), list));
    ThrowHError(
        SetParamString(set, BstrView(info.path), MakeIndexedName(kPluginPathKey, index), list));

    const std::string object = ToAnsi(name);
    for (const auto& [key, text] : kTextKeys)
        ThrowHError(SetParamString(set, BstrView(info.*text), key, object));
    ThrowHError(SetParamInt(set, info.version, kVersionKey, object));
    ThrowHError(SetParamUI4(set, info.page_count, kPageCountKey, object));
    for (ULONG page = 0; page < info.page_count; ++page)
        ThrowHError(SetParamGuid(set, info.pages[page], MakeIndexedName(kPageKey, page), object));
}

/// "stem.number", with the first number from there on that gives a name not yet taken.
std::wstring TakeName(const std::wstring& stem, int number, std::set<std::wstring>& taken)
{
    for (;; ++number) {
        if (const auto [name, isNew] = taken.insert(stem + L'.' + std::to_wstring(number)); isNew)
            return *name;
    }
}

HRESULT Refuse(HRESULT failure, LPCWSTR reason)
{
    MessageBoxW(nullptr, reason, L"", MB_OK);
    return failure;
}

class CPluginProxy final
    : public ComObject<IZDEnumPlugins, IZDProfileExchange, CObjectParamSetImpl> {
public:
    explicit CPluginProxy(IUnknown* outer) : ComObject(outer)
    {
        ThrowHError(CreateObjectInstance(CLSID_ZDPlugInLoader, m_loader));
    }

    STDMETHODIMP CountInstalled(ULONG* count) override;
    STDMETHODIMP GetInstalled(ULONG index, PluginInfo** info) override;
    STDMETHODIMP InsertPlugin(ULONG index, PluginInfo* info) override;
    STDMETHODIMP RemovePlugin(ULONG index) override;

    STDMETHODIMP GetProfile(IZDProfile** profile) override
    {
        RETURN_IF_FAILED(m_profile.CopyTo(profile));
        return *profile ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP SetProfile(IZDProfile* profile) override
    {
        if (!profile)
            return E_POINTER;
        m_profile = profile;
        return S_OK;
    }

private:
    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override
    {
        if (!set)
            return E_POINTER;
        m_list = object ? object : "";
        m_typeSource = set;
        return S_OK;
    }

    ComPtr<IZDParamSet> ProfileSet() const;
    HRESULT _load_installed_plugins(PluginList& installed) const;
    HRESULT _load_selected_plugins(PluginList& selected) const;
    HRESULT _write_plugin_list(const PluginList& entries) const;

    ComPtr<IZDProfile> m_profile;
    ComPtr<IZDParamSet> m_typeSource; // only InsertPlugin's check reads it
    std::string m_list;
    ComPtr<IZDEnumPlugins> m_loader;
};

STDMETHODIMP CPluginProxy::CountInstalled(ULONG* count)
{
    if (!count)
        return E_POINTER;
    PluginList entries;
    RETURN_IF_FAILED(_load_selected_plugins(entries));
    return SetOut(count, entries.size());
}

STDMETHODIMP CPluginProxy::GetInstalled(ULONG index, PluginInfo** info)
{
    if (!info)
        return E_POINTER;
    PluginList entries;
    RETURN_IF_FAILED(_load_selected_plugins(entries));
    return index < entries.size() ? SetOut(info, entries[index].release()) : E_INVALIDARG;
}

STDMETHODIMP CPluginProxy::InsertPlugin(ULONG index, PluginInfo* info)
{
    if (!info)
        return E_POINTER;
    return Guarded([&] {
        PluginList entries, installed;
        if (const HRESULT hr = _load_selected_plugins(entries); FAILED(hr))
            return Refuse(hr, L"_load_selected_plugins");
        if (const HRESULT hr = _load_installed_plugins(installed); FAILED(hr))
            return Refuse(hr, L"_load_installed_plugins");
        if (!FindPluginInfo(installed, info->clsid))
            return Refuse(E_INVALIDARG, L"_find_plugin_info");
        const ComPtr<IZDParamSet> set = m_typeSource ? m_typeSource : ProfileSet();
        if (GetParamInt(set, kTypeKey, m_list) != info->type)
            return Refuse(E_FAIL, L"type != pPluginInfo->type");
        if (index > entries.size())
            return Refuse(E_INVALIDARG, L"plugins.insert");
        // All else is taken from the installed record.
        entries.insert(entries.begin() + index,
                       ClonePluginInfo({.name = info->name, .clsid = info->clsid}));
        return _write_plugin_list(entries);
    });
}

STDMETHODIMP CPluginProxy::RemovePlugin(ULONG index)
{
    PluginList entries;
    RETURN_IF_FAILED(_load_selected_plugins(entries));
    if (index >= entries.size())
        return E_INVALIDARG;
    entries.erase(entries.begin() + index);
    return _write_plugin_list(entries);
}

ComPtr<IZDParamSet> CPluginProxy::ProfileSet() const
{
    ComPtr<IZDParamSet> set;
    ThrowHError(QueryObjectParamSet(m_profile)->GetParamSet(set.Put(), nullptr));
    return set;
}

HRESULT CPluginProxy::_load_installed_plugins(PluginList& installed) const
{
    return Guarded([&] {
        ULONG count = 0;
        RETURN_IF_FAILED(m_loader->CountInstalled(&count));
        installed.reserve(count);
        for (ULONG i = 0; i < count; ++i) {
            PluginInfo* info = nullptr;
            RETURN_IF_FAILED(m_loader->GetInstalled(i, &info));
            installed.emplace_back(info);
        }
        return S_OK;
    });
}

HRESULT CPluginProxy::_load_selected_plugins(PluginList& selected) const
{
    return Guarded([&] {
        const ComPtr<IZDParamSet> set = ProfileSet();
        for (ULONG i = 0, count = GetParamUI4(set, kPluginCountKey, m_list); i < count; ++i)
            selected.push_back(ReadEntry(set, m_list, i));
        PluginList installed;
        RETURN_IF_FAILED(_load_installed_plugins(installed));
        std::erase_if(selected, [&](const PluginRecord& entry) {
            return !FindPluginInfo(installed, entry->clsid);
        });
        return S_OK;
    });
}

HRESULT CPluginProxy::_write_plugin_list(const PluginList& entries) const
{
    return Guarded([&] {
        PluginList installed;
        RETURN_IF_FAILED(_load_installed_plugins(installed));
        const ComPtr<IZDParamSet> set = ProfileSet();
        std::set<std::wstring> taken;
        for (const PluginRecord& entry : entries)
            taken.emplace(BstrView(entry->name));

        for (int i = 0; i < std::ssize(entries); ++i) {
            const PluginInfo* plugin = FindPluginInfo(installed, entries[i]->clsid);
            if (!plugin)
                continue;
            const std::wstring plainName(BstrView(plugin->name));
            std::wstring name(BstrView(entries[i]->name));
            if (name.empty() || name == plainName)
                name = TakeName(FromAnsi(m_list) + L'.' + plainName, i, taken);
            WriteEntry(set, m_list, i, name, *plugin);
        }
        RETURN_IF_FAILED(SetParamUI4(set, entries.size(), kPluginCountKey, m_list));
        return S_OK;
    });
}

} // namespace

HRESULT CreatePluginProxy(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return CreateLogged<CPluginProxy>(kPluginProxyLog, "PLUGIN_PROXY", outer, object);
}

} // namespace zelto
