// Media subtypes that not every edition of the platform's headers names.
#pragma once

#include <zelto/interface_id.h>

// The subtype of a four-character code or of a wave format tag.
#define ZELTO_TAG_SUBTYPE(name, tag) ZELTO_GUID(name, tag, 0000, 0010, 8000, 00AA00389B71)

ZELTO_TAG_SUBTYPE(kSubtypeI420, 30323449);
ZELTO_TAG_SUBTYPE(kSubtypeAVC1, 31435641);
ZELTO_TAG_SUBTYPE(kSubtypeH264, 34363248);
ZELTO_TAG_SUBTYPE(kSubtypeMP4V, 5634504D);
ZELTO_TAG_SUBTYPE(kSubtypeH263, 33363248);
ZELTO_TAG_SUBTYPE(kSubtypeFLV1, 31564C46);
ZELTO_TAG_SUBTYPE(kSubtypeMP4A, 4134504D);

ZELTO_TAG_SUBTYPE(kSubtypeWaveMp2, 00000050);
ZELTO_TAG_SUBTYPE(kSubtypeWaveMp3, 00000055);
ZELTO_TAG_SUBTYPE(kSubtypeWaveAac, 000000FF);
ZELTO_TAG_SUBTYPE(kSubtypeWaveAc3, 00002000);
ZELTO_TAG_SUBTYPE(kSubtypeWaveDts, 00002001);

// AC-3 as some splitters label it.
ZELTO_GUID(kSubtypeOtherAc3, E6D44486, BC52, 4C2B, B1F0, CD481748B4E5);
