// A built-in profile with its interfaces at hand, and free access to its keys.
#pragma once

#include "core/params.h"
#include "profilemodel/profile.h"
#include "profiles/catalogue/catalogue.h"
#include "profiles/setting.h"
#include "tests/support/check.h"

#include <zelto/profile_capabilities.h>
#include <zelto/profile_views.h>

#include <gmock/gmock.h>

namespace zelto::test {

constexpr ULONG kAvcStandard = 0x60000004;
constexpr ULONG kMpeg4Psp = 0x50000007;

struct TestProfile {
    // Each instance creates its own object, so changes made through Put stay within one test.
    explicit TestProfile(ULONG id = kAvcStandard) : profile(Create(id)) {}

    static ComPtr<IZDProfile> Create(ULONG id)
    {
        ComPtr<IZDProfile> created;
        Require(CreateBuiltInProfile(profiles::ZeltoGuid(id), created));
        return created;
    }

    /// Also into constraints.
    void Put(ParamName object, ParamName key, const auto& value) const
    {
        // A built-in profile comes with locked constraints, and a write to them would just answer
        // S_FALSE. They are unlocked for this one write; a locked parameter set is a separate
        // matter and is not opened here.
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        // The key comes before the object here, the reverse of the order that Put takes.
        Require(SetParamVariant(set, Variant(value), key, object));
    }
    // The pairs hold int values, so a fraction such as bits per pixel needs the other overload.
    void Put(ParamName object, std::initializer_list<std::pair<const char*, int>> values) const
    {
        for (const auto& [key, value] : values)
            Put(object, key, value);
    }
    ULONG Get(ParamName object, ParamName key) const { return GetParamUI4(set, key, object); }

    // Members are initialised in the order of their declaration. The profile must stay first,
    // because the initialisers below read it.
    const ComPtr<IZDProfile> profile;
    const ComPtr<IZDParamSet> set = ParamSetOf(profile);
    const ComPtr<IZDProfileVideo> video = Query<IZDProfileVideo>(profile);
    const ComPtr<IZDProfileAudio> audio = Query<IZDProfileAudio>(profile);
    const ComPtr<IZDProfileCalculator> calculator = Query<IZDProfileCalculator>(profile);
};

/// AVC within round limits, at 640 × 480, 25 frames a second and a quarter bit for each pixel.
struct RoundProfile : TestProfile {
    // The base is built first with the default AVC profile, whose keys are then overwritten. The
    // limits allow 5 to 30 frames a second and sizes in steps of 16. At 640 × 480 and 25 frames, a
    // quarter bit for each pixel makes 1'920'000 bits a second.
    RoundProfile()
    {
        Put("constraints.avc", {{"video.size.width.min", 32},
                                {"video.size.width.max", 720},
                                {"video.size.height.min", 32},
                                {"video.size.height.max", 576},
                                {"video.width.align", 16},
                                {"video.height.align", 16},
                                {"video.time.increment.min", 1},
                                {"video.time.resolution.min", 5},
                                {"video.time.increment.max", 1},
                                {"video.time.resolution.max", 30},
                                {"video.bitrate.min", 12'000},
                                {"video.bitrate.max", 20'000'000},
                                {"video.square_pixel", 0}});
        Put("constraints.avc", "video.bits_per_pixel", 0.25);
        Put("resizer.0", {{"video.size.width", 640},
                          {"video.size.height", 480},
                          {"video.par.width", 1},
                          {"video.par.height", 1}});
        Put("frame_rate.0", {{"video.time.increment", 1}, {"video.time.resolution", 25}});
        Put("avcenc.0", "video.bitrate", 1'000'000);
    }
};

/// Square pixels, 25 frames a second.
constexpr ZDVideoFormat SquarePicture(ULONG width, ULONG height)
{
    // The increment comes before the resolution, so 1, 25 means 25 frames a second. The crop is
    // not named and is therefore all zeros.
    return {ZDAspectPixel, width, height, 1, 1, 1, 25};
}

} // namespace zelto::test
