// Media subtypes that not every edition of the platform's headers names.
#pragma once

#include "baseclasses/media_type.h"

#include <zelto/interface_id.h>

namespace zelto {

inline constexpr GUID kSubtypeI420 = FourccSubtype(MAKEFOURCC('I', '4', '2', '0'));
inline constexpr GUID kSubtypeAVC1 = FourccSubtype(MAKEFOURCC('A', 'V', 'C', '1'));
inline constexpr GUID kSubtypeH264 = FourccSubtype(MAKEFOURCC('H', '2', '6', '4'));
inline constexpr GUID kSubtypeMP4V = FourccSubtype(MAKEFOURCC('M', 'P', '4', 'V'));
inline constexpr GUID kSubtypeMP4A = FourccSubtype(MAKEFOURCC('M', 'P', '4', 'A'));

// AC-3 as some splitters label it.
ZELTO_GUID(kSubtypeOtherAc3, E6D44486, BC52, 4C2B, B1F0, CD481748B4E5);

// These stand for wave format tags.
inline constexpr GUID kSubtypeWaveMp3 = FourccSubtype(0x0055);
inline constexpr GUID kSubtypeWaveAac = FourccSubtype(0x00FF);
inline constexpr GUID kSubtypeWaveAc3 = FourccSubtype(0x2000);

} // namespace zelto
