// The one driver over a stream's derived values. Each has, in the profile's default object, a
// ZDCalcType under NAME.calc.type and a list of what it is computed from under
// NAME.calc.dependency.
#pragma once

#include <zelto/calculation.h>
#include <zelto/param_set.h>

#include <functional>
#include <string>

namespace zelto {

/// Any number; a missing key means ZDCalcTypeProfile.
ZDCalcType GetCalcType(IZDParamSet* set, const std::string& value);

using CalculateValue = std::function<HRESULT(const std::string& value, ZDCalcType type)>;

struct Derivation {
    HRESULT hr;
    /// Whether the failure is that the calculated values depend on each other in a circle.
    bool circular = false;
};

/// Calls `calculate` for the values and for any other name that they depend on, in dependency
/// order, up to the first failure.
Derivation DeriveValues(IZDParamSet* set, std::initializer_list<const char*> values,
                        const CalculateValue& calculate);

} // namespace zelto
