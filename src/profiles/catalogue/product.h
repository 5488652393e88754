// The members of the product's own line: Zelto Digital AVC and Standard, the same under plain
// names, and AVC in Matroska files.
#pragma once

#include "profiles/avc.h"
#include "profiles/catalogue/member.h"
#include "profiles/mpeg4.h"

#include <zelto/foreign/classes.h>

namespace zelto::profiles {

// The template SoftwareMember takes this row by reference, so the row's identity is part of the
// member's type. Being inline gives it one address in the whole program; a plain constexpr row
// would give each source file that includes this header a different base class.
inline constexpr MemberRow kZeltoAvcMember{
    .id = 0x90000001,
    .name = "Zelto Digital AVC",
    .description = "ZeltoDigital profile - AVC",
    .helpTopic = "SAD",
    .group = Group::Zelto,
    .type = 9,
    .brands = {"mp42", "zdhdavc1mp42isom"},
    .videoDescription = "Zelto Digital AVC",
    .audioCodecs = {kOfferAacLcHe, kOfferAc3},
    .audioStreams = 8,
    .general = {kZeltoCompliant},
    .alternatives = {0xB000000A, 0xC0000008, 0xD0000007},
};
// The HE class follows the LC class, so where both write a key, the HE value remains. Swapping
// them changes what an AAC stream starts with.
struct CConcreteAVCNewStandard : SoftwareMember<kZeltoAvcMember, CAVCNewStandard, CAACBase,
                                                CAACLCNewStandard, CAACHENewStandard, CAC3Generic> {
};

/// Keeps its base's alternatives, though it has hardware variants of its own.
struct CConcreteAVCStandardOstrel : MemberVariant<CConcreteAVCNewStandard, 0x90000003> {
    void WriteGeneralSettings(ProfileWriter& out) const override
    {
        // Goes first because it writes the row's identity and then the GUID 0x90000003. Called
        // after the next line, it would bring back the row's name and description.
        MemberVariant::WriteGeneralSettings(out);
        WriteProfileName(out, "AVC", "AVC");
    }
};

// No brands and no compliance setting here, unlike the MP4 rows. The muxer entry leaves its proxy
// null.
inline constexpr MemberRow kMkvMember{
    .id = 0x90000005,
    .name = "AVC MKV",
    .description = "AVC MKV",
    .helpTopic = "SAD",
    .group = Group::Zelto,
    .type = 9,
    .videoDescription = "AVC MKV",
    .audioCodecs = {kOfferAacLcHe, kOfferAc3, kOfferDts, kOfferMp3, kOfferPcm},
    .audioStreams = 8,
    .alternatives = {0xB000000B, 0xC0000009, 0xD0000008},
    .muxer = {"mkvmux", &CLSID_ForeignMatroskaMuxer},
};
// Applied outside the finished member, so this limit is laid over those of CAVCNewStandard.
inline constexpr VideoRow kNoSubpictures{.limits = {.maxSubpictures = 0}};
struct CConcreteAVCNewStandardMkv
    : VideoClass<SoftwareMember<kMkvMember, CAVCNewStandard, CAACBase, CAACLCNewStandard,
                                CAACHENewStandard, CAC3Generic, CDTSBase, CMP3Generic, CPCMBase>,
                 kNoSubpictures> {};

/// Only the base of the two members below; the first of them has this identity.
inline constexpr MemberRow kZeltoStandardMember{
    .id = 0x90000002,
    .name = "Zelto Digital Standard",
    .description = "ZeltoDigital profile - Standard",
    .helpTopic = "SDS",
    .group = Group::Zelto,
    .type = 4,
    .brands = {"mp42", "mp42isomzdsd"},
    .videoDescription = kMpeg4AdvancedSimpleProfileName,
    .audioCodecs = {kOfferAc3, kOfferMp3, kOfferAacLcHe},
    .initialAudioCodec = 2,
    .audioStreams = 8,
    .general = {kZeltoCompliant, mpeg4::kStreamingExtension(1)},
};
// The row's initialAudioCodec of 2 counts from zero: AC-3 is 0, MP3 is 1 and AAC is 2. Reordering
// the row's codecs means adjusting that index.
struct CConcreteMPEG4NewStandard
    : SoftwareMember<kZeltoStandardMember, CMPEG4NewStandard, CAC3Generic, CMP3Generic,
                     CAACHENewStandard, CAACLCNewStandard> {};

inline constexpr VideoRow kWideLimitsPlainTools{
    .limits = {.width = {176, 1920},
               .height = {144, 1080},
               .bitrate = {24'000, 16'000'000},
               .peakBitrate = 24'000'000},
    .encoder = {mpeg4::kBFrames(0), mpeg4::kBiPrediction(0), mpeg4::kUnrestrictedVectors(0),
                mpeg4::kFourVectors(0), Int("mpeg4.features.DctAff", 0)},
};
// Without a MemberVariant around it, this member keeps the GUID 0x90000002.
struct CConcreteMPEG4StandardKandu
    : VideoClass<CConcreteMPEG4NewStandard, kMpeg4AdvancedToolsAdjustable, kWideLimitsPlainTools> {
};

// Derives from the common base and not from the member above, so the wide limits don't reach it.
struct CConcreteMPEG4StandardOstrel : MemberVariant<CConcreteMPEG4NewStandard, 0x90000004> {
    void WriteGeneralSettings(ProfileWriter& out) const override
    {
        MemberVariant::WriteGeneralSettings(out);
        WriteProfileName(out, "MPEG4", "MPEG4");
    }
};

} // namespace zelto::profiles
