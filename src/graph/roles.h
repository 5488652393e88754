// Reading what a profile says about the filter of a role.
#pragma once

#include "core/filter_roles.h"
#include "core/params.h"

namespace zelto {

/// What a profile says about one role; a key that is missing leaves its text empty.
struct RoleEntry {
    /// The filter's name in the graph, and the name of the object that holds its settings.
    std::wstring name;
    std::wstring clsid;
    /// The class of the adapter that the filter is aggregated into.
    std::wstring proxy;
};

/// A stream of a profile. Streams of each kind count from 0.
struct StreamId {
    std::string codec;
    int index;
};

/// For the roles that all streams share.
RoleEntry ReadRole(IZDParamSet* set, const char* role);
RoleEntry ReadRole(IZDParamSet* set, const char* role, const StreamId& stream);

/// The name of a video stream's filter, found by the codec that the object "codec" lists.
std::wstring VideoFilterName(IZDParamSet* set, const char* role, int stream);

/// Throws HError for a text that names no class.
CLSID ParseClsid(const std::wstring& text);

} // namespace zelto
