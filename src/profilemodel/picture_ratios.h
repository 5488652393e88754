// The arithmetic of picture sizes and aspects. Plain values, for any thread. A term too large for
// 64 bits becomes 0, which means "missing", so that what builds on it fails.
#pragma once

#include "core/video_format.h"

#include <zelto/calculation.h>

namespace zelto {

/// A size with its display aspect (DAR) and pixel aspect (PAR). In a consistent picture the DAR is
/// (width × parWidth) : (height × parHeight).
struct CPictureRatios {
    LONGLONG width = 0;
    LONGLONG height = 0;
    LONGLONG darWidth = 0;
    LONGLONG darHeight = 0;
    LONGLONG parWidth = 0;
    LONGLONG parHeight = 0;

    /// These three complete the other aspect, and reduce neither.
    static CPictureRatios WithDar(LONGLONG width, LONGLONG height, ZDRatio dar);
    static CPictureRatios WithPar(LONGLONG width, LONGLONG height, ZDRatio par);
    static CPictureRatios FromVideoFormat(const ZDVideoFormat& format);
    /// With the DAR if there is one, else the PAR; without frame rate and rectangle.
    ZDVideoFormat ToVideoFormat() const;

    ZDRatio Dar() const { return {darWidth, darHeight}; }
    ZDRatio Par() const { return {parWidth, parHeight}; }
    bool HasDar() const { return darWidth != 0 && darHeight != 0; }
    bool HasPar() const { return parWidth != 0 && parHeight != 0; }
    bool IsCompletelyFilled() const;

    /// Rounds the size to the nearest multiples. The PAR stays and the DAR follows.
    void Align(ULONG alignWidth, ULONG alignHeight);
    /// Reduces both aspects; E_FAIL when one is missing.
    HRESULT NormalizeRatios();
    /// The PAR stays and the DAR follows. An empty rectangle keeps everything.
    HRESULT Crop(const RECT& keep);

    bool operator==(const CPictureRatios&) const = default;
};

struct CRatioPreview {
    /// Completes a target of which only some values are given, so that the cropped source keeps
    /// whatever aspect the target leaves open. With all given, the source is fitted inside it.
    static HRESULT CalculateTargetPictureRatios(const CPictureRatios& source, const RECT& crop,
                                                const CPictureRatios& target,
                                                CPictureRatios& result);
    /// The smallest picture with both aspects of `frame` that holds the source.
    static HRESULT CalculateSurroundingPictureRatios(const CPictureRatios& source,
                                                     const CPictureRatios& frame,
                                                     CPictureRatios& result);
};

/// The nearest multiple, halves going up. An alignment of 0 counts as 1.
LONGLONG AlignToNearest(LONGLONG value, ULONG alignment);

/// Reduced, and approximated if the terms still exceed 32 bits.
AspectRatio ReducedAspect(std::uint64_t x, std::uint64_t y);
AspectRatio PixelAspectOf(const ZDVideoFormat& format);
AspectRatio DisplayAspectOf(const ZDVideoFormat& format);

/// Where the inner picture stands in the middle of the outer one, clipped to the outer one.
RECT CenterRect(const CPictureRatios& outer, const CPictureRatios& inner);

} // namespace zelto
