// What the module writes into the registry, and takes out again. The first failure ends the work.
#pragma once

#include "baseclasses/class_factory.h"

namespace zelto {

/// Registers every class with COM, and the filters among them in our own category.
HRESULT RegisterClasses(std::span<const CFactoryTemplate> classes);
/// Also deletes the calling user's settings. The COM entries stay when a filter cannot be removed.
HRESULT UnregisterClasses(std::span<const CFactoryTemplate> classes);

/// Records the module's path for the whole machine.
HRESULT RecordInstallation();
HRESULT RemoveInstallation();

} // namespace zelto
