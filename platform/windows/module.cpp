#include "platform/module.h"

namespace zelto {

const std::wstring_view kModuleExtension = L".dll";

std::wstring ModuleFileName(std::wstring_view stem)
{
    return std::wstring{stem}.append(kModuleExtension);
}

std::filesystem::path ThisModulePath()
{
    constexpr DWORD kLongestPath = 32768;
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       kModuleExtension.data(), &module);
    std::wstring path(kLongestPath, L'\0');
    path.resize(GetModuleFileNameW(module, path.data(), kLongestPath));
    return path;
}

Library::Library(const std::filesystem::path& file) : m_module{LoadLibraryW(file.c_str())} {}

} // namespace zelto
