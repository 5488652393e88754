// Which makers' graphics cards drive the desktop: the first question of each hardware encoder.
#pragma once

#include <windows.h>

#include <optional>

namespace zelto {

inline constexpr ULONG kNvidiaVendorId = 0x10DE;
inline constexpr ULONG kAtiVendorId = 0x1002;
inline constexpr ULONG kIntelVendorId = 0x8086;

bool IsDisplayDeviceVendorId(ULONG vendorId);

/// For tests: until the object goes, this vendor's card is the only one.
class ScopedDisplayVendor {
public:
    explicit ScopedDisplayVendor(ULONG vendorId);
    ScopedDisplayVendor(const ScopedDisplayVendor&) = delete;
    ScopedDisplayVendor& operator=(const ScopedDisplayVendor&) = delete;
    ~ScopedDisplayVendor();

private:
    std::optional<ULONG> m_previous;
};

} // namespace zelto
