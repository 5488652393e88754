#include "core/display_vendor.h"

#include "platform/display.h"

#include <algorithm>
#include <utility>

namespace zelto {
namespace {

std::optional<ULONG> pretendedVendor;

} // namespace

bool IsDisplayDeviceVendorId(ULONG vendorId)
{
    if (pretendedVendor)
        return *pretendedVendor == vendorId;
    return std::ranges::count(DisplayVendorIds(), vendorId) > 0;
}

ScopedDisplayVendor::ScopedDisplayVendor(ULONG vendorId)
    : m_previous(std::exchange(pretendedVendor, vendorId))
{
}

ScopedDisplayVendor::~ScopedDisplayVendor()
{
    pretendedVendor = m_previous;
}

} // namespace zelto
