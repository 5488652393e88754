#include "graph/plugins/plugin_list.h"

#include "baseclasses/bstr.h"

#include <algorithm>

namespace zelto {
namespace {

template <class T>
T* AllocateZeroed(size_t count)
{
    const auto items = static_cast<T*>(CoTaskMemAlloc(count * sizeof(T)));
    if (!items)
        throw std::bad_alloc();
    std::uninitialized_value_construct_n(items, count);
    return items;
}

} // namespace

PluginRecord NewPluginInfo(ULONG pageCount)
{
    PluginRecord info(AllocateZeroed<PluginInfo>(1));
    if (pageCount > 0)
        info->pages = AllocateZeroed<CLSID>(pageCount);
    info->page_count = pageCount;
    return info;
}

PluginRecord ClonePluginInfo(const PluginInfo& source)
{
    PluginRecord copy = NewPluginInfo(source.page_count);
    for (const auto text :
         {&PluginInfo::name, &PluginInfo::human_readable_name, &PluginInfo::description,
          &PluginInfo::author, &PluginInfo::url, &PluginInfo::path}) {
        if (source.*text)
            (*copy).*text = Bstr(source.*text).Detach();
    }
    copy->type = source.type;
    copy->version = source.version;
    copy->clsid = source.clsid;
    std::copy_n(source.pages, source.page_count, copy->pages);
    return copy;
}

const PluginInfo* FindPluginInfo(const PluginList& list, REFCLSID clsid)
{
    const auto found =
        std::ranges::find_if(list, [&](const PluginRecord& info) { return info->clsid == clsid; });
    return found == list.end() ? nullptr : found->get();
}

} // namespace zelto
