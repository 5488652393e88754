/*
 * Passes a profile's container settings to the muxers through interfaces of their own. The two AVI
 * muxers read the same four keys: one takes the numbers nearly as they are, while the other needs
 * them translated by tables and refuses those without an entry.
 */
#include "graph/adapters/adapters.h"

#include "baseclasses/media_type.h"

#include <zelto/foreign/filters.h>

#include <algorithm>

namespace zelto {
namespace {

constexpr char kOldIndexKey[] = "oldindex";
constexpr char kModeKey[] = "interleaving.mode";
// These two are in milliseconds.
constexpr char kPeriodKey[] = "interleaving.frequency";
constexpr char kPrerollKey[] = "interleaving.audiopreroll";

// ZeAviMux has numbers of its own for the profile's kinds of index and of interleaving.
constexpr int kZeAviIndexKinds[] = {1, 2, 0};

// One row for each profile mode that ZeAviMux can follow. Mode 1 becomes interleaving 2 with
// timing 3; mode 3 has no row and ends in E_INVALIDARG.
struct ZeAviMode {
    int profileMode;
    int interleaving;
    int timing;
};

constexpr ZeAviMode kZeAviModes[] = {{0, 0, 1}, {1, 2, 3}, {2, 2, 1}, {4, 3, 1}};

} // namespace

HRESULT ConfigureFlvMuxer(IUnknown* filter, SettingsGroup group)
{
    ComPtr<IFlvMuxer> muxer;
    RETURN_IF_FAILED(Query(filter, muxer));
    return muxer->SetSync(group.Int("sync"));
}

HRESULT ConfigureAviMux(IUnknown* filter, SettingsGroup group)
{
    ComPtr<IConfigAviMux> muxer;
    RETURN_IF_FAILED(Query(filter, muxer));
    if (!group.name)
        return E_FAIL;
    RETURN_IF_FAILED(muxer->SetOutputCompatibilityIndex(group.Int(kOldIndexKey)));

    ComPtr<IConfigInterleaving> interleaving;
    RETURN_IF_FAILED(Query(filter, interleaving));
    const HRESULT hr = interleaving->put_Mode(static_cast<InterleavingMode>(group.Int(kModeKey)));
    const auto time = [&](const char* key) {
        // Turns milliseconds into the 100-nanosecond units of REFERENCE_TIME: 500 becomes
        // 5,000,000.
        return static_cast<LONG>(group.Unsigned(key)) * (kUnitsPerSecond / 1000);
    };
    const REFERENCE_TIME period = time(kPeriodKey), preroll = time(kPrerollKey);
    // If both are 0, the muxer keeps its own times. If only one is, both are still sent, the 0
    // included.
    if (FAILED(hr) || (period == 0 && preroll == 0))
        return hr;
    return interleaving->put_Interleaving(&period, &preroll);
}

HRESULT ConfigureZeAviMux(IUnknown* filter, SettingsGroup group)
{
    if (!group.name)
        return E_FAIL;
    ComPtr<IZeAviMux> muxer;
    RETURN_IF_FAILED(Query(filter, muxer));
    const int index = group.Int(kOldIndexKey);
    // The key indexes the table directly, so it has to be checked first: 0, 1 and 2 become 1, 2
    // and 0.
    if (index < 0 || index >= std::ssize(kZeAviIndexKinds))
        return E_INVALIDARG;
    muxer->SetIndexKind(kZeAviIndexKinds[index]);

    ComPtr<IZeAviInterleaving> interleaving;
    RETURN_IF_FAILED(Query(filter, interleaving));
    const auto mode = std::ranges::find(kZeAviModes, group.Int(kModeKey), &ZeAviMode::profileMode);
    if (mode == std::end(kZeAviModes))
        return E_INVALIDARG;
    interleaving->SetInterleaving(mode->interleaving);
    // From here `hr` carries the first failure to the end. A preroll that cannot be honoured turns
    // only a success into S_FALSE and never hides an error.
    HRESULT hr = muxer->SetTimingMode(mode->timing);
    if (const ULONG period = group.Unsigned(kPeriodKey); SUCCEEDED(hr) && period != 0)
        hr = interleaving->SetInterleavingPeriod(period);
    // It has no setting for a preroll.
    return SUCCEEDED(hr) && group.Unsigned(kPrerollKey) != 0 ? S_FALSE : hr;
}

} // namespace zelto
