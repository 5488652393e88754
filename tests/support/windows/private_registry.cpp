#include "tests/support/private_registry.h"

#include "baseclasses/scope_guard.h"
#include "tests/support/check.h"

#include <shlwapi.h>

namespace zelto::test {
namespace {

// The user's comes last, because the keys that stand in for all three lie under it.
const std::pair<HKEY, const WCHAR*> kRoots[] = {{HKEY_CLASSES_ROOT, L"\\Classes"},
                                                {HKEY_LOCAL_MACHINE, L"\\Machine"},
                                                {HKEY_CURRENT_USER, L"\\User"}};

// The folder's name is one that no other test has at this time.
std::wstring HomeKey(const TempFolder& folder)
{
    return L"Software\\" + folder.Path().filename().wstring();
}

} // namespace

PrivateRegistry::PrivateRegistry()
{
    for (const auto& [root, name] : kRoots) {
        HKEY key;
        const LSTATUS created =
            RegCreateKeyW(HKEY_CURRENT_USER, (HomeKey(m_folder) + name).c_str(), &key);
        Require(HRESULT_FROM_WIN32(created));
        const ScopeGuard close([&] { RegCloseKey(key); });
        const LSTATUS redirected = RegOverridePredefKey(root, key);
        Require(HRESULT_FROM_WIN32(redirected));
    }
}

PrivateRegistry::~PrivateRegistry()
{
    for (const auto& [root, name] : kRoots)
        RegOverridePredefKey(root, nullptr);
    SHDeleteKeyW(HKEY_CURRENT_USER, HomeKey(m_folder).c_str());
}

} // namespace zelto::test
