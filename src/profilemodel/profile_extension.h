// The base of the objects that a profile embeds. They share its identity and its lifetime.
#pragma once

#include "baseclasses/unknown.h"
#include "core/params.h"

namespace zelto {

class CProfileExtensionBase : public CUnknown {
public:
    explicit CProfileExtensionBase(IUnknown* profile) : CUnknown(profile) {}

protected:
    /// The set that the profile holds now; null before it has one.
    ComPtr<IZDParamSet> ParamSet() const { return ParamSetOf(GetOwner()); }
};

} // namespace zelto
