#include "baseclasses/server_registry.h"

#include "platform/guid_text.h"
#include "platform/registry_key.h"

namespace zelto {
namespace {

std::wstring ClassKey(const CFactoryTemplate& row)
{
    return L"CLSID\\" + GuidText(*row.clsid);
}

std::wstring ServerKey(const CFactoryTemplate& row)
{
    return ClassKey(row) + L"\\InprocServer32";
}

} // namespace

HRESULT RegisterServer(const CFactoryTemplate& row, const std::wstring& modulePath)
{
    RETURN_IF_FAILED(WriteRegistryString(HKEY_CLASSES_ROOT, ClassKey(row), nullptr, row.name));
    RETURN_IF_FAILED(WriteRegistryString(HKEY_CLASSES_ROOT, ServerKey(row), nullptr, modulePath));
    return WriteRegistryString(HKEY_CLASSES_ROOT, ServerKey(row), L"ThreadingModel", L"Both");
}

HRESULT UnregisterServer(const CFactoryTemplate& row)
{
    return RegistryKey::DeleteTree(HKEY_CLASSES_ROOT, ClassKey(row));
}

std::optional<std::wstring> RegisteredServer(const CFactoryTemplate& row)
{
    RegistryKey key;
    if (FAILED(key.Open(HKEY_CLASSES_ROOT, ClassKey(row))))
        return std::nullopt;
    if (FAILED(key.Open(HKEY_CLASSES_ROOT, ServerKey(row))))
        return std::wstring{};
    return key.ReadString(nullptr).value_or(std::wstring{});
}

} // namespace zelto
