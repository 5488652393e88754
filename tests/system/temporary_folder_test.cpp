// What encodes leave in the folder of "Encoding.Temp", by either road, from a host that makes no
// tidying calls.

#include "core/settings.h"
#include "host/encoding.h"
#include "host/profiles.h"
#include "platform/text.h"
#include "tests/host/clips.h"
#include "tests/support/check.h"
#include "tests/support/classes.h"
#include "tests/support/private_registry.h"

#include <zelto/classes.h>

#include <optional>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

constexpr host::Road kRoads[] = {host::Road::Builder, host::Road::Sink};

// Members are built in the order declared and destroyed in reverse, so the module outlives both
// folders unless a test unloads it first.
class TemporaryFolder : public testing::Test {
protected:
    TemporaryFolder()
    {
        // The body runs once every member exists, so temp already has a path to store.
        Require(WriteRegistryString(HKEY_CURRENT_USER, kProductKey, L"Encoding.Temp",
                                    FromPath(temp.Path())));
    }

    // A failed encode is reported without ending the test, so the folder checks still run. The
    // output goes to folder, not temp, and so never shows up in Left().
    void Encode(IZDProfile* profile, host::Road road) const
    {
        const auto source =
            MakeObject<host::FileSource>(input.string(), host::AudioSubtypesOf(profile));
        EXPECT_TRUE(host::Encode(*source, {}, profile, FromPath(folder / "out.mp4"), road,
                                 [](REFERENCE_TIME) { return true; })
                        .complete);
    }

    // Joins the file names, each followed by a space; an empty string means an empty folder. Sizes
    // and contents are not compared.
    std::string Left() const
    {
        std::string names;
        for (const fs::directory_entry& entry : fs::directory_iterator(temp.Path()))
            names += entry.path().filename().string() + " ";
        return names;
    }

    const PrivateRegistry registry;
    const LoadedCompanion companion;
    // Optional so that a test can unload the module while temp still exists to be looked at.
    std::optional<LoadedModule> zelto{
        std::in_place, L"ZeltoDigital",
        std::vector{CLSID_ZDEnumProfiles, CLSID_ZDRenderer, CLSID_ZDGraphBuilder}};
    const TempFolder folder, temp;
    const fs::path input =
        MakeClip(folder / "in.nut", kPictures + kSound + "-t 0.4 -c:v rawvideo -c:a pcm_s16le");
};

TEST_F(TemporaryFolder, TwentySinglePassEncodesByBothRoadsLeaveItAsItWas)
{
    // Even runs take the builder and odd runs the sink, ten each.
    for (int run = 0; run < 20; ++run)
        Encode(host::FindProfile("Standard AVC"), kRoads[run % 2]);
    EXPECT_EQ(Left(), "");
}

TEST_F(TemporaryFolder, TwoPassesKeepTheirStatisticsUntilASinglePass)
{
    for (const host::Road road : kRoads) {
        const ComPtr<IZDProfile> profile = host::FindProfile("Standard AVC");
        // Keeps the profile's own mode, since the last encode has to be an ordinary single pass.
        // That pass empties the folder, so the next road starts clean.
        int single = 0;
        ASSERT_OK(profile->GetRateCtrl(&single));
        ASSERT_OK(profile->SetRateCtrl(3));
        Encode(profile, road);
        const std::string statistics = Left();
        EXPECT_NE(statistics, "");
        // On the encoding sink's road each run has a graph of its own, as after a Stop.
        ASSERT_OK(profile->SetRateCtrl(4));
        Encode(profile, road);
        Encode(profile, road);
        EXPECT_EQ(Left(), statistics);
        ASSERT_OK(profile->SetRateCtrl(single));
        Encode(profile, road);
        EXPECT_EQ(Left(), "");
    }
}

TEST_F(TemporaryFolder, StatisticsThatTheModuleMadeGoWhenItUnloads)
{
    {
        // The inner block releases the profile before the module unloads; a later Release would
        // call into code that is gone.
        const ComPtr<IZDProfile> profile = host::FindProfile("Standard AVC");
        ASSERT_OK(profile->SetRateCtrl(3));
        Encode(profile, host::Road::Sink);
        ASSERT_OK(profile->SetRateCtrl(4));
        Encode(profile, host::Road::Sink);
    }
    EXPECT_NE(Left(), "");
    zelto.reset();
    EXPECT_EQ(Left(), "");
}

} // namespace
} // namespace zelto::test
