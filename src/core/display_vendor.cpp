/*
 * Looks a vendor up among those of the display devices, unless a pretended vendor is set, which
 * then decides alone.
 */
#include "core/display_vendor.h"

#include "platform/display.h"

#include <algorithm>

namespace zelto {

bool IsDisplayDeviceVendorId(ULONG vendorId)
{
    if (const ULONG* pretended = ScopedDisplayVendor::Current())
        return *pretended == vendorId;
    return std::ranges::count(DisplayVendorIds(), vendorId) > 0;
}

} // namespace zelto
