// Process, modules and folders.

#include "platform/linux/object.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <fstream>
#include <unistd.h>

using namespace zelto;
namespace fs = std::filesystem;

namespace {

// Answers process, module and folder calls from /proc, the dynamic loader and environment
// variables, turning wide text into native paths on the way in and back on the way out. Functions
// that fail leave a Win32 code in this variable, often translated from errno by ErrorFromErrno. It
// is one per thread, so a failure elsewhere cannot replace it before the caller reads it. Success
// does not reset it, so it means something only after a call has reported failure.
thread_local DWORD lastError = ERROR_SUCCESS;

// Gives an empty path when the link cannot be read.
fs::path ProgramPath()
{
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored);
}

fs::path FolderFromEnvironment(const char* variable, const fs::path& fallback)
{
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as unset.
    return value && *value ? value : fallback;
}

// Gives the length copied, or 0 when the path does not fit.
DWORD CopyPath(const fs::path& path, LPWSTR buffer, DWORD capacity)
{
    const std::wstring text = FromPath(path);
    // The capacity includes the terminating zero: with 260, a path of 259 characters fits and one
    // of 260 does not. Nothing is written to the buffer in that case.
    if (text.size() >= capacity) {
        lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::copy_n(text.c_str(), text.size() + 1, buffer);
    return text.size();
}

} // namespace

// Several causes share a code where Win32 callers need no finer answer, and an unlisted number
// becomes ERROR_GEN_FAILURE, so a failure is never reported as success.
DWORD runtime::ErrorFromErrno(int number)
{
    switch (number) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EBADF:
    case EISDIR:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EDQUOT:
    case EFBIG:
    case ENOSPC:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EIO:
        return ERROR_IO_DEVICE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD error)
{
    lastError = error;
}

DWORD GetCurrentProcessId()
{
    return getpid();
}

DWORD GetCurrentThreadId()
{
    return gettid();
}

LPWSTR GetCommandLineW()
{
    // Never destroyed: modules ask for it while the process exits.
    static std::wstring* const line = [] {
        std::ifstream file{"/proc/self/cmdline"};
        std::string joined;
        // The kernel ends each argument with a zero byte, which becomes a single space between
        // arguments.
        for (std::string argument; std::getline(file, argument, '\0');)
            joined += (joined.empty() ? "" : " ") + argument;
        return new std::wstring{FromUtf8(joined)};
    }();
    // Every call gives the same buffer, which the caller must not free.
    return line->data();
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Two 32-bit factors always fit a 64-bit product.
    const LONGLONG product = LONGLONG{number} * numerator;
    const LONGLONG divisor = std::abs(LONGLONG{denominator});
    // Adding half the divisor rounds halves away from zero: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and
    // -7 gives -4 because the sign is put back last.
    const LONGLONG magnitude = (std::abs(product) + divisor / 2) / divisor;
    // A result that does not fit gives -1, as a zero denominator does, so -1 can be an error or a
    // true result.
    if (magnitude > INT_MAX)
        return -1;
    return static_cast<int>((product < 0) != (denominator < 0) ? -magnitude : magnitude);
}

void GetLocalTime(SYSTEMTIME* time)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    // Writes to the caller's own structure, unlike localtime, whose shared result another thread
    // could overwrite.
    localtime_r(&now.tv_sec, &local);
    *time = {WORD(local.tm_hour), WORD(local.tm_min), WORD(local.tm_sec),
             WORD(now.tv_nsec / 1'000'000)};
}

HMODULE LoadLibraryW(LPCWSTR name)
{
    // As on Windows, a bare name is looked for beside the program first.
    fs::path path = ToPath(name);
    // A name that has a folder is used as it stands. A bare name that is not beside the program
    // goes to dlopen, which searches the loader's usual places.
    if (const fs::path beside = ProgramPath().replace_filename(path);
        !path.has_parent_path() && access(beside.c_str(), F_OK) == 0)
        path = beside;

    const auto module =
        static_cast<HMODULE>(path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW));
    if (!module)
        lastError = ERROR_MOD_NOT_FOUND;
    return module;
}

BOOL FreeLibrary(HMODULE module)
{
    // The loader counts how often a library was opened, so each successful load needs its own
    // call.
    return module && dlclose(module) == 0;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    void* address = dlsym(module, name);
    if (!address)
        lastError = ERROR_PROC_NOT_FOUND;
    return reinterpret_cast<FARPROC>(address);
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    std::error_code error;
    // A missing path sets `error` too, so false without an error means that something other than a
    // folder is there.
    const bool isFolder = std::filesystem::is_directory(ToPath(path), error);
    if (!error)
        return isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    SetLastError(runtime::ErrorFromErrno(error.value()));
    return INVALID_FILE_ATTRIBUTES;
}

// The buffer must hold MAX_PATH characters. With HOME=/home/me and no other variable set,
// CSIDL_APPDATA gives /home/me/.config; a folder number that is not handled gives the home folder
// itself.
HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    const fs::path home = FolderFromEnvironment("HOME", "/");
    const fs::path found =
        folder == CSIDL_APPDATA   ? FolderFromEnvironment("XDG_CONFIG_HOME", home / ".config")
        : folder == CSIDL_MYVIDEO ? FolderFromEnvironment("XDG_VIDEOS_DIR", home / "Videos")
                                  : home;
    return CopyPath(found, path, MAX_PATH) ? S_OK : HRESULT_FROM_WIN32(lastError);
}

DWORD GetTempPathW(DWORD capacity, LPWSTR path)
{
    // Joining an empty name adds the closing slash, so "/tmp" becomes "/tmp/" and callers can
    // append a file name directly.
    return CopyPath(FolderFromEnvironment("TMPDIR", "/tmp") / "", path, capacity);
}

UINT GetTempFileNameW(LPCWSTR folder, LPCWSTR prefix, UINT, LPWSTR path)
{
    constexpr std::string_view kSuffix = ".tmp";
    std::string name = (ToPath(folder) / ToPath(prefix)).string().append("XXXXXX").append(kSuffix);
    // Checked before the file is made, so a path that is too long leaves no stray file behind.
    if (!CopyPath(name, path, MAX_PATH))
        return 0;
    // Replaces the six X in place and creates the file in one step, so two callers cannot get the
    // same name: "/tmp/abXXXXXX.tmp" may become "/tmp/abk3Rz9Q.tmp".
    const int file = mkstemps(name.data(), kSuffix.size());
    if (file < 0) {
        lastError = runtime::ErrorFromErrno(errno);
        return 0;
    }
    // The empty file stays on disk to hold the name, and the caller must delete it.
    close(file);
    return CopyPath(name, path, MAX_PATH);
}
