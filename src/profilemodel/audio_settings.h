// The settings of an audio encoder for a source's sampling rate and layout and a wanted bit rate,
// within the profile's limits. A zero among those three asks for the profile's default.
#pragma once

#include <zelto/calculation.h>
#include <zelto/param_set.h>

namespace zelto {

/// Takes the limits of the enabled mode that suits the bit rate best. E_FAIL if there is none.
HRESULT CalculateAacSettings(IZDParamSet* set, const ZDAudioFormat& source, ULONG bitrate,
                             ZDAudioFormat& result);
ZDAudioFormat CalculateMp3Settings(IZDParamSet* set, const ZDAudioFormat& source, ULONG bitrate);
ZDAudioFormat CalculateAmrSettings(IZDParamSet* set, const ZDAudioFormat& source, ULONG bitrate);

} // namespace zelto
