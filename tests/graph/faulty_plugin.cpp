// A module with four records, of which only the last two, "sound" and "picture", describe their
// pages truthfully.

#include "platform/module.h"

#include <zelto/plugins.h>

namespace {

CLSID* TwoPages()
{
    const auto pages = static_cast<CLSID*>(CoTaskMemAlloc(2 * sizeof(CLSID)));
    pages[0] = {10};
    pages[1] = {11};
    return pages;
}

} // namespace

// The first record claims two pages but has no array. The second claims 0x1000'0001, which at 16
// bytes each is 0x1'0000'0010 and comes down to 16 in 32 bits, though its array holds two. A
// reader has to drop both without losing the two records after them.
ZELTO_EXPORT HRESULT STDAPICALLTYPE ZDGetPluginsInfo(PluginInfo** records, ULONG* count)
{
    *count = 4;
    *records = static_cast<PluginInfo*>(CoTaskMemAlloc(*count * sizeof(PluginInfo)));
    (*records)[0] = {.clsid = {1}, .page_count = 2};
    (*records)[1] = {.clsid = {2}, .page_count = 0x1000'0001, .pages = TwoPages()};
    (*records)[2] = {.name = SysAllocString(L"sound"),
                     .path = SysAllocString(L"elsewhere"),
                     .type = ZDPluginAudio,
                     .clsid = {3},
                     .page_count = 2,
                     .pages = TwoPages()};
    (*records)[3] = {.name = SysAllocString(L"picture"), .type = ZDPluginVideo, .clsid = {4}};
    return S_OK;
}
