// The settings of the hardware H.264 encoders, which hosts give their filters through
// IZDConfigureEncoder. The filter fills in the fields marked "fitted" when its output connects.
#pragma once

#include <cstdint>

struct NVConfig {
    std::int32_t stride;            // fitted
    std::int32_t pictureCount;      // fitted; an estimate, or 0
    std::int32_t width, height;     // fitted
    std::int32_t aspectX, aspectY;  // fitted; of the whole picture
    std::int32_t squarePixels;      // fitted
    std::int32_t fieldEncodingMode; // fitted
    std::int32_t pInterval;         // one more than the B-pictures in a row
    std::int32_t idrPeriod;
    std::int32_t dynamicGop;
    std::int32_t rateControl;          // 0 constant quantiser, 1 variable rate, 2 constant rate
    std::int32_t bitRate, peakBitRate; // bit/s
    std::int32_t quantizerP, quantizerB, quantizerIntra;
    std::int32_t frameRateNumerator, frameRateDenominator; // fitted
    std::int32_t deblocking;
    std::int32_t profileLevel; // fitted
    std::int32_t deinterlace;  // fitted
    std::int32_t reserved[2];
    std::int32_t disableCabac;
    std::int32_t nalFraming;           // fitted
    std::int32_t disableParameterSets; // fitted
    std::int32_t sliceCount;           // 0 leaves it to the library
};
static_assert(sizeof(NVConfig) == 112);

// Names and values are those of the Intel Media SDK.
struct IntelConfig {
    // All of these are fitted. With MBAFF the rate is that of the fields.
    std::uint32_t FourCC;
    std::uint32_t Width, Height;
    std::uint32_t CropX, CropY, CropW, CropH;
    std::uint32_t FrameRateExtN, FrameRateExtD;
    std::uint32_t AspectRatioW, AspectRatioH; // of a pixel
    std::uint32_t PicStruct;
    std::uint32_t ChromaFormat;
    std::uint32_t CodecProfile;

    std::uint32_t CodecLevel;
    std::uint32_t reserved;
    std::uint32_t TargetUsage;
    std::uint32_t NumSlice;
    std::uint32_t GopPicSize, GopRefDist;
    std::uint32_t RateControlMethod;
    std::uint32_t BufferSizeInKB;
    std::uint32_t TargetKbps, MaxKbps; // more than 65535 counts as that
    std::uint32_t NumRefFrame;
    std::uint32_t CAVLC;
    std::uint32_t Transform8x8;
    std::uint32_t MBAFF; // 1 codes an interlaced input as such
};
static_assert(sizeof(IntelConfig) == 112);
