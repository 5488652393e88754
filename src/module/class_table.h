// Every class of the module. Linking this library also makes them known to CreateObjectInstance.
#pragma once

#include "baseclasses/class_factory.h"

namespace zelto {

/// In the order of registration.
std::span<const CFactoryTemplate> ObjectTable();

} // namespace zelto
