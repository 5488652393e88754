/*
 * Keeps a list of edges free of circles and turns it into an order of calculation;
 * GetDependencyOrder relies on edges added through CheckForCircularDependencies.
 */
#include "profilemodel/dependency_order.h"

#include <algorithm>

namespace zelto {
namespace {

bool Reaches(const Dependencies& edges, const std::string& from, const std::string& to)
{
    std::set<std::string> seen{from};
    // Each pass adds what the names seen so far need. A pass that adds nothing ends the loop, so
    // even a circle cannot keep it running.
    for (std::size_t known = 0; known != seen.size();) {
        known = seen.size();
        for (const Dependency& edge : edges) {
            if (seen.contains(edge.value))
                seen.insert(edge.needs);
        }
    }
    return seen.contains(to);
}

} // namespace

HRESULT CheckForCircularDependencies(Dependencies& edges, const Dependency& edge)
{
    if (std::ranges::find(edges, edge) != edges.end())
        return S_FALSE;
    // This also refuses a value that needs itself, since Reaches starts with its first name
    // already seen.
    if (Reaches(edges, edge.needs, edge.value))
        return E_FAIL;
    edges.push_back(edge);
    return S_OK;
}

std::vector<std::string> GetDependencyOrder(Dependencies edges, std::set<std::string> names)
{
    for (const Dependency& edge : edges)
        names.insert(edge.needs);
    const auto isUnneeded = [&](const std::string& name) {
        return std::ranges::find(edges, name, &Dependency::needs) == edges.end();
    };
    // Built from the end: the last value is one that nothing else waits for.
    std::vector<std::string> order;
    for (auto last = std::ranges::find_if(names, isUnneeded); last != names.end();
         last = std::ranges::find_if(names, isUnneeded)) {
        // Dropping the edges of the placed value frees what it needed: if a needs b, a is placed
        // first and b then goes in front of it.
        std::erase_if(edges, [&](const Dependency& edge) { return edge.value == *last; });
        order.insert(order.begin(), names.extract(last).value());
    }
    return order;
}

} // namespace zelto
