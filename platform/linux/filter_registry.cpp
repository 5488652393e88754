// Nothing picks filters by merit or media type here, so an entry has only the filter's names.

#include "platform/filter_registry.h"

#include "platform/guid_text.h"
#include "platform/registry_key.h"

namespace zelto {
namespace {

std::wstring EntryKey(const FilterCategory& category, REFCLSID clsid)
{
    return L"CLSID\\" + GuidText(category.clsid) + L"\\Instance\\" + GuidText(clsid);
}

} // namespace

HRESULT RegisterFilter(const FilterCategory& category, REFCLSID clsid, const wchar_t* name,
                       const AMOVIESETUP_FILTER&)
{
    const std::wstring key = EntryKey(category, clsid);
    const HRESULT hr = WriteRegistryString(HKEY_CLASSES_ROOT, key, L"FriendlyName", name);
    return FAILED(hr) ? hr : WriteRegistryString(HKEY_CLASSES_ROOT, key, L"CLSID", GuidText(clsid));
}

HRESULT UnregisterFilter(const FilterCategory& category, REFCLSID clsid)
{
    return RegistryKey::DeleteTree(HKEY_CLASSES_ROOT, EntryKey(category, clsid));
}

} // namespace zelto
