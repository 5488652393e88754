// The catalogue of built-in profiles, and the sets in which the enumerator offers them. Constant
// tables, for any thread.
#pragma once

#include <zelto/param_set.h>

#include <span>

namespace zelto::profiles {

struct BuiltInProfile {
    GUID id;
    /// Writes the whole profile into an empty set whose constraints lock the caller has opened.
    /// After a failure the set holds a part of it and is of no use.
    HRESULT (*Apply)(IZDParamSet* set);
};

std::span<const BuiltInProfile> BuiltInProfiles();

/// Null if no built-in profile has this GUID.
const BuiltInProfile* FindBuiltInProfile(REFGUID id);

/// The GUIDs of a set's profiles, in the order in which hosts list them. An id that names no set,
/// such as GUID_NULL, gives the default set.
std::span<const GUID> FindProfileSet(REFGUID setId);

} // namespace zelto::profiles
