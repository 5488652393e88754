#include "platform/display.h"

#include <filesystem>
#include <fstream>

namespace zelto {

// There may be no desktop here, so every card that has a driver counts.
std::vector<std::uint32_t> DisplayVendorIds()
{
    std::vector<std::uint32_t> vendors;
    std::error_code noCards;
    for (const auto& card : std::filesystem::directory_iterator("/sys/class/drm", noCards)) {
        if (std::uint32_t vendor;
            std::ifstream(card.path() / "device/vendor") >> std::hex >> vendor)
            vendors.push_back(vendor);
    }
    return vendors;
}

} // namespace zelto
