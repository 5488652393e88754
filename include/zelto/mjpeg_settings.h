// The settings of the Motion-JPEG codec, which hosts exchange with its filter through
// IZDConfigureEncoder.
#pragma once

#include <cstdint>

enum MJPG_Mode : std::int32_t {
    MJPG_MODE_CUSTOM = 0, // the marker words decide
    MJPG_MODE_JFIF = 1,
    MJPG_MODE_AVI = 2,
    MJPG_MODE_FORMAT_A = 3,
    MJPG_MODE_FORMAT_B = 4,
};

enum MJPG_Sampling : std::int32_t {
    MJPG_SAMPLING_AUTO = 0, // 4:2:0 for planar pictures, else 4:2:2
    MJPG_SAMPLING_422 = 1,
    MJPG_SAMPLING_422_TALL = 2, // 4:2:2 in MCUs of 16x16; planar pictures only
    MJPG_SAMPLING_420 = 3,      // planar pictures only
};

// They choose the kernels, and never change the output.
enum MJPG_CpuFlag : std::uint32_t {
    MJPG_CPU_X86 = 0x1,
    MJPG_CPU_MMX = 0x2,
    MJPG_CPU_MMXEXT = 0x4,
    MJPG_CPU_SSE = 0x8,
    MJPG_CPU_SSE2 = 0x10,
    MJPG_CPU_DETECT = 0x80000000,
};

struct MJPG_Settings {
    std::int32_t quality;   // 0 to 2500; larger is finer
    std::int32_t mode;      // MJPG_Mode; it overrides some of the four marker words
    std::int32_t sampling;  // MJPG_Sampling
    std::int32_t keepRange; // code studio-range samples instead of stretching them to JPEG's range
    std::int32_t avi1Marker;
    std::int32_t jfifMarker; // unless there is an AVI1 marker
    std::int32_t formatAMarker;
    std::int32_t omitDht;
    std::uint32_t cpuFlags; // MJPG_CpuFlag
    std::int32_t reserved;
};
static_assert(sizeof(MJPG_Settings) == 40);
