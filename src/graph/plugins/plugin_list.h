// Ownership of plug-in records, and the keys with which a profile lists a stream's plug-ins.
#pragma once

#include <zelto/plugins.h>

#include <memory>
#include <vector>

namespace zelto {

inline constexpr char kPluginCountKey[] = "plugingraph.count";
/// These go on with an entry's number.
inline constexpr char kPluginNameKey[] = "plugingraph.name";
inline constexpr char kPluginClassKey[] = "plugingraph.clsid";
inline constexpr char kPluginPathKey[] = "plugingraph.path";

struct PluginInfoDeleter {
    void operator()(PluginInfo* info) const { FreePluginInfo(info); }
};
using PluginRecord = std::unique_ptr<PluginInfo, PluginInfoDeleter>;
using PluginList = std::vector<PluginRecord>;

/// A record of zeros, with room for its pages. These two throw when memory runs out.
PluginRecord NewPluginInfo(ULONG pageCount);
/// The source's pages must be sound.
PluginRecord ClonePluginInfo(const PluginInfo& source);

/// Null when the list has no plug-in of that class.
const PluginInfo* FindPluginInfo(const PluginList& list, REFCLSID clsid);

} // namespace zelto
