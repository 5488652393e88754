// The audio view of a profile; <zelto/profile_views.h> has its contract. It has no state, and
// leaves logging to its callers.
#pragma once

#include "profilemodel/profile_extension.h"

#include <zelto/profile_views.h>

namespace zelto {

class CProfileAudio final
    : public Implements<CProfileExtensionBase, IZDProfileAudio, IZDProfileAudio2> {
public:
    using Implements::Implements;

    STDMETHODIMP OptimizeModeToBitrate(BSTR mode, const ZDSourceAudio* source,
                                       const ZDAudioFormat* target, ZDAudioFormat* result,
                                       ULONG stream, BOOL write) override;
    STDMETHODIMP OptimizeToBitrate(const ZDSourceAudio* source, const ZDAudioFormat* target,
                                   ZDAudioFormat* result, ULONG stream, BOOL write) override;
    STDMETHODIMP GetEstimatedBitrate(ULONG stream, ULONG* bitrate, ULONG sourceBitrate) override;

    STDMETHODIMP Optimize(const ZDSourceAudio* source, ZDAudioFormat* result, ULONG stream,
                          BOOL write) override;
};

} // namespace zelto
