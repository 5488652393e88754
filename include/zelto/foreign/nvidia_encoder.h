// What the NVIDIA filter expects of nvcuvenc.dll and nvcuda.dll. It binds both at run time.
#pragma once

#include <windows.h>

#include <cstdint>

// Each value is one 32-bit integer, unless it says otherwise.
enum NVParameter : int {
    NVVE_OUT_SIZE = 1,     // width, height
    NVVE_ASPECT_RATIO = 2, // x, y, 0
    NVVE_FIELD_ENC_MODE = 3,
    NVVE_P_INTERVAL = 4,
    NVVE_IDR_PERIOD = 5,
    NVVE_DYNAMIC_GOP = 6,
    NVVE_RC_TYPE = 7,
    NVVE_AVG_BITRATE = 8,
    NVVE_PEAK_BITRATE = 9,
    NVVE_QP_LEVEL_INTRA = 10,
    NVVE_QP_LEVEL_INTER_P = 11,
    NVVE_QP_LEVEL_INTER_B = 12,
    NVVE_FRAME_RATE = 13, // numerator, denominator
    NVVE_DEBLOCK_MODE = 14,
    NVVE_PROFILE_LEVEL = 15,
    NVVE_SET_DEINTERLACE = 19,
    NVVE_IN_SIZE = 21, // width, height
    NVVE_DISABLE_CABAC = 34,
    NVVE_CONFIGURE_NALU_FRAMING_TYPE = 35,
    NVVE_DISABLE_SPS_PPS = 36,
    NVVE_SLICE_COUNT = 37,
};

enum NVProfile : std::int32_t { kNVBaseline = 0xFF42, kNVMain = 0xFF4D, kNVHigh = 0xFF64 };
enum NVRateControl : std::int32_t { kNVConstantQuantizer, kNVVariableRate, kNVConstantRate };
enum NVStructure : std::int32_t { kNVTopFieldFirst = 1, kNVBottomFieldFirst, kNVFrame };

inline constexpr DWORD kNVCodecH264 = 4;
inline constexpr DWORD kNVForceKeyPicture = 0x11;
inline constexpr std::int32_t kNVFourByteLengths = 4;
inline constexpr std::int32_t kNVSurfaceYv12 = 2;
inline constexpr std::int32_t kNVIntraPicture = 1;
inline constexpr int CUDA_ERROR_NO_DEVICE = 100;

struct NVPictureParams {
    std::int32_t width, height, stride;
    std::int32_t surfaceFormat;
    NVStructure structure;
    std::int32_t topFieldFirst, repeatFirstField, progressive;
    std::int32_t last;
    const BYTE* data; // the planes Y, V and U in a row; null only ends the stream
};

// The start of a record that may be longer.
struct NVFrameInfo {
    std::int32_t number; // from 0, in the order given to the instance
    std::int32_t type;
};

// Called for one coded picture after the other, inside NVEncodeFrame or on a thread of the library.
struct NVCallbacks {
    BYTE*(WINAPI* acquireBitstream)(int* size, void* user);
    void(WINAPI* releaseBitstream)(int bytes, BYTE* buffer, void* user);
    void(WINAPI* beginFrame)(const NVFrameInfo* info, void* user);
    void(WINAPI* endFrame)(const NVFrameInfo* info, void* user);
};

static_assert(sizeof(void*) != 4 || (sizeof(NVPictureParams) == 40 && sizeof(NVCallbacks) == 16));

extern "C" {
HRESULT WINAPI NVGetHWEncodeCaps();
HRESULT WINAPI NVCreateEncoder(void** encoder);
HRESULT WINAPI NVIsSupportedCodec(void* encoder, DWORD codec);
HRESULT WINAPI NVSetCodec(void* encoder, DWORD codec);
HRESULT WINAPI NVSetDefaultParam(void* encoder);
HRESULT WINAPI NVRegisterCB(void* encoder, NVCallbacks callbacks, void* user);
HRESULT WINAPI NVSetParamValue(void* encoder, NVParameter id, const void* value);
HRESULT WINAPI NVGetParamValue(void* encoder, NVParameter id, void* value);
// After the parameters are set, and before the next two.
HRESULT WINAPI NVCreateHWEncoder(void* encoder);
// The SPS and the PPS, each after two big-endian bytes of length.
HRESULT WINAPI NVGetSPSPPS(void* encoder, BYTE* buffer, int capacity, int* bytes);
HRESULT WINAPI NVEncodeFrame(void* encoder, const NVPictureParams* picture, DWORD flags,
                             void* null);
// No callback comes once it has returned.
HRESULT WINAPI NVDestroyEncoder(void* encoder);

// The driver's calls give 0 for success.
int WINAPI cuInit(unsigned zero);
int WINAPI cuDeviceGetCount(int* count);
}
