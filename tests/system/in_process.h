// Encodes inside the test's own process, through the sample host's code and both modules.
#pragma once

#include "host/encoding.h"
#include "host/modules.h"
#include "host/profiles.h"
#include "platform/text.h"
#include "tests/host/program.h"
#include "tests/support/classes.h"

#include <zelto/classes.h>

#include <gmock/gmock.h>

#include <array>

namespace zelto::test {

class InProcess : public testing::Test {
protected:
    // The number picks the profile and the road.
    std::filesystem::path Encode(int number) const
    {
        const auto profile = host::FindProfile(profiles[number % 4]);
        const auto source =
            MakeObject<host::FileSource>(input.string(), host::AudioSubtypesOf(profile));
        const std::filesystem::path output = folder / std::to_string(number % 8);
        host::Encode(*source, {}, profile, FromPath(output),
                     number / 4 % 2 == number % 2 ? host::Road::Sink : host::Road::Builder,
                     [](REFERENCE_TIME) { return true; });
        profile->RemoveTwoPassFiles();
        return output;
    }

    // AVC, MPEG-4, Motion JPEG and FLV.
    std::array<const char*, 4> profiles{"60000002", "50000002", "A0000001", "70000003"};
    const LoadedModule zelto{L"ZeltoDigital",
                             {CLSID_ZDEnumProfiles, CLSID_ZDRenderer, CLSID_ZDGraphBuilder}};
    const LoadedCompanion companion;
    const TempFolder folder;
    std::filesystem::path input;
};

} // namespace zelto::test
