// The filters of other products that the built-in profiles name. None is part of ZeltoDigital.dll,
// which creates them through COM and configures most of them through its adapters.
#pragma once

#include <zelto/classes.h>

ZELTO_GUID(CLSID_ForeignColorspace, 43853932, E07F, 41F3, 97F8, 9596B96BE782);
ZELTO_GUID(CLSID_ForeignDeinterlacer, 7B06BD3A, A226, 4268, B9FF, 3175C567EB0B);
ZELTO_GUID(CLSID_ForeignResizer, 3D0A27C9, B4D6, 487B, AFE4, E3CABD4B81F9);
ZELTO_GUID(CLSID_ForeignFrameRate, 7E6348C9, 3315, 4B81, 8E66, 129BBC6F446F);

ZELTO_GUID(CLSID_ForeignSoundProcessor, F162AD9F, 87DC, 49AE, B697, F688E51D4E9D);
// Encodes AAC, MP3 and MP2.
ZELTO_GUID(CLSID_ForeignAudioEncoder, 75223F34, AD98, 4B9F, AC9F, E001E8EC0472);

ZELTO_GUID(CLSID_ForeignAviMuxer, 15F4670D, 0564, 4916, AF1A, 6B5CD36E7792);
ZELTO_GUID(CLSID_ForeignFlvMuxer, DBEB0AC7, 56B6, 4ABD, 991F, EC269DA582A0);
ZELTO_GUID(CLSID_ForeignMatroskaMuxer, 41DD40F8, B3A5, 4246, 9637, BDBCE3D9FBA4);

ZELTO_GUID(CLSID_ATIMPEGVideoEncoder, 758C0F02, DF95, 11D2, 8E75, 00104B93CF06);
// The filter around Media Foundation's H.264 encoder.
ZELTO_CLSID(CLSID_ZDAvcEncMftWrapper, 0000002C);
