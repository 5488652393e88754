#include "platform/module.h"

#include "platform/text.h"

#include <dlfcn.h>
#include <link.h>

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

} // namespace zelto
