// The shape of a software member of the catalogue: a row with the profile's identity, one video
// class and its audio classes.
#pragma once

#include "core/codec_names.h"
#include "profiles/aac.h"
#include "profiles/mpeg_audio.h"
#include "profiles/unencoded_audio.h"
#include "profiles/video_class.h"

namespace zelto::profiles {

/// The first group of a profile's GUID; the rest is that of all our classes.
using ProfileId = ULONG;

/// An entry of the list of audio codecs that a host may choose from.
struct AudioOffer {
    const AudioCodec& codec;
    const char* description;
    /// A stream starts in the first.
    std::initializer_list<const char*> modes;
};

inline constexpr AudioOffer kOfferAacLc{kAac, "AAC", {"lc"}};
inline constexpr AudioOffer kOfferAacLcHe{kAac, "AAC", {"lc", "he"}};
inline constexpr AudioOffer kOfferAacLcHePs{kAac, "AAC", {"lc", "he", "ps"}};
inline constexpr AudioOffer kOfferAc3{kAc3, "AC3"};
inline constexpr AudioOffer kOfferDts{kDts, "DTS"};
inline constexpr AudioOffer kOfferMp2{kMp2, "MP2"};
inline constexpr AudioOffer kOfferMp3{kMp3, "MP3"};
inline constexpr AudioOffer kOfferPcm{kPcm, "PCM"};

/// How hosts sort profiles into menus.
enum class Group { Generic = 0, Zelto = 1, Sony = 2, Apple = 3, ThreeGpp = 5, Flash = 6 };

struct Brands {
    const char* major;
    const char* compatible;
};

/// A muxer of another product, in place of our MP4 muxer.
struct Muxer {
    const char* object;
    const GUID* clsid;
    const GUID* proxy;
    Settings settings;
};

struct MemberRow {
    ProfileId id;
    const char* name;
    const char* description;
    /// Without one, the link leads to the product's site.
    const char* helpTopic;
    Group group;
    INT type;
    /// Without them, the MP4 muxer writes its own.
    Brands brands;
    const char* videoDescription;
    std::initializer_list<AudioOffer> audioCodecs;
    /// The entry of audioCodecs that every stream starts with.
    ULONG initialAudioCodec = 0;
    ULONG audioStreams = 1;
    /// Further keys of the default object.
    Settings general;
    /// The profile's variants for hardware encoders, as hosts are told of them.
    std::initializer_list<ProfileId> alternatives;
    Muxer muxer;
};

constexpr Setting kZeltoCompliant = Int("zeltodigital.compliant", 1);

void WriteProfileId(ProfileWriter& out, ProfileId id);
void WriteProfileName(ProfileWriter& out, const char* name, const char* description);
void WriteIdentity(ProfileWriter& out, const MemberRow& row, const VideoCodec& video);
void WriteStreamCodecsAndMuxer(ProfileWriter& out, const MemberRow& row, const VideoCodec& video);

/// The audio classes write in the order given, which matters for AAC alone: CAACBase, where a
/// profile has it, comes first, and the last class decides what a stream starts with.
template <const MemberRow& kRow, class Video, class... Audio>
struct SoftwareMember : Video {
    static constexpr ProfileId kId = kRow.id;
    static constexpr ULONG kAudioStreams = kRow.audioStreams;

    void WriteGeneralSettings(ProfileWriter& out) const override
    {
        Video::WriteGeneralSettings(out);
        WriteIdentity(out, kRow, Video::kVideoCodec);
    }

    void WriteConstraints(ProfileWriter& out) const override
    {
        (Audio().WriteConstraints(out), ...);
        Video::WriteConstraints(out);
    }

    void WriteAudioDefaults(ProfileWriter& out, ULONG stream) const override
    {
        (Audio().WriteAudioDefaults(out, stream), ...);
    }

    void WriteFilterGraph(ProfileWriter& out) const override
    {
        (Audio().WriteFilterGraph(out), ...);
        Video::WriteFilterGraph(out);
        WriteStreamCodecsAndMuxer(out, kRow, Video::kVideoCodec);
    }
};

/// Another member's profile under a GUID of its own.
template <class Base, ProfileId kOwnId>
struct MemberVariant : Base {
    static constexpr ProfileId kId = kOwnId;

    void WriteGeneralSettings(ProfileWriter& out) const override
    {
        Base::WriteGeneralSettings(out);
        WriteProfileId(out, kId);
    }
};

} // namespace zelto::profiles
