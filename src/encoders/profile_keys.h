// What the encoders read from a profile alike.
#pragma once

#include "core/params.h"
#include "core/trace.h"

#include <zelto/configure_encoder.h>

namespace zelto {

/// The values of the key "rate_control" of a profile's default object.
enum class RateControl { Average, ConstantQuality, Constant, FirstPass, SecondPass };

constexpr bool IsTwoPass(RateControl mode)
{
    return mode == RateControl::FirstPass || mode == RateControl::SecondPass;
}

/// A profile may hold any number here.
RateControl RateControlOf(IZDParamSet* set, RateControl fallback);

/// What the first H.264 stream's level and the constraints allow; 0 at a constant rate.
ULONG AvcPeakBitRateOf(IZDParamSet* set, RateControl mode);

/// From one H.264 reference picture to the next: 1 without B-pictures.
ULONG ReferenceDistanceOf(SettingsGroup group);

/// Gives the encoder of a first pass the group's statistics file, or a new one, and names it in
/// the group, where the second pass finds it.
HRESULT SettleTwoPassFile(IZDConfigureEncoder& encoder, SettingsGroup group);

/// The file that a second pass reads: the group's, never a new one, whose emptiness the encoder
/// would read as statistics. Without a usable file it is none, with a line in the log, and the
/// encoder fails to read.
std::wstring SecondPassFile(SettingsGroup group, const ComponentLog& log);

/// For a mode that needs no statistics: deletes a file that the module made for the group, and
/// then names none in the group.
HRESULT LetGoOfTwoPassFile(SettingsGroup group);

} // namespace zelto
