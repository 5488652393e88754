// The video view of a profile; <zelto/profile_views.h> has its contract. It has no state.
#pragma once

#include "profilemodel/profile_extension.h"
#include "profilemodel/video_stream.h"

#include <zelto/profile_views.h>

namespace zelto {

// Holds no stream and no set between calls. Each method works on the set that the profile has at
// that moment, so replacing the profile's set needs no notice to this object.
class CProfileVideo final : public Implements<CProfileExtensionBase, IZDProfileVideo,
                                              IZDProfileVideo2, IZDVideoBounderies> {
public:
    using Implements::Implements;

    STDMETHODIMP GetDeinterlace(int* value, ULONG stream) override;
    STDMETHODIMP GetSize(ULONG* width, ULONG* height, ULONG stream) override;
    STDMETHODIMP GetBitrate(ULONG* bitrate, ULONG stream) override;
    // Increment comes before resolution here, the reverse of the order in FrameRate. An
    // implementation must swap them, or 25/1 turns into 1/25.
    STDMETHODIMP GetFramerate(ULONG* timeIncrement, ULONG* timeResolution, ULONG stream) override;
    STDMETHODIMP GetDar(ULONG* width, ULONG* height, ULONG stream) override;
    STDMETHODIMP GetPar(ULONG* width, ULONG* height, ULONG stream) override;
    STDMETHODIMP SetDeinterlace(int value, ULONG stream) override;
    // With clamp nonzero a size outside the limits is adjusted to fit; with zero it is refused.
    // SetBitrate and SetFramerate treat the flag the same way.
    STDMETHODIMP SetSize(ULONG width, ULONG height, ULONG stream, BOOL clamp) override;
    STDMETHODIMP SetBitrate(ULONG bitrate, ULONG stream, BOOL clamp) override;
    STDMETHODIMP SetFramerate(ULONG timeIncrement, ULONG timeResolution, ULONG stream,
                              BOOL clamp) override;
    STDMETHODIMP SetPar(ULONG width, ULONG height, ULONG stream) override;
    STDMETHODIMP OptimizeToBitrate(const ZDVideoFormat* source, ULONG* bitrate, const ZDRatio* dar,
                                   const ZDRatio* par, ULONG timeIncrement, ULONG timeResolution,
                                   ZDVideoFormat* result, ULONG stream, BOOL write) override;
    STDMETHODIMP OptimizeToSize(const ZDVideoFormat* source, const ZDVideoFormat* target,
                                ZDVideoFormat* result, ULONG* bitrate, ULONG stream,
                                BOOL write) override;
    STDMETHODIMP GetEstimatedBitrate(ULONG stream, ULONG* bitrate) override;

    // The source may be the same structure as the result. Source, result and bitrate must all be
    // non-null, even when nothing is to be written.
    STDMETHODIMP Optimize(const ZDVideoFormat* source, ZDVideoFormat* result, ULONG* bitrate,
                          ULONG stream, BOOL write) override;

    // The recommended value is input as well as output, so the caller must set it before the call.
    STDMETHODIMP GetRecommendedBitrateBounderies(ULONG width, ULONG height, ULONG timeIncrement,
                                                 ULONG timeResolution, BOOL interlaced,
                                                 ULONG* minimum, ULONG* maximum, ULONG* recommended,
                                                 ULONG stream) override;

private:
    // Built anew for each call and returned by value. The set may be null while the profile has
    // none yet.
    VideoStream Stream(ULONG index) const { return {ParamSet(), index}; }
};

} // namespace zelto
