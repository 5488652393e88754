// Media types and their format blocks.
#pragma once

#include <windows.h>

using REFERENCE_TIME = LONGLONG;

// formattype names the layout that pbFormat points to and cbFormat gives its size in bytes, so
// check both before casting pbFormat to one of the header structs below. A plain struct copy
// duplicates the two pointers, leaving both copies with the same block and the same reference in
// pUnk.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat;
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};

inline constexpr DWORD AMINTERLACE_IsInterlaced = 0x01;
inline constexpr DWORD AMINTERLACE_1FieldPerSample = 0x02;
inline constexpr DWORD AMINTERLACE_Field1First = 0x04;
inline constexpr DWORD AMINTERLACE_FieldPatBothRegular = 0x20;
// This and the next constant are values of one two-bit field, 0xC0, so mask with 0xC0 and compare
// instead of testing a single bit.
inline constexpr DWORD AMINTERLACE_DisplayModeWeaveOnly = 0x40;
inline constexpr DWORD AMINTERLACE_DisplayModeBobOrWeave = 0x80;

// Starts with the same fields as VIDEOINFOHEADER, but six DWORDs come before bmiHeader, which
// moves it from offset 48 to 72. Reading one struct as the other therefore yields a wrong bitmap
// header.
struct VIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    DWORD dwControlFlags;
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
};

struct MPEG2VIDEOINFO {
    VIDEOINFOHEADER2 hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    DWORD dwProfile;
    DWORD dwLevel;
    DWORD dwFlags;
    // First element of a block that runs on past the struct; cbSequenceHeader counts its bytes.
    DWORD dwSequenceHeader[1];
};

inline constexpr WORD WAVE_FORMAT_PCM = 0x0001;
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

#pragma pack(push, 1)
// Packing keeps this at 18 bytes instead of 20. cbSize counts the bytes that follow it: 22 for
// WAVEFORMATEXTENSIBLE (2 + 4 + 16), 40 in total.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)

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
