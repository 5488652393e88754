// What the adapter expects of ATI's encoder filter, CLSID_ATIMPEGVideoEncoder.
#pragma once

#include <zelto/foreign/filters.h>

inline constexpr DWORD VEP_VIDEOACCELERATIONFLAGS_ON = 1;
// The format that stands for H.264, as far as we know; we pass no other.
inline constexpr DWORD kAtiVideoFormat = 64;

struct ATIVideoParameters {
    DWORD format;
    DWORD variableRate;
    DWORD maxGopSize;
    DWORD maxConsecutiveBFrames;
    DWORD bitRate, peakBitRate; // bit/s
    DWORD quality;
    DWORD scan; // 1 with MBAFF, else 2
    DWORD zero;
    DWORD one;
    DWORD dwVideoAccelerationFlags;
    DWORD reserved[21];
};
static_assert(sizeof(ATIVideoParameters) == 128);

struct ATIVideoDetails {
    DWORD unread[16];
};
static_assert(sizeof(ATIVideoDetails) == 64);

ZELTO_INTERFACE_ID(IATIVideoEncoder, E87742D4, AE07, 4F40, 8461, 8139EF6E969A);
struct IATIVideoEncoder : IUnknown {
    ZELTO_FOREIGN_METHOD SetVideoEncoderParameters(const ATIVideoParameters* parameters) = 0;
    ZELTO_UNUSED_SLOT(4)
    ZELTO_FOREIGN_METHOD GetDefaultVideoParameters(DWORD format, DWORD hundred,
                                                   ATIVideoParameters* parameters,
                                                   ATIVideoDetails* details, void* null) = 0;
};
