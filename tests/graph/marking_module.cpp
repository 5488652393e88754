// A module that leaves a file beside itself as soon as it is loaded, before anything of it is
// called.

#include "platform/module.h"

#include <fstream>

namespace {

[[maybe_unused]] const bool kMarked = [] {
    std::filesystem::path mark = zelto::ThisModulePath();
    mark += ".loaded";
    return static_cast<bool>(std::ofstream(mark) << "loaded");
}();

} // namespace

ZELTO_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID, REFIID, void** object)
{
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
