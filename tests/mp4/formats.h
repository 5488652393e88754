// Media types of coded streams, for the muxer's tests and its fuzzer.
#pragma once

#include "mp4/media.h"

#include <dvdmedia.h>
#include <mmreg.h>

namespace zelto::test {

// 40 ms, or 400,000 units of 100 ns.
constexpr REFERENCE_TIME kFrameTime = kUnitsPerSecond / 25;

// A field that the chosen format block can't hold is dropped: VIDEOINFOHEADER has no place for
// interlaceFlags, and neither it nor VIDEOINFOHEADER2 takes sequenceHeader.
struct VideoOptions {
    REFERENCE_TIME frameTime = kFrameTime;
    DWORD interlaceFlags = 0;
    ByteVector sequenceHeader;
};

// 128 by 96 pixels, the smallest size of H.263.
inline CMediaType VideoType(REFGUID subtype, REFGUID formatType, const VideoOptions& options = {})
{
    const BITMAPINFOHEADER picture{sizeof picture, 128, 96};
    MPEG2VIDEOINFO info{};
    info.hdr.AvgTimePerFrame = options.frameTime;
    info.hdr.dwInterlaceFlags = options.interlaceFlags;
    info.hdr.bmiHeader = picture;
    info.cbSequenceHeader = static_cast<DWORD>(options.sequenceHeader.size());
    info.dwFlags = 4;

    CMediaType type(MEDIATYPE_Video, subtype);
    // The MPEG-2 block ends in a one-element array, so its fixed part is cut off at
    // dwSequenceHeader and the header's bytes take the array's place. With sizeof, four stray
    // bytes would stand before them.
    if (formatType == FORMAT_VideoInfo)
        type.SetFormat(formatType, VIDEOINFOHEADER{{}, {}, 0, 0, options.frameTime, picture});
    else if (formatType == FORMAT_VideoInfo2)
        type.SetFormat(formatType, info.hdr);
    else
        type.SetFormatBytes(
            formatType,
            {reinterpret_cast<const BYTE*>(&info), offsetof(MPEG2VIDEOINFO, dwSequenceHeader)},
            options.sequenceHeader);
    return type;
}

// The format tag, byte rate and block alignment stay zero; a test that needs a tag sets it in the
// finished type.
inline CMediaType AudioType(REFGUID subtype, DWORD rate, const ByteVector& extra = {},
                            WORD channels = 2)
{
    CMediaType type(MEDIATYPE_Audio, subtype);
    type.SetFormat(FORMAT_WaveFormatEx,
                   WAVEFORMATEX{.nChannels = channels,
                                .nSamplesPerSec = rate,
                                .wBitsPerSample = 16,
                                .cbSize = static_cast<WORD>(extra.size())},
                   extra);
    return type;
}

// The major type is the caller's, so a subpicture can also be presented as audio.
inline CMediaType SubpictureType(REFGUID major)
{
    CMediaType type = VideoType(MEDIASUBTYPE_DVD_SUBPICTURE, FORMAT_VideoInfo);
    type.majortype = major;
    return type;
}

} // namespace zelto::test
