// The members that stand for a file format or a codec: 3GPP, H.263, Flash Video, AVI and AC-3.
#pragma once

#include "profiles/avc.h"
#include "profiles/catalogue/member.h"
#include "profiles/h263.h"

#include <zelto/foreign/classes.h>

namespace zelto::profiles {

// The rows below pass this in their general settings, so WriteIdentity puts it into the default
// object, beside the name and the type, and not among the encoder's settings as kAviVideo does
// with its own.
constexpr Setting kH263RateControl = Int("rate_control", 2);

inline constexpr MemberRow kMpeg43gppMember{
    .id = 0x5000000A,
    .name = "MPEG4 3GPP",
    .description = "MPEG4 3GPP profile",
    .helpTopic = "MDS",
    .group = Group::ThreeGpp,
    .type = 13,
    .brands = {"3gp4", "3gp4isom"},
    .videoDescription = kMpeg4SimpleProfileName,
    .audioCodecs = {kOfferAacLc},
};
struct CConcreteMPEG43GPP : SoftwareMember<kMpeg43gppMember, CMPEG43GPP, CAACLC3GPP> {};

// The compatible brands repeat the major one and nothing more, where kMpeg43gppMember adds isom.
inline constexpr MemberRow kH2633gppMember{
    .id = 0x70000002,
    .name = "H263 3GPP",
    .description = "H263 3GPP profile",
    .group = Group::ThreeGpp,
    .type = 13,
    .brands = {"3gp4", "3gp4"},
    .videoDescription = "Zelto Digital H263 3GPP profile",
    .audioCodecs = {kOfferAacLcHePs},
    .general = {kH263RateControl},
};
struct CConcreteH2633GPP
    : SoftwareMember<kH2633gppMember, CH2633GPP, CAACHE3GPP, CAACHEV2_3GPP, CAACLC3GPP> {};

inline constexpr MemberRow kGenericH263Member{
    .id = 0x70000001,
    .name = "Generic H263",
    .description = "Generic H263 profile",
    .group = Group::Generic,
    .type = 15,
    .brands = {"3gp4", "3gp4"},
    .videoDescription = "Simple Profile",
    .audioCodecs = {kOfferAacLc},
    .general = {kH263RateControl},
};
struct CConcreteH263Generic
    : SoftwareMember<kGenericH263Member, CH263Generic, CAACLCMaximumDefinition> {};

// The muxer entry gives the object's name, the filter, its proxy and its settings.
// WriteStreamCodecsAndMuxer adds the filter to the graph and then writes sync = 1 to the object
// flvmuxer.
inline constexpr MemberRow kFlvMember{
    .id = 0x70000003,
    .name = "Flash Video (FLV)",
    .description = "Flash Video Profile (FLV)",
    .group = Group::Flash,
    .type = 15,
    .videoDescription = "Flash Video (FLV)",
    .audioCodecs = {kOfferMp3},
    .general = {kH263RateControl},
    .muxer = {"flvmuxer", &CLSID_ForeignFlvMuxer, &CLSID_ZDFlvMuxerProxy, {Int("sync", 1)}},
};
struct CConcreteFLV : SoftwareMember<kFlvMember, CH263FLV, CMP3FLV> {};

// Two codecs are offered, so codec.audio.count is 2, with MP3 at index 0 and MP2 at index 1. The
// order matters, since initialAudioCodec is an index into this list.
inline constexpr MemberRow kAviMember{
    .id = 0x80000002,
    .name = "Generic AVI",
    .description = "Generic profile - AVI",
    .group = Group::Generic,
    .type = 0,
    .brands = {"mp42", "mp42isom"},
    .videoDescription = kMpeg4AdvancedSimpleProfileName,
    .audioCodecs = {kOfferMp3, kOfferMp2},
    .muxer = {"AVIMuxer",
              &CLSID_ForeignAviMuxer,
              &CLSID_ZDZeAviMuxProxy,
              {Int("oldindex", 1), Int("interleaving.mode", 4), UI4("interleaving.frequency", 1000),
               UI4("interleaving.audiopreroll", 0), UI4("proppage.count", 0)}},
};
// MAKEFOURCC puts the first character into the lowest byte, so MP4V becomes 0x5634504D, which
// still fits a signed Int. The row also limits the profile to square pixels and no subpictures.
inline constexpr VideoRow kAviVideo{
    .limits = {.squarePixelsOnly = true, .maxSubpictures = 0},
    .encoder = {Int("mpeg4.customfourcc", MAKEFOURCC('M', 'P', '4', 'V'))},
};
struct CConcreteAVI
    : VideoClass<SoftwareMember<kAviMember, CMPEG4MaximumDefinition, CMP3Generic, CMP2Base>,
                 kAviVideo> {};

// Lists no alternatives: the hardware variants of the standard AVC profile are built on
// CConcreteAVCStandardOstrel, not on this member.
inline constexpr MemberRow kAvcAc3Member{
    .id = 0x80000001,
    .name = "Generic AVC/AC3",
    .description = "ZeltoDigital profile - Generic AVC/AC3",
    .helpTopic = "SAD",
    .group = Group::Generic,
    .type = 0,
    .videoDescription = "Standard AVC",
    .audioCodecs = {kOfferAc3},
};
struct CAC3Concrete : SoftwareMember<kAvcAc3Member, CAVCStandard, CAC3Generic> {};

} // namespace zelto::profiles
