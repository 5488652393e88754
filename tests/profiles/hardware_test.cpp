/*
 * Compares the profiles that encode AVC through a hardware or system back end with the
 * software-encoded profile of the same name. A profile's back end is told by the encoder GUID it
 * writes, and kBackEnds holds what is expected of each. One test collects all changed keys per
 * back end, another derives single values from back end and profile group, and the rest check the
 * lists of compatible filters and alternative profiles that let a host swap encoders.
 */
#include "core/params.h"
#include "tests/profiles/written_profile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace zelto::profiles {
namespace {

using Paths = std::set<std::string>;

constexpr char kEncoder[] = "filtergraph/video.encoder.clsid.avc.0";
constexpr char kCompatible[] = "filtergraph/compatible_filter.";
constexpr char kSoftwareEncoder[] = "{00000010-E965-440D-9C3E-E04704629F99}";

// Joins two sets; a path in both appears once. The left one is taken by value, so the shared
// constants stay unchanged.
Paths operator+(Paths paths, const Paths& more)
{
    paths.insert(more.begin(), more.end());
    return paths;
}

// Must stay defined above kBackEnds, whose rows copy it during initialization; within one file
// such objects are initialized in order of definition.
const Paths kEveryBackEnd{
    "/clsid",
    kEncoder,
    "constraints/rate_control.supported_mode.count",
    "constraints.avc/avc.features.weighted_prediction.adjustable",
    "constraints.avc/avc.features.EightEightTransform.adjustable",
    "constraints.avc/avc.features.cabac.adjustable",
    "constraints.avc/avc.deblocking_strength.min",
    "constraints.avc/avc.deblocking_strength.max",
    "constraints.avc/video.interlace",
    "avcenc.0/avc.features.weighted_prediction",
    "avcenc.0/avc.features.cabac",
    "avcenc.0/avc.deblocking_strength",
};

const Paths kLowerLimits{
    "constraints.avc/avc.features.deblocking.adjustable",
    "constraints.avc/video.bitrate.max",
    "constraints.avc/video.bitrate.peak",
};

// The row order is part of the tests: FollowTheKindOfTheirBase picks rows 0, 1 and 3 by number,
// and the alternatives of a profile must come in the order of rows 0 to 2. Add a new back end at
// the end.
const struct BackEnd {
    const char* property;
    const char* encoder;
    int variants;
    /// What its variants change between them, besides the lists of compatible filters.
    Paths changes;
} kBackEnds[] = {
    {"NVIDIA CUDA", "{00000023-E965-440D-9C3E-E04704629F99}", 10, kEveryBackEnd},
    {"INTEL MSDK", "{0000002B-E965-440D-9C3E-E04704629F99}", 10,
     kEveryBackEnd + kLowerLimits +
         Paths{"constraints.avc/video.height.align", "constraints.avc/video.size.height.max",
               "constraints.avc/video.bits_per_pixel", "resizer.0/video.size.height",
               "frame_rate.0/video.time.resolution"}},
    {"ATI Stream", "{758C0F02-DF95-11D2-8E75-00104B93CF06}", 10,
     kEveryBackEnd + Paths{"filtergraph/video.encoder.proxy.avc.0"}},
    {"Microsoft MFT", "{0000002C-E965-440D-9C3E-E04704629F99}", 8,
     kEveryBackEnd + kLowerLimits +
         Paths{"constraints.avc/avc.features.bi_prediction.adjustable",
               "deinterlacer.0/video.deinterlace", "avcenc.0/avc.features.bi_prediction",
               "avcenc.0/avc.psp_compliant", "avcenc.0/avc.psychovisual_flags.picture_level",
               "avcenc.0/avc.psychovisual_flags.macroblock_level"}},
};

// Has comes first because a profile without AVC video has no such key.
bool Encodes(const WrittenProfile& profile, const char* encoder)
{
    return profile.Has(kEncoder) && profile.Text(kEncoder) == encoder;
}

// Not symmetric: a base key that is gone or changed always counts, while a key found only in the
// variant counts unless it belongs to the compatible filters, which are checked separately.
Paths Differences(const WrittenProfile& base, const WrittenProfile& variant)
{
    Paths paths;
    for (const auto& [path, value] : base.Values()) {
        if (!variant.Has(path) || variant.Values().at(path) != value)
            paths.insert(path);
    }
    for (const auto& [path, value] : variant.Values()) {
        if (!base.Has(path) && !path.starts_with(kCompatible))
            paths.insert(path);
    }
    return paths;
}

/// The filters of a list of compatible ones, by the system property that each needs.
std::map<std::string, std::string> CompatibleFilters(const WrittenProfile& profile,
                                                     const std::string& list)
{
    const std::string prefix = kCompatible;
    std::map<std::string, std::string> filters;
    // For list "video.encoder" and filter 0 the property is read from
    // "system.property.key.video.encoder.0.0", where the last 0 is the property's index. Each
    // filter must need exactly one property, with the value 1. Two filters with the same property
    // would fall together in the map and come out one short, and the map does not keep the list's
    // order.
    for (int i = 0; i < profile.Number(prefix + "count." + list); ++i) {
        const std::string entry = MakeIndexedName(list, i);
        EXPECT_EQ(profile.Number(prefix + "system.property.count." + entry), 1);
        EXPECT_EQ(profile.Text(prefix + "system.property.value." + entry + ".0"), "1");
        filters[profile.Text(prefix + "system.property.key." + entry + ".0")] =
            profile.Text(prefix + "guid." + entry);
    }
    return filters;
}

TEST(HardwareVariants, DifferFromTheirBasesInTheirBackEndsKeysAlone)
{
    // Has to outlive bases, which points into it.
    const std::vector<WrittenProfile> profiles = WriteWholeCatalogue();
    std::map<std::string, const WrittenProfile*> bases;
    for (const WrittenProfile& profile : profiles) {
        if (Encodes(profile, kSoftwareEncoder))
            bases[profile.Text("/name")] = &profile;
    }

    for (const BackEnd& backEnd : kBackEnds) {
        Paths changes;
        int variants = 0;
        for (const WrittenProfile& variant : profiles) {
            if (!Encodes(variant, backEnd.encoder))
                continue;
            ++variants;
            // Adds up over all variants of the back end, so a single variant need not change every
            // listed key. A variant whose name has no software-encoded base makes at() throw.
            changes = changes + Differences(*bases.at(variant.Text("/name")), variant);
            EXPECT_THAT(
                CompatibleFilters(variant, "video.encoder"),
                testing::UnorderedElementsAre(testing::Pair("Zelto Digital", kSoftwareEncoder),
                                              testing::Pair(backEnd.property, backEnd.encoder)));
        }
        EXPECT_EQ(variants, backEnd.variants) << backEnd.property;
        // Exact in both directions: it fails for an unexpected change and also for a listed key
        // that no variant changes any more.
        EXPECT_EQ(changes, backEnd.changes) << backEnd.property;
    }
}

TEST(HardwareVariants, FollowTheKindOfTheirBase)
{
    constexpr int kProductGroup = 1, kAppleGroup = 3;
    for (const WrittenProfile& variant : WriteWholeCatalogue()) {
        if (!variant.Has(kEncoder) || Encodes(variant, kSoftwareEncoder))
            continue;
        SCOPED_TRACE(variant.Text("/clsid"));
        const bool nvidia = Encodes(variant, kBackEnds[0].encoder);
        const bool intel = Encodes(variant, kBackEnds[1].encoder);
        const bool mft = Encodes(variant, kBackEnds[3].encoder);
        const bool device = variant.Number("/group") != kProductGroup;
        // True for Intel and MFT variants in the product group only. Just these have a maximum
        // bitrate of 7,000,000 and a deblocking maximum other than 0.
        const bool retuned = !device && (intel || mft);
        const bool psp = variant.Text("/name").starts_with("PSP");
        const std::string limits = "constraints.avc/";

        // The condition groups as (nvidia or intel on a device), so those list the software
        // encoder first; ATI, MFT and Intel in the product group list their own encoder first.
        EXPECT_EQ(variant.Text("filtergraph/compatible_filter.guid.video.encoder.0"),
                  nvidia || (intel && device) ? kSoftwareEncoder : variant.Text(kEncoder));
        EXPECT_EQ(variant.Number(limits + "video.bitrate.max") == 7'000'000, retuned);
        EXPECT_EQ(variant.Number(limits + "avc.deblocking_strength.max") != 0, retuned);
        EXPECT_EQ(variant.Number(limits + "avc.features.cabac.adjustable") != 0,
                  !mft && variant.Number("/group") != kAppleGroup);
        // As MFT is ruled out first, retuned here comes down to Intel in the product group. CABAC
        // is thus on by default for that case and for PSP profiles, and off for, say, an NVIDIA
        // variant that is not a PSP one.
        EXPECT_EQ(variant.Number("avcenc.0/avc.features.cabac") != 0, !mft && (psp || retuned));
    }
}

TEST(HardwareVariants, TheAdapterGoesAwayWithItsEncoder)
{
    const WrittenProfile ati(0xD0000001);
    EXPECT_THAT(CompatibleFilters(ati, "video.encoder.proxy"),
                testing::UnorderedElementsAre(
                    testing::Pair("ATI Stream", ati.Text("filtergraph/video.encoder.proxy.avc.0")),
                    testing::Pair("Zelto Digital", "{00000000-0000-0000-0000-000000000000}")));
    // Hosts pair the two lists by index.
    const std::string property = "filtergraph/compatible_filter.system.property.key.video.encoder";
    // Needed besides the check above, because CompatibleFilters returns a map and so cannot show
    // that entry 0 of both lists depends on the same property.
    EXPECT_EQ(ati.Text(property + ".proxy.0.0"), ati.Text(property + ".0.0"));
}

TEST(HardwareVariants, AlternativesAreTheProfilesOwnForNvidiaIntelAndAti)
{
    int listing = 0;
    for (const WrittenProfile& profile : WriteWholeCatalogue()) {
        if (!profile.Has("/alternative_profile..count"))
            continue;
        ++listing;
        const std::string name = profile.Text("/name");
        ASSERT_EQ(profile.Number("/alternative_profile..count"), 3) << name;
        for (int i = 0; i < 3; ++i) {
            const std::string id = profile.Text(MakeIndexedName("/alternative_profile", i));
            // Skips the opening brace; stoul then stops at the first hyphen, so "{D0000001-..."
            // gives 0xD0000001, the Data1 that identifies the profile.
            const WrittenProfile alternative(
                static_cast<ULONG>(std::stoul(id.substr(1), nullptr, 16)));
            // Alternative i must use the encoder of row i, so MFT in row 3 is never an
            // alternative.
            EXPECT_TRUE(Encodes(alternative, kBackEnds[i].encoder)) << name << i;
            // The plain "AVC" profile is the one whose alternatives carry a different name.
            EXPECT_EQ(alternative.Text("/name"), name == "AVC" ? "Zelto Digital AVC" : name);
        }
    }
    // The 38 equals the variant counts in kBackEnds, 10 + 10 + 10 + 8, so this total has to move
    // with them.
    EXPECT_EQ(listing, 10 + 38);
}

} // namespace
} // namespace zelto::profiles
