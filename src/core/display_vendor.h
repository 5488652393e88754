// Which makers' graphics cards drive the desktop: the first question of each hardware encoder.
#pragma once

#include "core/pretence.h"

#include <windows.h>

namespace zelto {

inline constexpr ULONG kNvidiaVendorId = 0x10DE;
inline constexpr ULONG kAtiVendorId = 0x1002;
inline constexpr ULONG kIntelVendorId = 0x8086;

bool IsDisplayDeviceVendorId(ULONG vendorId);

/// For tests: until the object goes, this vendor's card is the only one.
using ScopedDisplayVendor = Pretence<ULONG, struct DisplayVendor>;

} // namespace zelto
