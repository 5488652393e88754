// The H.264 half of the encoder kit. EAVC_Configuration is also the record that hosts exchange
// with the AVC encoder filter through IZDConfigureEncoder.
//
// One thread at a time calls an encoder. Fields named "kit" mean nothing to the filters; the
// unnamed rest is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum EAVC_Status : int {
    EAVC_STATUS_OK = 0,
    EAVC_STATUS_NO_OUTPUT = 1,
    EAVC_STATUS_FAILED = -1,
    EAVC_STATUS_INVALID_ARGUMENT = -2,
    EAVC_STATUS_BUFFER_TOO_SMALL = -3,
    EAVC_STATUS_END_OF_STREAM = -12,
};

enum EAVC_Profile : std::int32_t {
    EAVC_PROFILE_UNKNOWN, // The lowest that has the tools asked for.
    EAVC_PROFILE_BASELINE,
    EAVC_PROFILE_MAIN,
    EAVC_PROFILE_EXTENDED,
    EAVC_PROFILE_HIGH,
    EAVC_PROFILE_HIGH10,
};

enum EAVC_RateControl : std::int32_t {
    EAVC_RATE_CONSTANT_QUANTIZER = 1,
    EAVC_RATE_CONSTANT = 2,
    EAVC_RATE_AVERAGE = 3,
    EAVC_RATE_FIRST_PASS_OF_UNKNOWN_LENGTH = 4,
    EAVC_RATE_FIRST_PASS = 5,
    EAVC_RATE_SECOND_PASS = 6,
    EAVC_RATE_TWO_PASS_WITHOUT_FILE = 7,
};

// Where the two-pass statistics are kept. Each callback gives the bytes transferred, or -1.
struct EAVC_Statistics {
    int (*write)(const void* buffer, unsigned bytes, std::ptrdiff_t offset, void* user);
    void* writeUser;
    int (*read)(void* buffer, unsigned bytes, std::ptrdiff_t offset, void* user);
    void* readUser;
};

struct EAVC_Configuration {
    std::int32_t size;
    std::int32_t width, height, lumaStride;
    std::int32_t chromaWidth, chromaHeight, chromaStride;
    std::int32_t lumaDepth, chromaDepth;
    std::int32_t pixelAspectX, pixelAspectY;
    std::uint8_t progressiveInput, interlacedInput;
    std::uint8_t reserved46[2];
    std::uint8_t bottomFieldFirst;
    std::uint8_t reserved49[3];
    std::int32_t pictureCount;
    std::int32_t timeResolution, timeIncrement, fieldTimeIncrement;
    std::uint8_t reserved68[40];

    std::uint8_t kitPredictionBit0 : 1, intraPrediction : 1, pFrames : 1, bFrames : 1,
        kitPredictionBits4To7 : 4;
    std::uint8_t cabac : 1, deblocking : 1, weightedPrediction : 1, transform8x8 : 1,
        losslessFeature : 1, kitToolBit5 : 1, interlacing : 1, paff : 1;
    std::uint8_t mbaff : 1, multiReferences : 1, kitToolBits10To11 : 2, kitToolBits12To15 : 4;
    std::uint8_t kitToolBit16 : 1, kitToolBits17To23 : 7;

    std::int32_t quality; // From 1, the fastest, to 6.
    EAVC_Profile profile;
    std::int32_t level; // level_idc; 0 is the lowest that fits.
    std::uint8_t reserved124[4];
    EAVC_RateControl rateControl;
    std::int32_t quantizer;
    std::uint8_t reserved136[4];
    std::int32_t maxQuantizer;
    std::uint8_t reserved144[12];
    std::int32_t bitRate, minBitRate, peakBitRate;
    std::uint8_t reserved168[4];
    std::int32_t codedPictureBufferSize; // In bits.
    std::uint8_t reserved176[4];
    std::uint8_t twoPass;
    std::uint8_t reserved181[3];
    std::uint32_t statistics[4]; // An EAVC_Statistics, where pointers have 32 bits.
    std::uint8_t reserved200[9];
    std::uint8_t losslessSystem;
    std::uint8_t reserved210[3];
    std::uint8_t pspCompatible;
    std::uint8_t reserved214[2];
    std::int32_t threadCount;
    std::uint8_t reserved220[20];
    std::int32_t minGopSize, maxGopSize;
    std::uint8_t openGop;
    std::uint8_t reserved249[3];
    std::int32_t deblockingStrength;
    std::uint8_t reserved256[2];
    std::uint8_t sliceIndependentDeblocking;
    std::uint8_t isPictureLevel : 1, isMacroblockLevel : 1, isAdvanced : 1, isAntiFlicker : 1,
        isSoftQuantization : 1, kitPsychovisualBits5To7 : 3;
    std::int32_t maxReferenceFrames, maxBReferenceFrames, maxConsecutiveBFrames;
    std::uint8_t reserved272[28];
    std::int32_t kit300, kit304;
    std::uint8_t reserved308[16];
    std::int32_t kit324;
    std::uint8_t enhancedChromaPrediction, enhancedBiPrediction;
    std::uint8_t reserved330[770];
};
static_assert(sizeof(EAVC_Configuration) == 1100 && offsetof(EAVC_Configuration, quality) == 112 &&
              offsetof(EAVC_Configuration, statistics) == 184 &&
              offsetof(EAVC_Configuration, maxReferenceFrames) == 260);

