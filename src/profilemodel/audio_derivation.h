// Obtains mode, sampling rate, bit rate and layout of an audio stream, each by its ZDCalcType.
#pragma once

#include "profilemodel/audio_stream.h"

namespace zelto {

/// After a failure `result` holds what was obtained before it. With `write`, and unless the profile
/// is locked, stores each value that the constraints allow.
HRESULT DeriveAudioValues(const AudioStream& stream, ZDAudioFormat source, ZDAudioFormat& result,
                          bool write);

} // namespace zelto
