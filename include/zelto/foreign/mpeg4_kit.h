// The MPEG-4 Visual and H.263 half of the encoder kit. EMXV_Params is also the record that hosts
// exchange with the MPEG-4 encoder filter through IZDConfigureEncoder.
//
// One thread at a time calls an encoder. Fields named "core" mean nothing to the filters; the
// unnamed rest passes through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum EMXV_Status : int {
    EMXV_STATUS_OK = 0,
    EMXV_STATUS_INVALID = -1,
    EMXV_STATUS_FAILED = -2,
    EMXV_STATUS_NO_OUTPUT = -5,
    EMXV_STATUS_BUFFER_TOO_SMALL = -100,
};

enum EMXV_RateControl : std::int32_t {
    EMXV_RATE_UNSET = 0,
    EMXV_RATE_CONSTANT_QUANTIZER = 1,
    EMXV_RATE_AVERAGE = 2,
    EMXV_RATE_CONSTANT = 3,
    EMXV_RATE_FIRST_PASS_OF_UNKNOWN_LENGTH = 4,
    EMXV_RATE_FIRST_PASS = 5,
    EMXV_RATE_SECOND_PASS = 6,
};

enum EMXV_Tool : std::uint32_t {
    EMXV_TOOL_BI_PREDICTION = 1 << 2,
    EMXV_TOOL_FIELD_MOTION = 1 << 5,
    EMXV_TOOL_FIELD_DCT = 1 << 6,
    EMXV_TOOL_UNRESTRICTED_VECTORS = 1 << 9,
    EMXV_TOOL_FOUR_VECTORS = 1 << 10,
    EMXV_TOOL_QUARTER_PIXEL = 1 << 11,
    EMXV_TOOL_GLOBAL_MOTION = 1 << 12,
    EMXV_TOOLS_INTERLACED = EMXV_TOOL_FIELD_MOTION | EMXV_TOOL_FIELD_DCT,
    EMXV_TOOLS_BASIC = 0x200B,
};

// The file that keeps the two-pass statistics. A negative result is a failure; `read` gives one
// also when it meets the end of the file.
struct EMXV_Statistics {
    int (*open)(void* user, bool forWriting);
    int (*close)(void* user);
    int (*read)(void* user, void* buffer, int bytes);
    int (*write)(void* user, const void* buffer, int bytes);
    int (*size)(void* user);
    void* user;
};

struct EMXV_Params {
    std::int32_t size;
    std::int32_t preset;
    EMXV_RateControl rateControl;
    std::int32_t quantizer; // 0 and -1 mean the default.
    std::int32_t bitRate, minBitRate, peakBitRate;
    std::uint8_t reserved28[12];
    std::int32_t maxQuantizer;
    std::int32_t vbvBufferSize; // In bits.
    std::int32_t psychovisual;
    std::uint32_t statistics[6]; // An EMXV_Statistics, where pointers have 32 bits.
    std::uint8_t reserved76[28];
    std::uint32_t tools;  // EMXV_Tool flags.
    std::int32_t quality; // From 1, the fastest, to 6.
    std::int32_t width, height;
    std::int32_t timeRate, timeScale; // Ticks in a second, and in a picture.
    std::int64_t duration;
    std::uint8_t reserved136[4];
    std::int32_t pixelAspectX, pixelAspectY;
    std::uint8_t reserved148[4];
    std::uint8_t interlaced, progressive;
    std::uint8_t reserved154[570];
    std::int32_t threadCount;
    std::uint8_t reserved728[4];
    std::int32_t workerCount;
    std::uint8_t reserved736[5];
    std::uint8_t core741, sliceless;
    std::uint8_t reserved743;
    std::int32_t core744;
    std::uint8_t reserved748[20];
    std::int32_t minGopSize, maxGopSize, core776, maxConsecutiveBFrames;
    std::uint8_t core784;
    std::uint8_t reserved785[3];
    std::uint8_t intraMatrix[64], interMatrix[64]; // In raster order.
    std::uint8_t reserved916[128];
    std::uint8_t h263Quantization;
    std::uint8_t reserved1045[4];
    std::uint8_t shortHeader;
    std::uint8_t reserved1050;
    std::uint8_t core1051, core1052, vbvInformation, core1054, core1055;
    std::uint8_t reserved1056[8];
    std::int32_t core1064;
    std::uint8_t reserved1068[4];
    std::int32_t profile, level; // Profile 0 is Simple; -1 means the lowest that fits.
    std::uint8_t restricted;
    std::uint8_t reserved1081[7];
    std::uint8_t sorenson; // With shortHeader.
    std::uint8_t reserved1089[15];
};
static_assert(sizeof(EMXV_Params) == 1104 && offsetof(EMXV_Params, duration) == 128 &&
              offsetof(EMXV_Params, intraMatrix) == 788 && offsetof(EMXV_Params, profile) == 1072);

// Copies the callbacks into the record where they fit. They always travel beside it too.
inline void EMXV_storeStatistics(EMXV_Params& params, const EMXV_Statistics& statistics)
{
    if (sizeof statistics == sizeof params.statistics)
        std::memcpy(params.statistics, &statistics, sizeof params.statistics);
}

// The planes are read during EMXV_push only.
struct EMXV_Picture {
    std::int32_t number;
    const std::uint8_t *y, *cb, *cr;
    std::int32_t yStride, cbStride, crStride;
    std::int64_t time; // In ticks of timeRate.
    std::uint8_t reserved40[4];
    std::uint8_t keyPicture, bottomFieldFirst;
    std::uint8_t reserved46[314];
};

struct EMXV_AccessUnit {
    std::uint8_t keyPicture;
    std::int64_t time;
    std::uint8_t reserved16[8];
    const std::uint8_t* data; // Valid until the next call.
    std::int32_t size;
    std::uint8_t reserved32[8];
};

static_assert(sizeof(void*) != 4 || (sizeof(EMXV_Picture) == 360 && sizeof(EMXV_AccessUnit) == 40));

struct EMXV_Encoder;

extern "C" {
int EMXV_setDefaults(EMXV_Params* params, int preset);
int EMXV_checkParams(EMXV_Params* completed, const EMXV_Params* params);
// `statistics` may be null; it is not used before the first picture.
int EMXV_open(EMXV_Encoder** encoder, const EMXV_Params* params, const EMXV_Statistics* statistics);
// The headers up to the video object layer. The length is given also when they do not fit.
int EMXV_getHeaders(EMXV_Encoder* encoder, std::uint8_t* buffer, int* length, int capacity);
// Pictures before `*nextTime` are not wanted.
int EMXV_push(EMXV_Encoder* encoder, const EMXV_Picture* picture, long long* nextTime);
// With `flush`, the pictures held are coded first. More pictures may follow.
int EMXV_pull(EMXV_Encoder* encoder, EMXV_AccessUnit* unit, bool flush);
int EMXV_close(EMXV_Encoder** encoder);
}
