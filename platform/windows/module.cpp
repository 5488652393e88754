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

std::filesystem::path ResolvedPath(const std::filesystem::path& path, std::error_code& error)
{
    // Windows XP lacks it, and has no links but junctions.
    using FinalName = DWORD WINAPI(HANDLE file, LPWSTR name, DWORD capacity, DWORD flags);
    const auto finalName = reinterpret_cast<FinalName*>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (!finalName)
        return std::filesystem::canonical(path, error);
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Backup semantics open folders too. The handle asks for no access, so nothing is refused.
    const HANDLE file = CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
        return {};
    }
    constexpr DWORD kLongestPath = 32768;
    std::wstring name(kLongestPath, L'\0');
    name.resize(finalName(file, name.data(), kLongestPath, FILE_NAME_NORMALIZED));
    error.assign(name.empty() ? static_cast<int>(GetLastError()) : 0, std::system_category());
    CloseHandle(file);
    if (error || name.size() >= kLongestPath) {
        if (!error)
            error = std::make_error_code(std::errc::filename_too_long);
        return {};
    }
    // The name comes in its long form, which other calls give without the prefix.
    if (name.starts_with(L"\\\\?\\UNC\\"))
        name.replace(0, 8, L"\\\\");
    else if (name.starts_with(L"\\\\?\\"))
        name.erase(0, 4);
    return name;
}

Library::Library(const std::filesystem::path& file) : m_module{LoadQuietly(file)} {}

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (*this)
            CloseHandle(m_handle);
    }

    explicit operator bool() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Whether a name leads to a file on a disk, asked of a handle with no access, which opening a pipe
// for reading would not return (Wine gives a Unix system's pipes and sockets such names).
bool IsFileOnDisk(const std::filesystem::path& file)
{
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const FileHandle probe{
        CreateFileW(file.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr)};
    return probe && GetFileType(probe.Get()) == FILE_TYPE_DISK;
}

} // namespace

Library Library::Checked(const std::filesystem::path& file,
                         const std::function<bool(const std::filesystem::path& real)>& accept)
{
    std::error_code error;
    const std::filesystem::path real = ResolvedPath(file, error);
    if (error || !IsFileOnDisk(real) || !accept(real)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    // Held open, and shared for reading alone, the file can be neither replaced nor renamed, nor
    // can a folder on its way, until it is loaded; if its name has become a link meanwhile, it no
    // longer resolves to itself. Folders cannot be opened so.
    const FileHandle held{CreateFileW(real.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!held)
        return {};
    if (GetFileType(held.Get()) != FILE_TYPE_DISK || ResolvedPath(real, error) != real || error) {
        SetLastError(ERROR_BAD_FORMAT);
        return {};
    }
    return Library(LoadQuietly(real));
}

} // namespace zelto
