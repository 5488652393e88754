// The members of the quality grades, from Mobile to the generic profiles, in MPEG-4 and in AVC.
// The larger ones hold the AC-3 entries also where their codec lists don't offer AC-3.
#pragma once

#include "profiles/avc.h"
#include "profiles/catalogue/member.h"
#include "profiles/mpeg4.h"

namespace zelto::profiles {

// The compatible brands are four-character codes run together: "mp42isomzdsm" holds mp42, isom and
// zdsm. A brand added or cut must keep the length a multiple of four. The row leaves audioStreams
// out and so gets the default of 1.
inline constexpr MemberRow kMobileMember{
    .id = 0x50000002,
    .name = "Mobile",
    .description = "ZeltoDigital profile - Mobile",
    .helpTopic = "MDS",
    .group = Group::Zelto,
    .type = 2,
    .brands = {"mp42", "mp42isomzdsm"},
    .videoDescription = kMpeg4SimpleProfileName,
    .audioCodecs = {kOfferAacLc},
    .general = {kZeltoCompliant},
};
// CAACMobile also serves CConcreteAVCMobile, so a change to that class reaches both members.
struct CConcreteMPEG4Mobile : SoftwareMember<kMobileMember, CMPEG4Mobile, CAACBase, CAACMobile> {};

// Here too audioStreams stays at 1; the rows from Standard upwards ask for 8.
inline constexpr MemberRow kPortableMember{
    .id = 0x50000003,
    .name = "Portable",
    .description = "ZeltoDigital profile - Portable",
    .helpTopic = "PDS",
    .group = Group::Zelto,
    .type = 3,
    .brands = {"mp42", "mp42isomzdsp"},
    .videoDescription = kMpeg4SimpleProfileName,
    .audioCodecs = {kOfferAacLc},
    .general = {kZeltoCompliant},
};
// Shares CAACPortable with CConcreteAVCPortable.
struct CConcreteMPEG4Portable
    : SoftwareMember<kPortableMember, CMPEG4Portable, CAACBase, CAACPortable> {};

// The type is 4, as in kZeltoStandardMember, so a type doesn't identify a profile; the id does.
inline constexpr MemberRow kStandardMember{
    .id = 0x50000004,
    .name = "Standard",
    .description = "ZeltoDigital profile - Standard",
    .helpTopic = "SDS",
    .group = Group::Zelto,
    .type = 4,
    .brands = {"mp42", "mp42zdhaisom"},
    .videoDescription = kMpeg4AdvancedSimpleProfileName,
    .audioCodecs = {kOfferAacLc},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// SoftwareMember calls each audio class in its parameter list without looking at the row's
// audioCodecs. That is how CAC3Generic writes its constraints, defaults and filter entries here
// although the row offers AAC alone.
struct CConcreteMPEG4Standard
    : SoftwareMember<kStandardMember, CMPEG4Standard, CAACBase, CAACLCStandard, CAC3Generic> {};

// In the MPEG-4 rows from Mobile to HDTV the type equals the last digit of the id, here 5 for
// 0x50000005. The generic row breaks the pattern with type 12.
inline constexpr MemberRow kCinemaMember{
    .id = 0x50000005,
    .name = "Cinema",
    .description = "ZeltoDigital profile - Cinema MPEG4",
    .helpTopic = "CDS",
    .group = Group::Zelto,
    .type = 5,
    .brands = {"mp42", "mp42isomzdsc"},
    .videoDescription = kMpeg4AdvancedSimpleProfileName,
    .audioCodecs = {kOfferAacLc},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// CAACLCCinema is also used by CConcreteAVCCinema, where it follows an HE class.
struct CConcreteMPEG4Cinema
    : SoftwareMember<kCinemaMember, CMPEG4Cinema, CAACBase, CAACLCCinema, CAC3Generic> {};

// Offers the modes "lc" and "he" in one AAC entry, so the codec list has a single item and the
// initial index of 0 is the only valid one.
inline constexpr MemberRow kHdtvMember{
    .id = 0x50000006,
    .name = "HDTV",
    .description = "ZeltoDigital profile - HDTV",
    .helpTopic = "HDTVD",
    .group = Group::Zelto,
    .type = 6,
    .brands = {"mp42", "mp42isomzdsh"},
    .videoDescription = kMpeg4AdvancedSimpleProfileName,
    .audioCodecs = {kOfferAacLcHe},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// Here HE writes after LC and its values remain. CConcreteAVCHDTV lists the same two classes the
// other way round, so the two members can start their AAC streams differently.
struct CConcreteMPEG4HDTV
    : SoftwareMember<kHdtvMember, CMPEG4HDTV, CAACBase, CAACLCHDTV, CAACHEHDTV, CAC3Generic> {};

/// Its streams start as AAC-LC at the bit rate of HE-AAC v2, whose class is the last.
inline constexpr MemberRow kGenericMpeg4Member{
    .id = 0x50000001,
    .name = "Generic MPEG4",
    .description = "Generic profile - MPEG4 Maximum Definition",
    .group = Group::Generic,
    .type = 12,
    .brands = {"mp42", "mp42isom"},
    .videoDescription = kMpeg4AdvancedSimpleProfileName,
    .audioCodecs = {kOfferAacLcHePs, kOfferAc3, kOfferMp3},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// All three AAC classes write to the same codec's settings, so their order is part of the profile.
// CConcreteAVCMaximumDefinition uses the same classes with LC last.
struct CConcreteMPEG4MaximumDefinition
    : SoftwareMember<kGenericMpeg4Member, CMPEG4MaximumDefinition, CAACBase,
                     CAACLCMaximumDefinition, CAACHEMaximumDefinition, CAACHEV2MaximumDefinition,
                     CAC3Generic, CMP3Generic> {};

// The AVC rows from Mobile to HDTV continue the numbering of types: the last digit of the id plus
// 5, so 0x60000002 has type 7 and 0x60000006 has type 11.
inline constexpr MemberRow kMobileAvcMember{
    .id = 0x60000002,
    .name = "Mobile AVC",
    .description = "ZeltoDigital profile - Mobile AVC",
    .helpTopic = "MAD",
    .group = Group::Zelto,
    .type = 7,
    .brands = {"mp42", "zdxmavc1mp42isom"},
    .videoDescription = "Mobile AVC",
    .audioCodecs = {kOfferAacLc},
    .general = {kZeltoCompliant},
};
// The audio side equals that of CConcreteMPEG4Mobile; the two differ in the row and the video
// class.
struct CConcreteAVCMobile : SoftwareMember<kMobileAvcMember, CAVCMobile, CAACBase, CAACMobile> {};

inline constexpr MemberRow kPortableAvcMember{
    .id = 0x60000003,
    .name = "Portable AVC",
    .description = "ZeltoDigital profile - Portable AVC",
    .helpTopic = "PAD",
    .group = Group::Zelto,
    .type = 8,
    .brands = {"mp42", "zdxpavc1mp42isom"},
    .videoDescription = "Portable AVC",
    .audioCodecs = {kOfferAacLc},
    .general = {kZeltoCompliant},
};
struct CConcreteAVCPortable
    : SoftwareMember<kPortableAvcMember, CAVCPortable, CAACBase, CAACPortable> {};

// Type and help topic are the same as in kZeltoAvcMember, so neither tells the two profiles apart.
inline constexpr MemberRow kStandardAvcMember{
    .id = 0x60000004,
    .name = "Standard AVC",
    .description = "ZeltoDigital profile - Standard AVC",
    .helpTopic = "SAD",
    .group = Group::Zelto,
    .type = 9,
    .brands = {"mp42", "mp42zdxsavc1isom"},
    .videoDescription = "Standard AVC",
    .audioCodecs = {kOfferAacLcHe},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// LC comes last and decides the starting values, which agrees with "lc" being the first mode of
// the offer. The LC class is CAACLCStandardAVC, not the CAACLCStandard of the MPEG-4 member.
struct CConcreteAVCStandard : SoftwareMember<kStandardAvcMember, CAVCStandard, CAACBase,
                                             CAACHEStandard, CAACLCStandardAVC, CAC3Generic> {};

inline constexpr MemberRow kCinemaAvcMember{
    .id = 0x60000005,
    .name = "Cinema AVC",
    .description = "ZeltoDigital profile - Cinema AVC",
    .helpTopic = "CAD",
    .group = Group::Zelto,
    .type = 10,
    .brands = {"mp42", "zdxcavc1mp42isom"},
    .videoDescription = "Cinema AVC",
    .audioCodecs = {kOfferAacLcHe},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// The HE class must stay ahead of the LC class, or AAC streams would start with the HE values.
struct CConcreteAVCCinema : SoftwareMember<kCinemaAvcMember, CAVCCinema, CAACBase, CAACHECinema,
                                           CAACLCCinema, CAC3Generic> {};

inline constexpr MemberRow kHdtvAvcMember{
    .id = 0x60000006,
    .name = "HDTV AVC",
    .description = "ZeltoDigital profile - HDTV AVC",
    .helpTopic = "HDTVA",
    .group = Group::Zelto,
    .type = 11,
    .brands = {"mp42", "zdxhavc1mp42isom"},
    .videoDescription = "HDTV AVC",
    .audioCodecs = {kOfferAacLcHe},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// As in the other AVC members with both modes, LC writes after HE.
struct CConcreteAVCHDTV
    : SoftwareMember<kHdtvAvcMember, CAVCHDTV, CAACBase, CAACHEHDTV, CAACLCHDTV, CAC3Generic> {};

// Shares type 12 with kGenericMpeg4Member; the ids differ. Leaving out helpTopic makes it null,
// which selects the link to the product's site.
inline constexpr MemberRow kGenericAvcMember{
    .id = 0x60000001,
    .name = "Generic AVC",
    .description = "Generic profile - Maximum Definition AVC",
    .group = Group::Generic,
    .type = 12,
    .brands = {"mp42", "mp42avc1isom"},
    .videoDescription = "Maximum Definition AVC",
    .audioCodecs = {kOfferAacLcHePs, kOfferAc3, kOfferMp3},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
};
// LC is the last AAC class, so LC values replace those of HE and HE v2 wherever they write the
// same keys. The AC-3 and MP3 classes after it don't affect this.
struct CConcreteAVCMaximumDefinition
    : SoftwareMember<kGenericAvcMember, CAVCMaximumDefinition, CAACBase, CAACHEMaximumDefinition,
                     CAACHEV2MaximumDefinition, CAACLCMaximumDefinition, CAC3Generic, CMP3Generic> {
};

} // namespace zelto::profiles