// Copies the callbacks into the record where they fit. They always travel beside it too.
inline void EAVC_storeStatistics(EAVC_Configuration& record, const EAVC_Statistics& statistics)
{
    if (sizeof statistics == sizeof record.statistics)
        std::memcpy(record.statistics, &statistics, sizeof record.statistics);
}

enum EAVC_Structure : std::int32_t {
    EAVC_FRAME = 1,
    EAVC_TOP_FIELD_FIRST = 4,
    EAVC_BOTTOM_FIELD_FIRST = 5,
};

// The planes are read during EAVC_addPicture only.
struct EAVC_Picture {
    std::int32_t size;
    const std::uint8_t *y, *cb, *cr;
    EAVC_Structure structure;
    std::int32_t number;
    std::int64_t time; // In ticks of timeResolution.
    std::int64_t reserved32;
    std::uint8_t keyPicture : 1;
    std::uint8_t reserved41[23];
};

struct EAVC_AccessUnit {
    std::int32_t size;
    std::int32_t reserved4;
    std::int32_t length;
    std::uint8_t reserved12[9];
    std::uint8_t keyPicture : 1;
    std::int64_t time;
    std::uint8_t reserved32[20];
    std::int32_t nextPictureNumber;
    std::uint8_t reserved56[8];
};

struct EAVC_NalUnit {
    std::int32_t size;
    std::uint8_t* data;
    std::int32_t length;
    std::uint8_t reserved12[44];
};

static_assert(sizeof(EAVC_AccessUnit) == 64 && offsetof(EAVC_AccessUnit, time) == 24);
static_assert(sizeof(void*) != 4 || (sizeof(EAVC_Picture) == 64 && sizeof(EAVC_NalUnit) == 56));

// The arguments of EAVC_getAccessUnit: four big-endian bytes of length before each NAL unit, and
// no parameter sets among them.
inline constexpr int EAVC_NAL_LENGTH_PREFIXED = 5;
inline constexpr int EAVC_SELECT_PICTURE_UNITS = 0x38;

struct EAVC_Encoder;

extern "C" {
int EAVC_checkConfiguration(const EAVC_Configuration* record, EAVC_Configuration* completed);
// `statistics` may be null; it is not used before the first picture.
int EAVC_initEncoder(EAVC_Encoder** encoder, const EAVC_Configuration* record,
                     const EAVC_Statistics* statistics);
int EAVC_getConfiguration(EAVC_Encoder* encoder, EAVC_Configuration* record);
// These give the bare NAL unit: no start code and no length.
int EAVC_getSPS(EAVC_Encoder* encoder, std::uint8_t* buffer, int capacity, EAVC_NalUnit* unit);
int EAVC_getPPS(EAVC_Encoder* encoder, std::uint8_t* buffer, int capacity, EAVC_NalUnit* unit);
int EAVC_addPicture(EAVC_Encoder* encoder, const EAVC_Picture* picture);
bool EAVC_hasPendingOutput(EAVC_Encoder* encoder);
int EAVC_getAccessUnit(EAVC_Encoder* encoder, std::uint8_t* buffer, int capacity, int nalFormat,
                       int selection, EAVC_AccessUnit* unit);
// Codes every picture held, and queues or discards the output. More pictures may follow.
int EAVC_flush(EAVC_Encoder* encoder, bool discard);
int EAVC_closeEncoder(EAVC_Encoder** encoder);
}
