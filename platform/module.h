// Naming, finding and loading modules: DLLs on Windows, shared objects on Linux.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Marks a function that its module lists among its exports.
#ifdef _WIN32
#define ZELTO_EXPORT extern "C"
#else
#define ZELTO_EXPORT WINBASEAPI
#endif

namespace zelto {

// ".dll" or ".so".
extern const std::wstring_view kModuleExtension;

// "Name.dll" or "libName.so".
std::wstring ModuleFileName(std::wstring_view stem);

// The file of the module or program that this code is linked into.
std::filesystem::path ThisModulePath();

// The absolute name of an existing file or folder, with every link on the way followed.
std::filesystem::path ResolvedPath(const std::filesystem::path& path, std::error_code& error);

// Whether two names lead to one file: the same name once every link on the way is followed. A
// second hard link is a name of its own, so a file lies where its name says. False where either is
// missing.
inline bool LeadToOneFile(const std::filesystem::path& first, const std::filesystem::path& second)
{
    std::error_code error, otherError;
    const std::filesystem::path one = ResolvedPath(first, error);
    return !error && one == ResolvedPath(second, otherError) && !otherError;
}

// Whether `file` lies within the folder `home`, at any depth, by their names alone: resolve both
// first where links may lead elsewhere.
inline bool LiesWithin(const std::filesystem::path& home, const std::filesystem::path& file)
{
    const std::filesystem::path relative = file.lexically_relative(home);
    return !relative.empty() && *relative.begin() != "..";
}

// Keeps a module loaded. Empty when it could not be loaded; GetLastError then says why.
class Library {
public:
    Library() = default;
    explicit Library(const std::filesystem::path& file);
    /// Loads `file` only if it is a regular file and `accept` takes its real name, with every link
    /// followed. The module loaded is the file so checked, whatever becomes of the name meanwhile;
    /// a pipe or a device, which could hold the caller for ever, is never opened as one.
    static Library Checked(const std::filesystem::path& file,
                           const std::function<bool(const std::filesystem::path& real)>& accept);

    explicit operator bool() const { return m_module != nullptr; }
    HMODULE Handle() const { return m_module.get(); }
    // Empties this object, and leaves the module loaded until the process ends.
    void KeepForEver() { static_cast<void>(m_module.release()); }

    // Points `function` at the export of that name; false when there is none.
    template <class Function>
    bool Bind(Function*& function, const char* name) const
    {
        const auto address = m_module ? GetProcAddress(Handle(), name) : nullptr;
        function = reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(address));
        return function != nullptr;
    }

private:
    explicit Library(HMODULE module) : m_module{module} {}

    struct Unload {
        void operator()(HMODULE module) const { FreeLibrary(module); }
    };
    std::unique_ptr<std::remove_pointer_t<HMODULE>, Unload> m_module;
};

} // namespace zelto
