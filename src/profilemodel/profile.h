// The profile: one parameter set, and the interfaces around it. <zelto/profile.h> has its contract.
// It has no thread lock.
#pragma once

#include "baseclasses/com_ptr.h"

#include <zelto/profile.h>

namespace zelto {

/// A profile that shares the set. With null it is of no use until it is given one.
ComPtr<IZDProfile> NewProfile(IZDParamSet* set);

/// E_INVALIDARG for a GUID that no built-in profile has.
HRESULT CreateBuiltInProfile(REFGUID id, ComPtr<IZDProfile>& profile);

} // namespace zelto
