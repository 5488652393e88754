/*
 * Turns a MemberRow into the settings of a profile. WriteIdentity covers what a host needs to list
 * the profile and to offer its codecs, in the default and codec objects. WriteStreamCodecsAndMuxer
 * covers the filter graph: the codec that each stream starts with and, if the row names one, the
 * muxer. Both write through the ProfileWriter they are given and keep no state of their own.
 */
#include "profiles/catalogue/member.h"

#include "core/params.h"

namespace zelto::profiles {
namespace {

constexpr char kHelpSite[] = "https://help.zelto.example/";
constexpr char kProductSite[] = "https://www.zelto.example/";
constexpr char kCodecObject[] = "codec";

std::string HelpLink(const char* topic)
{
    // A row without a help topic links to the product site.
    if (!topic)
        return kProductSite;
    return Format("%slink.php?zone=UE&language=ENG&topic_id=10000&zdsp=%s", kHelpSite, topic);
}

void WriteCodecModes(ProfileWriter& out, const AudioOffer& offer)
{
    // The codec's name is part of each key, so the modes of two offered codecs don't overwrite
    // each other. Each mode also names the object that holds its constraints, so a mode added to
    // an offer needs such an object in the profile.
    const auto key = [&](const char* list) { return MakeName(list, offer.codec.name); };
    out.Write(kCodecObject, {UI4(key("codec.audio.mode.count"), offer.modes.size())});
    for (ULONG i = 0; const char* mode : offer.modes) {
        out.Write(kCodecObject, {Text(MakeIndexedName(key("codec.audio.mode.name"), i), mode),
                                 Text(MakeIndexedName(key("codec.audio.mode.constraints"), i),
                                      MakeName(key(kConstraintsObject), mode))});
        ++i;
    }
}

void WriteCodecLists(ProfileWriter& out, const MemberRow& row, const VideoCodec& video)
{
    // There is exactly one video codec, with no modes, so only the audio lists need a loop.
    out.Write(kCodecObject, {UI4("codec.video.count", 1), Text("codec.video.name.0", video.name),
                             Text("codec.video.description.0", row.videoDescription),
                             UI4(MakeName("codec.video.mode.count", video.name), 0),
                             UI4("codec.audio.count", row.audioCodecs.size())});
    for (ULONG i = 0; const AudioOffer& offer : row.audioCodecs) {
        out.Write(kCodecObject, {Text(MakeIndexedName("codec.audio.name", i), offer.codec.name)});
        if (offer.description)
            out.Write(kCodecObject,
                      {Text(MakeIndexedName("codec.audio.description", i), offer.description)});
        WriteCodecModes(out, offer);
        ++i;
    }
}

void WriteAudioStreamCodec(ProfileWriter& out, const AudioOffer& offer, ULONG stream)
{
    out.Write(kFilterGraphObject,
              {Text(MakeIndexedName("audio.stream.codec", stream), offer.codec.name)});
    // A codec that is passed through isn't encoded, so it gets no mode key at all.
    if (offer.codec.path == AudioPath::PassedThrough)
        return;
    // The first mode of the offer is the one a stream starts with, so the order in an offer
    // matters. An offer with no modes gives an empty string, since the begin of an empty list must
    // not be read.
    const char* mode = std::empty(offer.modes) ? "" : *offer.modes.begin();
    out.Write(kFilterGraphObject, {Text(MakeIndexedName("audio.stream.codec.mode", stream), mode)});
}

} // namespace

void WriteProfileId(ProfileWriter& out, ProfileId id)
{
    out.Write(kDefaultObject, {Guid("clsid", ZeltoGuid(id))});
}

void WriteProfileName(ProfileWriter& out, const char* name, const char* description)
{
    out.Write(kDefaultObject, {Text("name", name), Text("desc", description)});
}

void WriteIdentity(ProfileWriter& out, const MemberRow& row, const VideoCodec& video)
{
    WriteProfileId(out, row.id);
    WriteProfileName(out, row.name, row.description);
    out.Write(kDefaultObject,
              {Text("link", HelpLink(row.helpTopic)), Int("group", static_cast<INT>(row.group)),
               Int("type", row.type), Int("version", 1)});
    if (row.brands.major)
        out.Write(kDefaultObject, {Text("majorbrand", row.brands.major),
                                   Text("compatiblebrands", row.brands.compatible)});
    out.Write(kDefaultObject, row.general);
    // All alternatives share one key, so they are appended in the row's order. The other settings
    // here have a key each and are written.
    for (const ProfileId alternative : row.alternatives)
        out.Append(kDefaultObject, {Guid("alternative_profile", ZeltoGuid(alternative))});
    WriteCodecLists(out, row, video);
}

void WriteStreamCodecsAndMuxer(ProfileWriter& out, const MemberRow& row, const VideoCodec& video)
{
    for (ULONG i = 0; i < out.Streams().video; ++i)
        out.Write(kFilterGraphObject, {Text(MakeIndexedName("video.stream.codec", i), video.name)});
    // Every audio stream starts with the same codec. initialAudioCodec has to be less than the
    // number of offers in the row.
    for (ULONG i = 0; i < out.Streams().audio; ++i)
        WriteAudioStreamCodec(out, std::data(row.audioCodecs)[row.initialAudioCodec], i);

    // A row with a null muxer object adds nothing here. Otherwise the filter is written first,
    // then the settings under the object's name.
    if (const Muxer& muxer = row.muxer; muxer.object) {
        WriteFilter(out, {"muxer", muxer.object, muxer.clsid, muxer.proxy});
        out.Write(muxer.object, muxer.settings);
    }
}

} // namespace zelto::profiles
