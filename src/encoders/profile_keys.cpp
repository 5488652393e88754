/*
 * Turns keys of a profile into values for the encoders, and keeps the name of the statistics file
 * in step with the file. A first pass settles the name in the group, a second pass reads it there,
 * and a mode without statistics clears it once the module's own file is released.
 */
#include "encoders/profile_keys.h"

#include "baseclasses/bstr.h"
#include "baseclasses/result.h"
#include "baseclasses/scope_guard.h"
#include "core/two_pass_file.h"
#include "profilemodel/codec_levels.h"

namespace zelto {

RateControl RateControlOf(IZDParamSet* set, RateControl fallback)
{
    return RateControl{GetParamInt(set, "rate_control", {}, static_cast<int>(fallback))};
}

ULONG AvcPeakBitRateOf(IZDParamSet* set, RateControl mode)
{
    ULONG peak = 0;
    CAVCLevels(set).AdjustRateLimits(static_cast<int>(mode), peak);
    return peak;
}

ULONG ReferenceDistanceOf(SettingsGroup group)
{
    // Two B-pictures in a row put the next reference 3 pictures on.
    return group.Int("avc.features.bi_prediction")
               ? group.Unsigned("avc.max_consecutive_b_frames") + 1
               : 1;
}

HRESULT SettleTwoPassFile(IZDConfigureEncoder& encoder, SettingsGroup group)
{
    BSTR name = Bstr(GetParamString(group.set, kTwoPassFileKey, group.name)).Detach();
    // Captures by reference, so it frees whichever string `name` holds at the end, also if the
    // encoder has put another in its place.
    const ScopeGuard freeName([&] { SysFreeString(name); });
    RETURN_IF_FAILED(encoder.SetTemporaryTwoPassFile(&name));
    return SetParamString(group.set, BstrView(name), kTwoPassFileKey, group.name);
}

std::wstring SecondPassFile(SettingsGroup group, const ComponentLog& log)
{
    std::wstring name = GetParamString(group.set, kTwoPassFileKey, group.name);
    if (IsUsableTwoPassFile(name))
        return name;
    log.Error("SecondPassFile: no statistics of a first pass at %s", name);
    return {};
}

HRESULT LetGoOfTwoPassFile(SettingsGroup group)
{
    const std::wstring name = GetParamString(group.set, kTwoPassFileKey, group.name);
    return ReleaseMadeTwoPassFile(name)
               ? SetParamString(group.set, kNoTwoPassFile, kTwoPassFileKey, group.name)
               : S_OK;
}

} // namespace zelto
