// MinGW's <dvdmedia.h>, and the properties of DVD subpictures, which it lacks.
#pragma once

#include_next <dvdmedia.h>

inline constexpr GUID AM_KSPROPSETID_DvdSubPic{
    0xAC390460, 0x43AF, 0x11D0, {0xBD, 0x6A, 0x00, 0x35, 0x05, 0xC1, 0x03, 0xA9}};

enum AM_PROPERTY_DVDSUBPIC {
    AM_PROPERTY_DVDSUBPIC_PALETTE,
    AM_PROPERTY_DVDSUBPIC_HLI,
    AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON
};

struct AM_DVD_YUV {
    BYTE Reserved, Y, U, V;
};

struct AM_PROPERTY_SPPAL {
    AM_DVD_YUV sppal[16];
};
