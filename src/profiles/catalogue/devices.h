// The members for players: Sony's, Apple's and the Sansa e200.
#pragma once

#include "profiles/avc.h"
#include "profiles/catalogue/member.h"
#include "profiles/mjpg.h"
#include "profiles/mpeg4.h"

namespace zelto::profiles {

// Sony

constexpr Setting kMemoryStickCompliant = Int("memorystickvideo.compliant", 1);

// The compatible brands are one string of four-character codes with no separator: MSNVmp42isom
// reads as MSNV, mp42 and isom. A code of any other length would shift those after it. The id is
// the short form of the profile's GUID, which ZeltoGuid makes from it, so no two rows may share
// one.
inline constexpr MemberRow kPspMember{
    .id = 0x50000007,
    .name = "PSP",
    .description = "PSP - Memory stick compatible",
    .helpTopic = "MSD",
    .group = Group::Sony,
    .type = 19,
    .brands = {"MSNV", "MSNVmp42isom"},
    .videoDescription = kMpeg4SimpleProfileName,
    .audioCodecs = {kOfferAacLc},
    .general = {kMemoryStickCompliant},
};
struct CConcreteMPEG4SonyPSP : SoftwareMember<kPspMember, CMPEG4SonyPSP, CAACSonyPSPM4> {};

// Shares the brands, the help topic and the audio offer with kPspMember, but has type 0 and
// doesn't ask for memorystickvideo.compliant.
inline constexpr MemberRow kHmpMember{
    .id = 0x50000008,
    .name = "HMP",
    .description = "HMP - Sony Alcona compatible",
    .helpTopic = "MSD",
    .group = Group::Sony,
    .type = 0,
    .brands = {"MSNV", "MSNVmp42isom"},
    .videoDescription = kMpeg4SimpleProfileName,
    .audioCodecs = {kOfferAacLc},
};
struct CConcreteMPEG4SonyHMP : SoftwareMember<kHmpMember, CMPEG4SonyHMP, CAACBase, CAACSonyHMP> {};

// The alternatives are this profile's variants for NVIDIA, Intel and ATI, in that order:
// 0xB0000004 is CConcreteNVAVCSonyPSP, 0xC0000002 is CConcreteIntelAVCSonyPSP and 0xD0000001 is
// CConcreteATIAVCSonyPSP. The numbers stand here and again as template arguments in hardware.h, so
// a change to one has to be made in both places.
inline constexpr MemberRow kPspAvcMember{
    .id = 0x60000007,
    .name = "PSP AVC",
    .description = "PSP AVC - AVC compatible memory stick profile",
    .helpTopic = "MSD",
    .group = Group::Sony,
    .type = 19,
    .brands = {"MSNV", "MSNVmp42isom"},
    .videoDescription = "PSP AVC",
    .audioCodecs = {kOfferAacLc},
    .general = {kMemoryStickCompliant},
    .alternatives = {0xB0000004, 0xC0000002, 0xD0000001},
};
// Also the base of four hardware variants, so a change to this class or its row has to suit those
// encoders too.
struct CConcreteAVCSonyPSP : SoftwareMember<kPspAvcMember, CAVCSonyPSP, CAACBase, CAACSonyPSP> {};

// Has the same type as kPspAvcMember, but the general mp42 brands in place of MSNV, and it leaves
// the memory stick setting out.
inline constexpr MemberRow kPsp1000Member{
    .id = 0x60000008,
    .name = "PSP AVC (480x272)",
    .description = "PSP AVC (480x272)",
    .helpTopic = "MSD",
    .group = Group::Sony,
    .type = 19,
    .brands = {"mp42", "mp42isom"},
    .videoDescription = "PSP AVC (480x272)",
    .audioCodecs = {kOfferAacLc},
    .alternatives = {0xB0000005, 0xC0000003, 0xD0000002},
};
// The four AVC members for the PSP share CAACSonyPSP, so a change to that class reaches each of
// them and the variants built on them.
struct CConcreteAVCSonyPSP1000
    : SoftwareMember<kPsp1000Member, CAVCSonyPSP1000, CAACBase, CAACSonyPSP> {};

inline constexpr MemberRow kPsp2000Member{
    .id = 0x60000009,
    .name = "PSP AVC (720x480)",
    .description = "PSP AVC (720x480)",
    .helpTopic = "MSD",
    .group = Group::Sony,
    .type = 19,
    .brands = {"mp42", "mp42isom"},
    .videoDescription = "PSP AVC (720x480)",
    .audioCodecs = {kOfferAacLc},
    .alternatives = {0xB0000006, 0xC0000004, 0xD0000003},
};
struct CConcreteAVCSonyPSP2000
    : SoftwareMember<kPsp2000Member, CAVCSonyPSP2000, CAACBase, CAACSonyPSP> {};

// The id doesn't follow on from 0x60000009, because 0x6000000A to 0x6000000D belong to the PS3 and
// iPod rows. The alternatives do run on from the 720x480 row, so neither can be worked out from
// the other.
inline constexpr MemberRow kPsp3000Member{
    .id = 0x6000000E,
    .name = "PSP AVC (640x480)",
    .description = "PSP AVC (640x480)",
    .helpTopic = "MSD",
    .group = Group::Sony,
    .type = 19,
    .brands = {"mp42", "mp42isom"},
    .videoDescription = "PSP AVC (640x480)",
    .audioCodecs = {kOfferAacLc},
    .alternatives = {0xB0000007, 0xC0000005, 0xD0000004},
};
struct CConcreteAVCSonyPSP3000
    : SoftwareMember<kPsp3000Member, CAVCSonyPSP3000, CAACBase, CAACSonyPSP> {};

// Here the major brand mp42 is the second of the compatible ones, after avc1.
inline constexpr MemberRow kPs3Member{
    .id = 0x6000000A,
    .name = "PS3 AVC",
    .description = "PS3 profile - AVC",
    .helpTopic = "SAD",
    .group = Group::Sony,
    .type = 1,
    .brands = {"mp42", "avc1mp42isom"},
    .videoDescription = "Zelto Digital AVC",
    .audioCodecs = {kOfferAacLcHe},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
    .alternatives = {0xB0000008, 0xC0000006, 0xD0000005},
};
// The wider audio offer goes with two AAC classes after CAACBase, where the PSP members have one.
struct CConcreteAVCSonyPS3
    : SoftwareMember<kPs3Member, CAVCSonyPS3, CAACBase, CAACLCNewStandard, CAACHENewStandard> {};

// Apple

inline constexpr MemberRow kIPodMember{
    .id = 0x50000009,
    .name = "iPod",
    .description = "iPod - MPEG4 compatible profile for Apple iPod devices",
    .helpTopic = "IPODD",
    .group = Group::Apple,
    .type = 14,
    .brands = {"mp42", "mp42isom"},
    .videoDescription = kMpeg4SimpleProfileName,
    .audioCodecs = {kOfferAacLc},
};
struct CConcreteMPEG4AppleIPod
    : SoftwareMember<kIPodMember, CMPEG4AppleIPOD, CAACBase, CAACLCAppleIPod> {};

// Lists no alternatives because hardware.h builds no variant on this member. The same holds for
// the 1.5 Mbps row below.
inline constexpr MemberRow kIPodAvcMember{
    .id = 0x6000000B,
    .name = "iPod AVC",
    .description = "iPod AVC compatible profile",
    .helpTopic = "IPODAD",
    .group = Group::Apple,
    .type = 17,
    .brands = {"mp42", "mp42avc1isom"},
    .videoDescription = "iPod AVC",
    .audioCodecs = {kOfferAacLcHe},
};
struct CConcreteAVCAppleIPod
    : SoftwareMember<kIPodAvcMember, CAVCAppleIPOD, CAACBase, CAACHEAppleIPod, CAACLCAppleIPod> {};

// Names no brands. WriteIdentity writes majorbrand and compatiblebrands together, and only for a
// row whose major brand isn't null.
inline constexpr MemberRow kIPod15Member{
    .id = 0x6000000C,
    .name = "iPod AVC - 1.5 Mbps",
    .description = "iPod AVC compatible profile - 1.5 Mbps",
    .helpTopic = "IPODAD",
    .group = Group::Apple,
    .type = 17,
    .videoDescription = "iPod AVC - 1.5 Mbps",
    .audioCodecs = {kOfferAacLcHe},
};
struct CConcreteAVCAppleIPod15
    : SoftwareMember<kIPod15Member, CAVCAppleIPOD15, CAACBase, CAACHEAppleIPod, CAACLCAppleIPod> {};

inline constexpr MemberRow kIPod25Member{
    .id = 0x6000000D,
    .name = "iPod/iPhone AVC",
    .description = "iPod/iPhone AVC compatible profile - 640 x 480 ",
    .helpTopic = "IPODAD",
    .group = Group::Apple,
    .type = 18,
    .videoDescription = "iPod/iPhone AVC",
    .audioCodecs = {kOfferAacLcHe},
    .alternatives = {0xB0000009, 0xC0000007, 0xD0000006},
};
struct CConcreteAVCAppleIPod25
    : SoftwareMember<kIPod25Member, CAVCAppleIPOD25, CAACBase, CAACHEAppleIPod, CAACLCAppleIPod> {};

// The last digits of the alternatives differ because the numbers between these and the previous
// iPod row's went to the variants of the new standard members: 0xB000000A and 0xB000000B,
// 0xC0000008 and 0xC0000009, 0xD0000007 and 0xD0000008.
inline constexpr MemberRow kIPod40Member{
    .id = 0x6000000F,
    .name = "iPod/iPhone 4th Generation AVC",
    .description = "iPod/iPhone 4th Generation AVC compatible profile - 1280 x 720",
    .helpTopic = "IPODAD",
    .group = Group::Apple,
    .type = 18,
    .videoDescription = "iPod/iPhone AVC 4th Gen",
    .audioCodecs = {kOfferAacLcHe},
    .alternatives = {0xB000000C, 0xC000000A, 0xD0000009},
};
struct CConcreteAVCAppleIPod40
    : SoftwareMember<kIPod40Member, CAVCAppleIPod40, CAACBase, CAACHEAppleIPod, CAACLCAppleIPod> {};

// SanDisk

inline constexpr MemberRow kSansaMember{
    .id = 0xA0000001,
    .name = "Sansa MJPG",
    .description = "Sandisc Sansa Exx Video Profile (MJPG)",
    .group = Group::Generic,
    .type = 16,
    .brands = {"qt  ", "qt  "},
    .videoDescription = "Sansa MJPG",
    .audioCodecs = {{kPcm}},
};
inline constexpr VideoRow kThreeRateControlModes{.limits = {.rateControlModes = 3}};
// VideoClass goes around the whole member, so the row adds to what CMJPGSansaE200 sets without a
// change to that class. The brand in kSansaMember ends in two spaces because a brand has exactly
// four characters; they must not be trimmed.
struct CConcreteMJPGSansaE200
    : VideoClass<SoftwareMember<kSansaMember, CMJPGSansaE200, CPCMBase>, kThreeRateControlModes> {};

} // namespace zelto::profiles
