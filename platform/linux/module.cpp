#include "platform/module.h"

#include "platform/text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace zelto {

const std::wstring_view kModuleExtension = L".so";

std::wstring ModuleFileName(std::wstring_view stem)
{
    return std::wstring{L"lib"}.append(stem).append(kModuleExtension);
}

std::filesystem::path ThisModulePath()
{
    Dl_info info{};
    link_map* module = nullptr;
    dladdr1(&kModuleExtension, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP);
    // The program itself has no name in the loader's list.
    if (!*module->l_name)
        return std::filesystem::read_symlink("/proc/self/exe");
    return std::filesystem::absolute(module->l_name);
}

std::filesystem::path ResolvedPath(const std::filesystem::path& path, std::error_code& error)
{
    return std::filesystem::canonical(path, error);
}

Library::Library(const std::filesystem::path& file) : m_module{LoadLibraryW(FromPath(file).c_str())}
{
}

Library Library::Checked(const std::filesystem::path& file,
                         const std::function<bool(const std::filesystem::path& real)>& accept)
{
    // Not blocking, so that opening a pipe returns at once; the file is loaded by its descriptor,
    // which names the file opened and checked, not whatever the name may lead to by then.
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return {};
    }
    const std::filesystem::path opened = "/proc/self/fd/" + std::to_string(descriptor);
    struct stat status {};
    std::error_code error;
    const std::filesystem::path real = std::filesystem::read_symlink(opened, error);
    Library library;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || error)
        SetLastError(ERROR_BAD_FORMAT);
    else if (!accept(real))
        SetLastError(ERROR_ACCESS_DENIED);
    else
        library = Library(LoadLibraryW(FromPath(opened).c_str()));
    close(descriptor);
    return library;
}

} // namespace zelto
