// The order in which values that are computed from each other have to be computed.
#pragma once

#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace zelto {

struct Dependency {
    std::string value;
    std::string needs;
    bool operator==(const Dependency&) const = default;
};
using Dependencies = std::vector<Dependency>;

/// Adds the edge, unless it is known (S_FALSE) or would close a circle of any length (E_FAIL).
HRESULT CheckForCircularDependencies(Dependencies& edges, const Dependency& edge);

/// The names and all that they need, each after what it needs; otherwise in falling order of names.
std::vector<std::string> GetDependencyOrder(Dependencies edges, std::set<std::string> names);

} // namespace zelto
