/*
 * Checks the whole built-in catalogue by writing profiles out and reading the result back as paths
 * with typed values. Some tests look up rows and profile sets by GUID, others run one check over
 * every written profile through ForEachProfile, and the last two compare chosen keys with tables.
 * Items and Roles turn the flat keys back into lists and filter roles, so that the checks can tie
 * one part of a profile to another, such as a default to its limit.
 */
#include "core/params.h"
#include "profiles/setting.h"
#include "tests/profiles/written_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace zelto::profiles {
namespace {

using testing::AllOf;
using testing::Ge;
using testing::Le;

using Names = std::set<std::string>;

// Takes a plain function pointer, so a check can be a lambda only if it captures nothing. A return
// inside the check ends it for that profile alone, and the trace adds the profile's name and GUID
// to a failure.
void ForEachProfile(void (*check)(const WrittenProfile&))
{
    for (const WrittenProfile& profile : WriteWholeCatalogue()) {
        SCOPED_TRACE(profile.Text("/name") + ' ' + profile.Text("/clsid"));
        check(profile);
    }
}

// Reads as many items as the count key says, from index 0. Entries stored beyond the count are not
// seen, which matters because a shortened list can leave old items behind.
std::vector<std::string> Items(const WrittenProfile& profile, const std::string& count,
                               const std::string& item)
{
    std::vector<std::string> items;
    for (int i = 0; i < profile.Number(count); ++i)
        items.push_back(profile.Text(MakeIndexedName(item, i)));
    return items;
}

/// The roles that a stream has for a codec, marked "+" where the role names a filter. Each must
/// have its settings object.
Names Roles(const WrittenProfile& profile, const std::string& codec, int stream)
{
    constexpr std::string_view kGraph = "filtergraph/";
    // For codec "aac" and stream 0 the suffix is ".aac.0", so the key
    // "filtergraph/audio.encoder.name.aac.0" matches. Cutting it at ".name" and dropping the
    // prefix leaves the role "audio.encoder", which gains a "+" if
    // "filtergraph/audio.encoder.clsid.aac.0" exists too.
    const std::string suffix = '.' + MakeIndexedName(codec, stream);
    Names roles;
    for (const auto& [path, object] : profile.Values()) {
        if (!path.starts_with(kGraph) || !path.ends_with(".name" + suffix))
            continue;
        const std::string role = path.substr(0, path.rfind(".name"));
        // The tee is the one filter without settings.
        EXPECT_TRUE(role.ends_with("preview") || profile.HasObject(object.text)) << object.text;
        roles.insert(role.substr(kGraph.size()) +
                     (profile.Has(role + ".clsid" + suffix) ? "+" : ""));
    }
    return roles;
}

// Builds a matcher with both ends included from the range's ".min" and ".max" keys. The range is
// passed without either ending.
auto Within(const WrittenProfile& profile, const std::string& range)
{
    return AllOf(Ge(profile.Number(range + ".min")), Le(profile.Number(range + ".max")));
}

TEST(Catalogue, HoldsEachProfileOnceUnderTheGuidThatItWrites)
{
    Names ids;
    for (const BuiltInProfile& row : BuiltInProfiles()) {
        const std::string id = WrittenProfile(row.id.Data1).Text("/clsid");
        // The profile is written from Data1 alone, yet the text it writes must equal the row's
        // full GUID. Widening character by character is enough because GUID text is plain ASCII.
        EXPECT_EQ(std::wstring(id.begin(), id.end()), GuidText(row.id));
        ids.insert(id);
    }
    // The set drops duplicates while the table does not, so the two counts of 74 agree only if no
    // GUID occurs twice.
    EXPECT_EQ(ids.size(), 74u);
    EXPECT_EQ(BuiltInProfiles().size(), 74u);

    // Differs from ZeltoGuid(0x50000004) in the last byte alone, so a near match has to give null
    // just as the zero GUID and a Data1 without a row do.
    GUID nearly = ZeltoGuid(0x50000004);
    ++nearly.Data4[7];
    for (const GUID& unknown : {GUID{}, ZeltoGuid(0x80000004), nearly})
        EXPECT_EQ(FindBuiltInProfile(unknown), nullptr);
}

TEST(Catalogue, SetsListKnownProfilesAndLeaveOutJustTwo)
{
    // Pins the size and the first member of each set, so the order within a set matters at its
    // start. The sizes add up to 134 for 74 profiles, so sets overlap; the first two both begin
    // with 0x50000002.
    const struct {
        const wchar_t* id;
        size_t size;
        ULONG first;
    } sets[] = {
        {L"{00000000-0000-0000-0000-000000000000}", 1, 0x50000002},
        {L"{50000004-E965-440D-9C3E-E04704629F99}", 1, 0x50000002},
        {L"{F6FC48E5-3BA1-42CB-A940-E374179A3D84}", 36, 0xE0000001},
        {L"{DE98ECE5-6D19-48A3-9CEE-DF186C57E0F8}", 42, 0x60000007},
        {L"{1E9B46E5-365F-4818-A013-4168A87B3CE1}", 15, 0x60000002},
        {L"{1A784A54-4413-45D6-ABE2-F92D86F9E509}", 11, 0x60000007},
        {L"{36503648-6B1F-4951-BE45-D32D639B99C9}", 7, 0xB0000004},
        {L"{1846E614-B608-4687-A6B4-89759C163657}", 7, 0xC0000002},
        {L"{316E3DFE-5956-4954-BBB4-EFDBBAF18D45}", 7, 0xD0000001},
        {L"{5870940A-36F4-4397-ADD0-1C6049338A87}", 7, 0xE0000002},
    };
    // Starts with every profile and loses each one found in a set. Erasing a member that an
    // earlier set already removed does nothing.
    std::set<ULONG> unlisted;
    for (const BuiltInProfile& row : BuiltInProfiles())
        unlisted.insert(row.id.Data1);

    for (const auto& [id, size, first] : sets) {
        const std::span<const GUID> members = FindProfileSet(GuidFromVariant(Variant(id)));
        // Must stop the test on a mismatch, since members[0] below is undefined for an empty span.
        ASSERT_EQ(members.size(), size) << id;
        EXPECT_EQ(members[0].Data1, first) << id;
        for (const GUID& member : members) {
            EXPECT_NE(FindBuiltInProfile(member), nullptr) << GuidText(member);
            unlisted.erase(member.Data1);
        }
    }
    // ElementsAre compares in order, which works because std::set iterates in ascending order. A
    // new profile that belongs to no set shows up here.
    EXPECT_THAT(unlisted, testing::ElementsAre(0x6000000C, 0xE0000008));
}

TEST(Catalogue, EveryStreamHasTheRolesOfEveryCodecOnOffer)
{
    ForEachProfile([](const WrittenProfile& profile) {
        const Names encoded{"audio.encoder+", "audio.plugingraph+", "audio.soundproc+"};
        // Gives the exact roles for each codec. PCM names an encoder object but no encoder filter,
        // hence no "+"; AC3 and DTS have neither a filter nor sound processing. A codec missing
        // from this map makes at() throw, so a new one needs a row here.
        const std::map<std::string, Names> audioRoles{
            {"aac", encoded},           {"mp3", encoded},
            {"mp2", encoded},           {"pcm", {"audio.encoder", "audio.soundproc+"}},
            {"ac3", {"audio.encoder"}}, {"dts", {"audio.encoder"}},
        };
        const auto codecs = Items(profile, "codec/codec.audio.count", "codec/codec.audio.name");
        const auto streams =
            Items(profile, "filtergraph/audio.stream.count", "filtergraph/audio.stream.codec");
        EXPECT_THAT(streams.size(), testing::AnyOf(1u, 8u));
        for (int i = 0; const std::string& initial : streams) {
            EXPECT_THAT(codecs, testing::Contains(initial));
            // Each stream must be ready for all the codecs on offer, not just the one it starts
            // with. With 8 streams and 3 codecs that makes 24 role sets.
            for (const std::string& codec : codecs)
                EXPECT_EQ(Roles(profile, codec, i), audioRoles.at(codec)) << codec << i;
            ++i;
        }

        const std::string video = profile.Text("codec/codec.video.name.0");
        EXPECT_THAT(
            Items(profile, "filtergraph/video.stream.count", "filtergraph/video.stream.codec"),
            testing::ElementsAre(video));
        // The parentheses around the expected set keep the macro from splitting it at its commas.
        EXPECT_EQ(Roles(profile, video, 0),
                  (Names{"video.colorspace+", "video.deinterlace+", "video.encoder+",
                         "video.framerate+", "video.mediatype+", "video.plugingraph+",
                         "video.preview+", "video.resize+", "video.watermark+"}));
    });
}

TEST(Catalogue, TheSingleFiltersHaveTheirSettings)
{
    ForEachProfile([](const WrittenProfile& profile) {
        for (const std::string role : {"muxer", "filewriter", "chapters", "calculator"}) {
            // EXPECT_NE on two bools asks that exactly one be true. For "mkvmux" the right side is
            // true, so the object must be absent; for any other name it must exist. The filter
            // check below likewise demands a clsid for every role but the calculator.
            const std::string object = profile.Text("filtergraph/" + role + ".name");
            // The Matroska muxer has no adapter that could read any.
            EXPECT_NE(profile.HasObject(object), object == "mkvmux") << object;
            EXPECT_NE(profile.Has("filtergraph/" + role + ".clsid"), role == "calculator") << role;
        }
    });
}

TEST(Catalogue, AnAacModeIsOfferedJustWhereItsLimitsAreOn)
{
    ForEachProfile([](const WrittenProfile& profile) {
        if (!profile.Has("codec/codec.audio.mode.count.aac"))
            return;
        // The order of the rows is the order in which the modes must be listed.
        const std::pair<std::string, std::string> flags[] = {
            {"constraints.aac.lc", "/aac.lc.stereo.on"},
            {"constraints.aac.he", "/aac.he.stereo.on"},
            {"constraints.aac.ps", "/aac.hev2.on"},
        };
        std::vector<std::string> on;
        for (const auto& [object, flag] : flags) {
            // A missing flag counts as off. With LC at 1, HE at 0 and no PS flag, the profile must
            // offer a single mode, "constraints.aac.lc".
            if (profile.Has(object + flag) && profile.Number(object + flag) == 1)
                on.push_back(object);
        }
        EXPECT_EQ(Items(profile, "codec/codec.audio.mode.count.aac",
                        "codec/codec.audio.mode.constraints.aac"),
                  on);
    });
}

TEST(Catalogue, DefaultsLieWithinTheLimits)
{
    ForEachProfile([](const WrittenProfile& profile) {
        const std::string codec = profile.Text("codec/codec.video.name.0");
        const std::string limits = "constraints." + codec + "/video.";
        // The encoder's object name is read from the filter graph rather than assumed: if the key
        // holds "avcenc.0", the path becomes "avcenc.0/video.bitrate".
        const std::string bitrate =
            profile.Text("filtergraph/video.encoder.name." + codec + ".0") + "/video.bitrate";
        // A frame rate is stored as two keys, and the same rate can be written with different
        // pairs, so only the quotient is compared: 50 over 2 counts as 25. The default has no
        // ending, the limits end in ".min" and ".max".
        const auto rate = [&](const std::string& prefix, const char* end) {
            return profile.Number(prefix + "time.resolution" + end) /
                   profile.Number(prefix + "time.increment" + end);
        };
        EXPECT_THAT(profile.Number("resizer.0/video.size.width"),
                    Within(profile, limits + "size.width"));
        // Value turns the match into a bool, so this holds in both directions: the HDTV profile's
        // height must lie outside its limits, and every other profile's inside.
        EXPECT_EQ(testing::Value(profile.Number("resizer.0/video.size.height"),
                                 Within(profile, limits + "size.height")),
                  profile.Text("/name") != "HDTV");
        EXPECT_THAT(rate("frame_rate.0/video.", ""),
                    AllOf(Ge(rate(limits, ".min")), Le(rate(limits, ".max"))));
        if (codec != "mjpg") {
            EXPECT_THAT(profile.Number(bitrate), Within(profile, limits + "bitrate"));
        }
        if (profile.HasObject("aacenc.0")) {
            // The first AAC stream is held to the LC stereo limits, whatever other modes the
            // profile offers.
            const std::string stereo = "constraints.aac.lc/aac.lc.stereo.";
            EXPECT_THAT(profile.Number("aacenc.0/audio.bitrate"),
                        Within(profile, stereo + "bitrate"));
            EXPECT_THAT(profile.Number("aacenc.0/soundproc.samplingrate"),
                        Within(profile, stereo + "samplingrate"));
        }
    });
}

TEST(Catalogue, ValuesKeepTheirVariantTypes)
{
    const WrittenProfile profile(0x60000004);
    // Text alone would not tell the types apart: 140 reads the same as VT_I4 or VT_INT. The mask
    // 4294967295 has all 32 bits set and would not fit a signed 32-bit type.
    const std::pair<const char*, WrittenProfile::Value> expected[] = {
        {"avcenc.0/avc.deblocking_strength", {VT_INT, "-2"}},
        {"deinterlacer.0/video.deinterlacer.mask", {VT_UI4, "4294967295"}},
        {"watermark.0/video.watermark.resource.rect.right", {VT_I4, "140"}},
        {"chapters/chapter.time.0", {VT_I8, "0"}},
        {"aacenc.7/audio.quality", {VT_R4, "0.5"}},
        {"constraints.avc/video.bits_per_pixel", {VT_R8, "0.12"}},
        {"watermark.0/video.watermark.file.name", {VT_BSTR, ""}},
        {"avcenc.0/proppage.clsid.4", {VT_BSTR, "{A0000012-E965-440D-9C3E-E04704629F99}"}},
    };
    for (const auto& [path, value] : expected) {
        ASSERT_EQ(profile.Text(path), value.text) << path;
        EXPECT_EQ(profile.Values().at(path).type, value.type) << path;
    }
}

TEST(Catalogue, TheLastWriterOfAKeyDecides)
{
    // Each row pins the value left when several writers set the same key, so changing the order of
    // writes in a profile can break a row without adding or removing any key. An empty string
    // expects empty text, whereas null expects the key to be absent.
    const struct {
        ULONG id;
        const char* path;
        const char* value; // null: no such key
    } cases[] = {
        // The last AAC class.
        {0x50000001, "aacenc.7/audio.bitrate", "32000"},
        {0x60000001, "aacenc.7/audio.bitrate", "80000"},
        {0x60000004, "aacenc.7/audio.bitrate", "128000"},
        {0x6000000A, "aacenc.7/audio.bitrate", "80000"},
        {0x90000001, "aacenc.7/audio.bitrate", "80000"},
        {0x90000002, "aacenc.7/audio.bitrate", "128000"},
        {0x90000005, "aacenc.7/audio.bitrate", "80000"},
        {0x6000000D, "aacenc.0/soundproc.samplingrate", "32000"},
        {0x70000002, "aacenc.0/soundproc.bitdepth", "16"},
        // With and without the AAC base's constraints.
        {0x50000008, "constraints.aac.he/aac.he.stereo.on", "0"},
        {0x50000007, "constraints.aac.he/aac.he.stereo.on", nullptr},
        // A member over its classes.
        {0x80000002, "constraints.mpeg4/subpicture.max", "0"},
        {0x90000005, "constraints.avc/subpicture.max", "0"},
        {0x90000005, "filtergraph/muxer.name", "mkvmux"},
        {0x70000003, "filtergraph/muxer.name", "flvmuxer"},
        {0x70000003, "/rate_control", "2"},
        {0x90000004, "/name", "MPEG4"},
        {0x90000004, "mpeg4mux/mpeg4mux.streaming_extention", "1"},
        {0x90000002, "filtergraph/audio.stream.codec.7", "aac"},
        {0x70000003, "filtergraph/audio.stream.codec.mode.0", ""},
        {0x80000001, "filtergraph/audio.stream.codec.mode.0", nullptr},
        // A shortened list keeps its items.
        {0xA0000001, "constraints/rate_control.supported_mode.count", "3"},
        {0xA0000001, "constraints/rate_control.supported_mode.4", "4"},
        {0x70000003, "constraints.h263/video.size.enum.count", "0"},
        {0x70000003, "constraints.h263/video.size.width.enum.3", "704"},
    };
    for (const auto& [id, path, value] : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << id << ' ' << path);
        const WrittenProfile profile(id);
        if (value)
            EXPECT_EQ(profile.Text(path), value);
        else
            EXPECT_FALSE(profile.Has(path));
    }
}

} // namespace
} // namespace zelto::profiles
