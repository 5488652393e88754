#include "platform/display.h"

#include <windows.h>

#include <string>

namespace zelto {

std::vector<std::uint32_t> DisplayVendorIds()
{
    // A device's id starts like "PCI\VEN_10DE".
    constexpr std::size_t kVendorStart = 8;
    constexpr std::size_t kVendorDigits = 4;

    std::vector<std::uint32_t> vendors;
    DISPLAY_DEVICEW device{.cb = sizeof device};
    for (DWORD index = 0; EnumDisplayDevicesW(nullptr, index, &device, 0); ++index) {
        const std::wstring id = device.DeviceID;
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) &&
            id.size() >= kVendorStart + kVendorDigits)
            vendors.push_back(
                std::wcstoul(id.substr(kVendorStart, kVendorDigits).c_str(), nullptr, 16));
    }
    return vendors;
}

} // namespace zelto
