// The variants of the AVC members for hardware encoders: the same profile under another GUID, with
// another encoder and with rows that take away what that encoder can't do.
#pragma once

#include "profiles/catalogue/devices.h"
#include "profiles/catalogue/product.h"

namespace zelto::profiles {

struct AvcEncoder {
    /// The system property that reads "1" where the encoder can be used.
    const char* property;
    // A reference, so it has to name a GUID that lives as long as the program, such as a CLSID
    // constant.
    const GUID& clsid;
    // Null if the encoder needs no adapter, as for every encoder here but kAti. The list of
    // adapters is then left out.
    const GUID* proxy;
};

/// Which encoder comes first in the list of those that a host may put into the profile.
enum class ListedFirst { Software, Hardware };

// Call it after the software member has written its graph, because it writes the encoder's filter
// anew for each video stream.
void WriteHardwareEncoder(ProfileWriter& out, const AvcEncoder& encoder, ListedFirst first);

// The rows are laid over the software member first, then MemberVariant gives the result its own
// id. The encoder and the rows are reference parameters, so their addresses are part of the type.
// They are inline constants at namespace scope so that every source file names the same objects
// and gets the same class.
template <class Base, ProfileId kOwnId, const AvcEncoder& kEncoder, ListedFirst kFirst,
          const VideoRow&... kRows>
struct HardwareVariant : MemberVariant<VideoClass<Base, kRows...>, kOwnId> {
    void WriteFilterGraph(ProfileWriter& out) const override
    {
        // The qualified name makes this a direct call to the base. Without it the virtual call
        // would come back to this method and never end. The base has to go first, or its software
        // encoder would be written last.
        Base::WriteFilterGraph(out);
        WriteHardwareEncoder(out, kEncoder, kFirst);
    }
};

// Turns weighted prediction off and locks it. The deblocking strength is only set to 0 here; the
// lock comes from another row, such as kPlainProgressive or kIntelGeneral.
inline constexpr VideoRow kEveryHardware{
    .limits = {.rateControlModes = 3},
    .constraints = {avc::kWeightedPredictionAdjustable(0)},
    .encoder = {avc::kWeightedPrediction(0), avc::kDeblockingStrength(0)},
};
// With a minimum and a maximum of 0, the strength of 0 from kEveryHardware is the only one left.
inline constexpr VideoRow kPlainProgressive{
    .limits = {.interlace = false},
    .constraints = {avc::kTransform8x8Adjustable(0), avc::kMinDeblockingStrength(0),
                    avc::kMaxDeblockingStrength(0)},
    .encoder = {avc::kTransform8x8(0)},
};
inline constexpr VideoRow kLowerBitrates{
    .limits = {.bitrate = {12'000, 7'000'000}, .peakBitrate = 9'000'000}};

// The three CABAC rows differ in the setting and in whether the user may change it: kCabacOn is on
// and adjustable, kCabacOff is off and adjustable, kNoCabac is off and locked. The PSP variants
// take the first, the PS3 and standard ones the second, the iPod ones the third.
inline constexpr VideoRow kCabacOn{.constraints = {avc::kCabacAdjustable(1)},
                                   .encoder = {avc::kCabac(1)}};
inline constexpr VideoRow kCabacOff{.constraints = {avc::kCabacAdjustable(1)},
                                    .encoder = {avc::kCabac(0)}};
inline constexpr VideoRow kNoCabac{.constraints = {avc::kCabacAdjustable(0)},
                                   .encoder = {avc::kCabac(0)}};

// NVIDIA CUDA

inline constexpr AvcEncoder kNvidia{"NVIDIA CUDA", CLSID_ZDNVAVCEncoder};

template <class Base, ProfileId kOwnId, const VideoRow& kCabac>
using Nvidia = HardwareVariant<Base, kOwnId, kNvidia, ListedFirst::Software, kEveryHardware,
                               kPlainProgressive, kCabac>;

struct CConcreteNVAVCSonyPSP : Nvidia<CConcreteAVCSonyPSP, 0xB0000004, kCabacOn> {};
struct CConcreteNVAVCSonyPSP1000 : Nvidia<CConcreteAVCSonyPSP1000, 0xB0000005, kCabacOn> {};
struct CConcreteNVAVCSonyPSP2000 : Nvidia<CConcreteAVCSonyPSP2000, 0xB0000006, kCabacOn> {};
struct CConcreteNVAVCSonyPSP3000 : Nvidia<CConcreteAVCSonyPSP3000, 0xB0000007, kCabacOn> {};
struct CConcreteNVAVCSonyPS3 : Nvidia<CConcreteAVCSonyPS3, 0xB0000008, kCabacOff> {};
struct CConcreteNVAVCAppleIPod25 : Nvidia<CConcreteAVCAppleIPod25, 0xB0000009, kNoCabac> {};
struct CConcreteNVAVCAppleIPod40 : Nvidia<CConcreteAVCAppleIPod40, 0xB000000C, kNoCabac> {};
// The variants of the standard member for NVIDIA and ATI have ids in the 0x8 range, 0x80000003 and
// 0x80000005, not in the range of their encoder.
struct CConcreteNVAVCStandard : Nvidia<CConcreteAVCStandardOstrel, 0x80000003, kCabacOff> {};
struct CConcreteNVAVCNewStandard : Nvidia<CConcreteAVCNewStandard, 0xB000000A, kCabacOff> {};
struct CConcreteNVAVCNewStandardMkv : Nvidia<CConcreteAVCNewStandardMkv, 0xB000000B, kCabacOff> {};

// ATI Stream

inline constexpr AvcEncoder kAti{"ATI Stream", CLSID_ATIMPEGVideoEncoder, &CLSID_ZDATIAVCEncProxy};

// Unlike Nvidia, lists the hardware encoder first. Because kAti has a proxy, these profiles also
// get the list of adapters.
template <class Base, ProfileId kOwnId, const VideoRow& kCabac>
using Ati = HardwareVariant<Base, kOwnId, kAti, ListedFirst::Hardware, kEveryHardware,
                            kPlainProgressive, kCabac>;

struct CConcreteATIAVCSonyPSP : Ati<CConcreteAVCSonyPSP, 0xD0000001, kCabacOn> {};
struct CConcreteATIAVCSonyPSP1000 : Ati<CConcreteAVCSonyPSP1000, 0xD0000002, kCabacOn> {};
struct CConcreteATIAVCSonyPSP2000 : Ati<CConcreteAVCSonyPSP2000, 0xD0000003, kCabacOn> {};
struct CConcreteATIAVCSonyPSP3000 : Ati<CConcreteAVCSonyPSP3000, 0xD0000004, kCabacOn> {};
struct CConcreteATIAVCSonyPS3 : Ati<CConcreteAVCSonyPS3, 0xD0000005, kCabacOff> {};
struct CConcreteATIAVCAppleIPod25 : Ati<CConcreteAVCAppleIPod25, 0xD0000006, kNoCabac> {};
struct CConcreteATIAVCAppleIPod40 : Ati<CConcreteAVCAppleIPod40, 0xD0000009, kNoCabac> {};
struct CConcreteATIAVCStandard : Ati<CConcreteAVCStandardOstrel, 0x80000005, kCabacOff> {};
struct CConcreteATIAVCNewStandard : Ati<CConcreteAVCNewStandard, 0xD0000007, kCabacOff> {};
struct CConcreteATIAVCNewStandardMkv : Ati<CConcreteAVCNewStandardMkv, 0xD0000008, kCabacOff> {};

// Intel Media SDK

inline constexpr AvcEncoder kIntel{"INTEL MSDK", CLSID_ZDIntelAVCEncoder};

// Width and height must be multiples of 16, the size of an AVC macroblock. 1080 lines don't fit,
// as 1080 / 16 is 67.5, so profiles with full HD pictures need k1088Lines as well: 68 * 16 is
// 1088.
inline constexpr VideoRow kWholeMacroblocks{.limits = {.alignment = {16, 16}}};
inline constexpr VideoRow k1088Lines{.limits = {.height = {144, 1088}},
                                     .picture = {.size = {1920, 1088}}};
inline constexpr VideoRow kIntelGeneral{.limits = {.bitsPerPixel = 0.16},
                                        .constraints = {avc::kDeblockingAdjustable(0)}};
inline constexpr VideoRow k25Frames{.picture = {.frameRate = 25}};

// The rows of a single device come last, after those that all Intel device profiles share. The PS3
// uses this to add k1088Lines to its CABAC row.
template <class Base, ProfileId kOwnId, const VideoRow&... kRows>
using IntelDevice = HardwareVariant<Base, kOwnId, kIntel, ListedFirst::Software, kEveryHardware,
                                    kPlainProgressive, kWholeMacroblocks, kRows...>;

// Leaves out kPlainProgressive, so interlace and the 8x8 transform stay as the software member has
// them. Deblocking is locked by kIntelGeneral instead.
template <class Base, ProfileId kOwnId, const VideoRow&... kRows>
using IntelGeneral =
    HardwareVariant<Base, kOwnId, kIntel, ListedFirst::Hardware, kEveryHardware, kWholeMacroblocks,
                    k1088Lines, kLowerBitrates, kIntelGeneral, kRows...>;

struct CConcreteIntelAVCSonyPSP : IntelDevice<CConcreteAVCSonyPSP, 0xC0000002, kCabacOn> {};
struct CConcreteIntelAVCSonyPSP1000 : IntelDevice<CConcreteAVCSonyPSP1000, 0xC0000003, kCabacOn> {};
struct CConcreteIntelAVCSonyPSP2000 : IntelDevice<CConcreteAVCSonyPSP2000, 0xC0000004, kCabacOn> {};
struct CConcreteIntelAVCSonyPSP3000 : IntelDevice<CConcreteAVCSonyPSP3000, 0xC0000005, kCabacOn> {};
struct CConcreteIntelAVCSonyPS3
    : IntelDevice<CConcreteAVCSonyPS3, 0xC0000006, kCabacOff, k1088Lines> {};
struct CConcreteIntelAVCAppleIPod25 : IntelDevice<CConcreteAVCAppleIPod25, 0xC0000007, kNoCabac> {};
struct CConcreteIntelAVCAppleIPod40 : IntelDevice<CConcreteAVCAppleIPod40, 0xC000000A, kNoCabac> {};
struct CConcreteIntelAVCStandard : IntelGeneral<CConcreteAVCStandardOstrel, 0xC0000001, k25Frames> {
};
struct CConcreteIntelAVCNewStandard : IntelGeneral<CConcreteAVCNewStandard, 0xC0000008, k25Frames> {
};
// Doesn't take k25Frames, so unlike the two profiles above it keeps the frame rate of its base.
struct CConcreteIntelAVCNewStandardMkv : IntelGeneral<CConcreteAVCNewStandardMkv, 0xC0000009> {};

// Media Foundation

inline constexpr AvcEncoder kMft{"Microsoft MFT", CLSID_ZDAvcEncMftWrapper};

// The encoder gets progressive pictures only, so deinterlacing is switched on for interlaced
// sources. The row sets rateControlModes to 1 where kEveryHardware has 3, so its place after that
// row in Mft matters.
inline constexpr VideoRow kMftTools{
    .limits = {.interlace = false, .rateControlModes = 1},
    .picture = {.deinterlace = true},
    .encoder = {avc::kCabac(0), avc::kBiPrediction(0), avc::kPspCompliant(0),
                avc::kPictureTuning(0), avc::kMacroblockTuning(0)},
};

// A row given as kRow replaces kPlainProgressive and isn't added to it.
// CConcreteMicrosoftMftAVCStandard passes kLowerBitrates and so gets no 8x8 transform or
// deblocking limits from kPlainProgressive, while interlace stays off through kMftTools.
template <class Base, ProfileId kOwnId, const VideoRow& kRow = kPlainProgressive>
using Mft = HardwareVariant<Base, kOwnId, kMft, ListedFirst::Hardware, kEveryHardware,
                            kAvcNothingAdjustable, kMftTools, kRow>;

// The software rows in devices.h don't name the 0xE ids among their alternatives.
struct CConcreteMicrosoftMftAVCSonyPSP : Mft<CConcreteAVCSonyPSP, 0xE0000002> {};
struct CConcreteMicrosoftMftAVCSonyPSP1000 : Mft<CConcreteAVCSonyPSP1000, 0xE0000003> {};
struct CConcreteMicrosoftMftAVCSonyPSP2000 : Mft<CConcreteAVCSonyPSP2000, 0xE0000004> {};
struct CConcreteMicrosoftMftAVCSonyPSP3000 : Mft<CConcreteAVCSonyPSP3000, 0xE0000005> {};
struct CConcreteMicrosoftMftAVCSonyPS3 : Mft<CConcreteAVCSonyPS3, 0xE0000006> {};
struct CConcreteMicrosoftMftAVCAppleIPod25 : Mft<CConcreteAVCAppleIPod25, 0xE0000007> {};
struct CConcreteMicrosoftMftAVCAppleIPod40 : Mft<CConcreteAVCAppleIPod40, 0xE0000008> {};
struct CConcreteMicrosoftMftAVCStandard
    : Mft<CConcreteAVCStandardOstrel, 0xE0000001, kLowerBitrates> {};

} // namespace zelto::profiles
