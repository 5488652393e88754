// The media types of coded video.
#pragma once

#include "core/video_format.h"

namespace zelto {

struct CodedVideo {
    LONG width;
    LONG height;
    FrameRate frameRate; // its rate is not 0
    AspectRatio displayAspect;
    DWORD bitRate;
};

/// From a record of the kit; both have these fields under the same names.
template <class Record>
CodedVideo CodedVideoOf(const Record& record, FrameRate rate)
{
    const AspectRatio pixel{static_cast<DWORD>(record.pixelAspectX),
                            static_cast<DWORD>(record.pixelAspectY)};
    return {record.width, record.height, rate,
            DisplayAspectRatio(record.width, record.height, pixel),
            static_cast<DWORD>(record.bitRate)};
}

/// FORMAT_VideoInfo, for a stream that needs no headers or carries its own.
CMediaType VideoInfoType(REFGUID subtype, DWORD compression, const CodedVideo& video);

/// FORMAT_MPEG2Video in a block with `room` bytes after the record; the headers must fit that.
CMediaType Mpeg2VideoType(REFGUID subtype, DWORD compression, const CodedVideo& video,
                          std::span<const BYTE> headers, std::size_t room);

inline constexpr std::size_t kAvcHeaderRoom = 1024;

/// H.264 with four bytes of length before each NAL unit. `parameterSets` is the SPS and the PPS,
/// each after two bytes of length. E_FAIL if they are too short or too long to be that.
HRESULT MakeAvcType(const CodedVideo& video, std::span<const BYTE> parameterSets, CMediaType& type);

/// Gives a type that these functions made the subtype and the compression of another code.
void Relabel(CMediaType& type, DWORD fourcc);

/// The most bytes that one coded H.264 picture of that input can take, with its headers.
std::uint64_t LargestAvcUnit(const BITMAPINFOHEADER& input);
/// The same for MPEG-4 Visual, short-header and Sorenson H.263.
std::uint64_t LargestMpeg4Unit(const BITMAPINFOHEADER& input);

} // namespace zelto
