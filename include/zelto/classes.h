// The classes of ZeltoDigital.dll. Create them through COM, or, without any registration, through
// the exported CreateObject or IZDFactory (factory.h).
#pragma once

#include <zelto/interface_id.h>

#define ZELTO_CLSID(name, number) ZELTO_GUID(name, number, E965, 440D, 9C3E, E04704629F99)

// The DirectShow category that holds our filters. They are in none of the standard ones.
ZELTO_CLSID(kFilterCategory, 00000001);

// The property page that the muxer, the watermark and the subpicture encoder name. It is the
// host's.
ZELTO_CLSID(CLSID_ZDFilterPage, 10000001);

// The root object, profiles and their storage.
ZELTO_CLSID(CLSID_ZeltoDigital, 00000000);
ZELTO_CLSID(CLSID_ZDChapters, 00000016);
ZELTO_CLSID(CLSID_ZDSystem, 00000022);
ZELTO_CLSID(CLSID_ZDParamSet, 40000001);
ZELTO_CLSID(CLSID_ZDEnumParamSets, 40000002);
ZELTO_CLSID(CLSID_ZDFileParamSets, 40000003);
ZELTO_CLSID(CLSID_ZDEnumProfiles, 40000004);
ZELTO_CLSID(CLSID_ZDStreamParamSets, 40000005);

// The encoding graph.
ZELTO_CLSID(CLSID_ZDRenderer, 00000002);
ZELTO_CLSID(CLSID_ZDMP4Muxer, 00000005);
ZELTO_CLSID(CLSID_ZDMediaTypeAdj, 00000011);
ZELTO_CLSID(CLSID_ZDGraphBuilder, 00000012);
ZELTO_CLSID(CLSID_ZDVideoTee, 00000017);
ZELTO_CLSID(CLSID_ZDPlugInLoader, 00000019);
ZELTO_CLSID(CLSID_ZDPlugInProxy, 0000001A);
ZELTO_CLSID(CLSID_ZDPreviewRenderer, 0000001C);

// Encoders and picture filters.
ZELTO_CLSID(CLSID_ZDSubpic, 0000000B);
ZELTO_CLSID(CLSID_ZDSubpicEncoder, 0000000C);
ZELTO_CLSID(CLSID_ZDWatermark, 0000000D);
ZELTO_CLSID(CLSID_ZDAVCEncoder, 00000010);
ZELTO_CLSID(CLSID_ZDDMOWrapper, 00000014);
ZELTO_CLSID(CLSID_ZDMPEG4Encoder, 00000015);
ZELTO_CLSID(CLSID_ZDMJPGEncoder, 00000020);
ZELTO_CLSID(CLSID_ZDNVAVCEncoder, 00000023);
ZELTO_CLSID(CLSID_ZDIntelAVCEncoder, 0000002B);
ZELTO_CLSID(CLSID_ZDAvcEncMftWrapperSysHandler, 0000002D);

// Adapters that configure other products' filters from a profile.
ZELTO_CLSID(CLSID_ZDAudioEncProxy, 0000001D);
ZELTO_CLSID(CLSID_ZDFlvMuxerProxy, 0000001E);
ZELTO_CLSID(CLSID_ZDAviMuxProxy, 00000021);
ZELTO_CLSID(CLSID_ZDResizerProxy, 00000024);
ZELTO_CLSID(CLSID_ZDColorspaceProxy, 00000025);
ZELTO_CLSID(CLSID_ZDSoundProcProxy, 00000026);
ZELTO_CLSID(CLSID_ZDFrameRateProxy, 00000027);
ZELTO_CLSID(CLSID_ZDDeinterlaceProxy, 00000028);
ZELTO_CLSID(CLSID_ZDATIAVCEncProxy, 00000029);
ZELTO_CLSID(CLSID_ZDZeAviMuxProxy, 0000002A);
