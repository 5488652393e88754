// The machine's graphics cards.
#pragma once

#include <cstdint>
#include <vector>

namespace zelto {

// The PCI vendor of each display device that is attached to the desktop.
std::vector<std::uint32_t> DisplayVendorIds();

} // namespace zelto
