// The format records that AVI and ASF files share, and the tracks that they describe.
#pragma once

#include "mp4/filelib/movie.h"
#include "mp4/filelib/reader.h"

namespace zelto::filelib {

// What matters of a BITMAPINFOHEADER.
struct BitmapFormat {
    static constexpr uint32_t kSize = 40;

    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0; // negative for rows from the top down
    uint16_t bitCount = 0;
    FourCC compression;
};

// What matters of a WAVEFORMATEX.
struct WaveFormat {
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
};

BitmapFormat ReadBitmapFormat(Reader& reader);
WaveFormat ReadWaveFormat(Reader& reader);

// Both fill the track's sample entry; the data becomes its decoder specific info.
void DescribeVideo(Track& track, const BitmapFormat& format, ByteVector data);
void DescribeSound(Track& track, const WaveFormat& format, ByteVector data);

} // namespace zelto::filelib
