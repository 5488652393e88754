// The registry entries by which COM finds a class's in-process server.
#pragma once

#include "baseclasses/class_factory.h"

#include <optional>
#include <string>

namespace zelto {

HRESULT RegisterServer(const CFactoryTemplate& row, const std::wstring& modulePath);
HRESULT UnregisterServer(const CFactoryTemplate& row);

// Nothing if the class is not registered; empty if it is, but not to a module that can be told.
std::optional<std::wstring> RegisteredServer(const CFactoryTemplate& row);

} // namespace zelto
