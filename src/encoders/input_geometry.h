// Where the picture lies in the YV12 samples of a connection, and what else an encoder fits its
// settings to.
#pragma once

#include "core/video_format.h"

#include <optional>
#include <vector>

namespace zelto {

/// Each points at the picture's top left corner.
struct PicturePlanes {
    const BYTE* y;
    const BYTE* cb;
    const BYTE* cr;
};

struct InputGeometry {
    /// Nothing unless the type has a bitmap whose source rectangle, if any, lies inside it.
    static std::optional<InputGeometry> Of(const AM_MEDIA_TYPE& type);

    int ChromaStride() const { return stride / 2; }
    /// False where an odd last column or row of the picture has no chroma in the sample.
    bool HasWholeChroma() const;
    /// VFW_E_BUFFER_UNDERFLOW if the sample is shorter than the bitmap.
    HRESULT GetPlanes(IMediaSample* sample, PicturePlanes& planes) const;
    /// The same for a codec that takes one pointer: a YV12 bitmap of `stride` by `height` that
    /// starts with the picture. It is the sample's own if that is such, or else made in `scratch`.
    HRESULT GetJoinedPlanes(IMediaSample* sample, std::vector<BYTE>& scratch, BYTE*& bitmap) const;

    int stride, rows;             // the bitmap
    int left, top, width, height; // the picture in it
};

struct EncoderInput {
    /// In terms that are positive as 32-bit integers, also when doubled for fields; else nothing.
    std::optional<FrameRate> Rate() const;
    AspectRatio PixelAspect() const;
    bool IsInterlaced() const { return format.dwInterlaceFlags & AMINTERLACE_IsInterlaced; }
    /// 0 when it is not known.
    DWORD FrameCount() const { return EstimateFrameCount(&type, upstream); }

    const AM_MEDIA_TYPE& type;
    const CVideoInfoHeader2& format;
    InputGeometry geometry;
    IPin* upstream; // null while the type is only being checked
};

} // namespace zelto
