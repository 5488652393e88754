// Turns DirectShow's description of streams into the calculator's.
#pragma once

#include <zelto/calculation.h>

namespace zelto {

/// Takes the first video stream and the first two audio streams, and passes over all others.
/// VFW_E_TYPE_NOT_ACCEPTED for audio that is neither PCM, AC-3 nor DTS, and for a format block that
/// is too short.
HRESULT DSSource2ZDSource(const DSSourceInfo* const* sources, LONG count, ZDSource& result);

} // namespace zelto
