#include "platform/module.h"

namespace zelto {
namespace {

// Left to itself, Windows answers a damaged file with a message box, and waits for a click.
HMODULE LoadQuietly(const std::filesystem::path& file)
{
    // Windows XP lacks it, and the mode of the whole process is the host's to set.
    using SetMode = BOOL WINAPI(DWORD mode, DWORD * before);
    const auto setMode = reinterpret_cast<SetMode*>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadErrorMode")));
    DWORD before = 0;
    const bool changed = setMode && setMode(SEM_FAILCRITICALERRORS, &before);
    const HMODULE module = LoadLibraryW(file.c_str());
    const DWORD error = GetLastError();
    if (changed)
        setMode(before, nullptr);
    SetLastError(error);
    return module;
}

} // namespace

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

Library::Library(const std::filesystem::path& file) : m_module{LoadQuietly(file)} {}

} // namespace zelto
