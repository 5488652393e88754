// What the sample entries need to know from, and change in, MPEG-4 visual and H.264 headers.
#pragma once

#include "mp4/filelib/types.h"

namespace zelto::filelib {

struct PixelAspect {
    uint32_t horizontal = 1;
    uint32_t vertical = 1;

    bool operator==(const PixelAspect&) const = default;
};

struct Mpeg4VisualConfig {
    uint8_t objectType = 0;
    uint8_t profileAndLevel = 0;
    PixelAspect aspect;
};

struct AvcSps {
    uint8_t profile = 0;
    uint8_t constraints = 0;
    uint8_t level = 0;
    PixelAspect aspect;
    // What it takes to read a slice header.
    bool separateColourPlanes = false;
    int frameNumberBits = 0;
    bool framesOnly = true;
};

// Headers that are absent leave their defaults.
Status ParseMpeg4VisualConfig(Mpeg4VisualConfig& config, ByteSpan headers);
void StripMpeg4UserData(ByteVector& headers);
void ForceSimpleProfileLevel1(std::span<uint8_t> headers);

// Both take the parameter set without its NAL header byte.
Status ParseAvcSps(AvcSps& sps, ByteSpan payload);
Status ParseAvcPpsEntropyFlag(bool& cabac, ByteSpan payload);

} // namespace zelto::filelib
