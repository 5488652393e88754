// Ownership of plug-in records. <zelto/plugins.h> has the keys with which a profile lists them.
#pragma once

#include <zelto/plugins.h>

#include <memory>
#include <vector>

namespace zelto {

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
