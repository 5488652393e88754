// Media subtypes that other products' filters deliver and that <dshow.h> doesn't name.
#pragma once

#include <zelto/interface_id.h>

ZELTO_GUID(kSubtypeI420, 30323449, 0000, 0010, 8000, 00AA00389B71);

// AC-3 and DTS under their wave format tags, and AC-3 under a subtype of some sources' own.
ZELTO_GUID(kSubtypeWaveAc3, 00002000, 0000, 0010, 8000, 00AA00389B71);
ZELTO_GUID(kSubtypeWaveDts, 00002001, 0000, 0010, 8000, 00AA00389B71);
ZELTO_GUID(kSubtypePrivateAc3, E6D44486, BC52, 4C2B, B1F0, CD481748B4E5);
