/*
 * Reads the picture and sound format records field by field and turns each into the first sample
 * entry of a track. That entry must already exist, since it is taken without a check.
 */
#include "mp4/filelib/windows_formats.h"

#include <cstdlib>

namespace zelto::filelib {

BitmapFormat ReadBitmapFormat(Reader& reader)
{
    BitmapFormat format;
    // The fields and the gaps add up to the 40 bytes of kSize, so the reader ends right behind the
    // record.
    reader.Fields(format.size, format.width, format.height, Reserved{2}, format.bitCount,
                  format.compression, Reserved{20});
    return format;
}

WaveFormat ReadWaveFormat(Reader& reader)
{
    WaveFormat format;
    reader.Fields(format.tag, format.channels, format.samplesPerSecond, Reserved{4},
                  format.blockAlign, format.bitsPerSample, format.extraSize);
    return format;
}

void DescribeVideo(Track& track, const BitmapFormat& format, ByteVector data)
{
    // Widened to 64 bits first because the lowest 32-bit height has no positive counterpart. A
    // height of -480 gives 480.
    track.SetPictureSize(static_cast<uint32_t>(format.width),
                         static_cast<uint32_t>(std::abs(int64_t{format.height})));
    SampleEntry& entry = track.entries.front();
    entry.type = format.compression;
    entry.Visual().depth = format.bitCount;
    entry.esds.emplace().decoderSpecificInfo = std::move(data);
}

void DescribeSound(Track& track, const WaveFormat& format, ByteVector data)
{
    SampleEntry& entry = track.entries.front();
    // The 16-bit tag fills the low half of the type: 0x0055 becomes the bytes 00 00 00 55.
    entry.type = FourCC{format.tag};
    entry.fields = AudioFields{.version = 2,
                               .channels = format.channels,
                               .sampleSize = format.bitsPerSample,
                               .sampleRate = format.samplesPerSecond};
    entry.esds.emplace().decoderSpecificInfo = std::move(data);
}

} // namespace zelto::filelib
