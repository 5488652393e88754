// The records in which a host and a profile speak of sources, targets and results. Durations are
// in 100-ns units and bit rates in bit/s. Start from a record of zeros.
#pragma once

#include <zelto/interface_id.h>

#include <dshow.h>

// How a derived value of a profile is obtained; stored under its name and ".calc.type".
enum ZDCalcType : int {
    ZDCalcTypeProfile = 0,   // the profile's own value stays
    ZDCalcTypeSource = 1,    // the source's, brought within the constraints
    ZDCalcTypeCalculate = 2, // computed from the values listed under ".calc.dependency"
};

enum ZDAspectKind : ULONG { ZDAspectPixel = 0, ZDAspectDisplay = 1 };

struct ZDVideoFormat {
    ULONG aspectKind; // ZDAspectPixel; any other value means the display aspect
    ULONG width;
    ULONG height;
    ULONG aspectWidth;
    ULONG aspectHeight;
    ULONG timeIncrement; // a frame lasts timeIncrement / timeResolution seconds
    ULONG timeResolution;
    RECT crop; // of a source: the part to encode, or zeros; of a result: the picture in the frame
};
static_assert(sizeof(ZDVideoFormat) == 44);

// Two zeros, like a null pointer, mean that the aspect is not given.
struct ZDRatio {
    LONGLONG width;
    LONGLONG height;
};
static_assert(sizeof(ZDRatio) == 16);

// Not a count of channels, and 3 is no layout.
enum ChannelLayout : ULONG {
    ZDLayoutMono = 1,
    ZDLayoutStereo = 2,
    ZDLayout5_1 = 4,
    ZDLayout7_1 = 5,
};

struct ZDAudioFormat {
    ULONG samplingRate;
    ULONG channelLayout;
    ULONG bitDepth;
    ULONG isFloat;
    ULONG bitrate; // of a source: 0 when unknown
};
static_assert(sizeof(ZDAudioFormat) == 20);

// An entry whose format is all zeros is skipped.
struct ZDSourceVideo {
    ZDVideoFormat format;
    ULONG reserved;
    LONGLONG duration;
};
static_assert(sizeof(ZDSourceVideo) == 56);

struct ZDSourceAudio {
    ZDAudioFormat format;
    ULONG reserved;
    LONGLONG duration;
};
static_assert(sizeof(ZDSourceAudio) == 32);

struct ZDSourceSubpicture {
    ULONG bitrate;
    ULONG reserved;
    LONGLONG duration;
};
static_assert(sizeof(ZDSourceSubpicture) == 16);

inline constexpr ULONG kZDMaxStreams = 16;

// All zeros mean "no source".
struct ZDSource {
    ZDSourceVideo video[kZDMaxStreams];
    ULONG videoCount;
    ULONG reserved1;
    ZDSourceAudio audio[kZDMaxStreams];
    ULONG audioCount;
    ULONG reserved2;
    ZDSourceSubpicture subpicture[kZDMaxStreams];
    ULONG subpictureCount;
    ULONG reserved3;
};
static_assert(sizeof(ZDSource) == 1688);

struct ZDTargetVideo {
    ZDVideoFormat format;
    ULONG reserved1;
    ZDRatio dar;
    ZDRatio par;
    ULONG bitrate;
    ULONG reserved2;
};
static_assert(sizeof(ZDTargetVideo) == 88);

// What a host wishes for, and what the calculator chose. Entry i belongs to the source's entry i.
struct ZDTarget {
    ZDTargetVideo video[kZDMaxStreams];
    ULONG videoCount;
    ZDAudioFormat audio[kZDMaxStreams];
    ULONG audioCount;
};
static_assert(sizeof(ZDTarget) == 1736);

// A stream as DirectShow describes it. The format block stays the caller's.
struct DSSourceInfo {
    AM_MEDIA_TYPE mediaType;
    LONGLONG duration;
};
static_assert(sizeof(void*) != 4 || sizeof(DSSourceInfo) == 80);
