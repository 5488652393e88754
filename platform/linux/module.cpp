#include "platform/module.h"

#include "platform/text.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelto {
namespace {

struct Descriptor {
    explicit Descriptor(int opened) : number(opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (number >= 0)
            close(number);
    }

    int number;
};

} // namespace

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
    std::error_code error;
    const std::filesystem::path real = ResolvedPath(file, error);
    if (error) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return {};
    }
    if (!accept(real)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    // Not blocking, so that a pipe does not hold the caller, and through no link, as the resolved
    // name has none unless one was put in its place meanwhile.
    const Descriptor opened{open(real.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)};
    struct stat status {};
    if (opened.number < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return {};
    }
    if (fstat(opened.number, &status) != 0 || !S_ISREG(status.st_mode)) {
        SetLastError(ERROR_BAD_FORMAT);
        return {};
    }
    return Library(real);
}

} // namespace zelto
