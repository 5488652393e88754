#include "tests/support/shell.h"

#include <windows.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace zelto::test {
namespace {

struct HeapDelete {
    void operator()(void* memory) const { HeapFree(GetProcessHeap(), 0, memory); }
};

// Calls one of Wine's two functions that translate between its paths and the machine's.
template <class To, class From>
std::basic_string<To> Translate(const char* function, const From* path)
{
    const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), function);
    if (!address)
        throw std::runtime_error("outside tools can only be run under Wine");
    const auto translate =
        reinterpret_cast<To*(__cdecl*)(const From*)>(reinterpret_cast<void (*)()>(address));
    const std::unique_ptr<To, HeapDelete> translated(translate(path));
    if (!translated)
        throw std::runtime_error("no such folder: " + std::filesystem::path(path).string());
    return translated.get();
}

} // namespace

std::string ShellPath(const std::filesystem::path& file)
{
    return Translate<char>("wine_get_unix_file_name", file.c_str());
}

void RunScript(const std::filesystem::path& script, const std::filesystem::path& done)
{
    const std::wstring shell = Translate<WCHAR>("wine_get_dos_file_name", "/bin/sh");
    std::wstring command = L"sh \"" + std::filesystem::path(ShellPath(script)).wstring() + L'"';
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(shell.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::system_error(GetLastError(), std::system_category(), "/bin/sh");
    // Wine gives no handle to a program of the machine, so there is nothing to wait on.
    while (!std::filesystem::exists(done))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace zelto::test
