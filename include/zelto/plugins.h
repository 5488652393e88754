// Plug-ins: DirectX Media Objects in modules of their own, which a profile puts into a stream's
// chain. docs/plugins.md tells how to write one. No object here has a thread lock.
#pragma once

#include <zelto/interface_id.h>

#include <initializer_list>

enum ZDPluginType : LONG { ZDPluginVideo = 1, ZDPluginAudio = 2 };

// The keys with which a profile lists a stream's plug-ins, in the list's object, such as
// "video.plugingraph.0": the count, and for each entry its name, its class and its module's path,
// which go on with the entry's number, as "plugingraph.name.0".
inline constexpr char kPluginCountKey[] = "plugingraph.count";
inline constexpr char kPluginNameKey[] = "plugingraph.name";
inline constexpr char kPluginClassKey[] = "plugingraph.clsid";
inline constexpr char kPluginPathKey[] = "plugingraph.path";
inline constexpr const char* kPluginEntryKeys[] = {kPluginNameKey, kPluginClassKey, kPluginPathKey};

// A record that names more property pages than this is refused.
inline constexpr ULONG kMaxPluginPages = 256;

// Its receiver owns it. Any of the strings may be null.
struct PluginInfo {
    BSTR name; // in a profile's list, also the object that holds the plug-in's settings
    BSTR human_readable_name;
    BSTR description;
    BSTR author;
    BSTR url;
    BSTR path; // of the module; the loader fills it in
    LONG type; // a ZDPluginType
    LONG version;
    CLSID clsid;
    ULONG page_count;
    CLSID* pages; // of the property pages, from CoTaskMemAlloc
};
static_assert(sizeof(void*) != 4 || sizeof(PluginInfo) == 56);

inline void ClearPluginInfo(PluginInfo* info)
{
    for (BSTR text : {info->name, info->human_readable_name, info->description, info->author,
                      info->url, info->path})
        SysFreeString(text);
    CoTaskMemFree(info->pages);
    *info = {};
}

inline void FreePluginInfo(PluginInfo* info)
{
    if (info)
        ClearPluginInfo(info);
    CoTaskMemFree(info);
}

// Whether an installed plug-in is the one that an entry of a stream's list names, by the rule with
// which a graph is built: the one of the entry's class or, for an entry that names no class (or the
// class of zeros), one of the list's type in the module at the entry's path, which `isAtPath` tells
// once the rest fits. Of the installed plug-ins, in their order, the first that is gets used.
template <class IsAtPath>
bool IsNamedPlugin(const PluginInfo& installed, ZDPluginType listType, REFCLSID clsid,
                   IsAtPath isAtPath)
{
    if (clsid != CLSID{})
        return installed.clsid == clsid;
    return installed.type == listType && isAtPath();
}

// A module exports this as ZDGetPluginsInfo. It gives all its records in one block from
// CoTaskMemAlloc, and is unloaded as soon as it has.
using ZDGetPluginsInfoFunction = HRESULT STDAPICALLTYPE(PluginInfo** records, ULONG* count);

// The DMO wrapper hands a parameter set on only to an object that answers for this interface.
ZELTO_INTERFACE_ID(IZDPlugin, CC8A5107, 4F95, 4C99, ABB3, 9F2CF9622B39);
struct IZDPlugin : IUnknown {};

// CLSID_ZDPlugInLoader lists the installed plug-ins, as they were at its first call.
//
// CLSID_ZDPlugInProxy lists and edits those of one stream, leaving out any that is not installed.
// Give it the profile (IZDProfileExchange), and the profile's parameter set with the list's object,
// such as "video.plugingraph.0" (IZDObjectParamSet).
ZELTO_INTERFACE_ID(IZDEnumPlugins, 0E99C318, BE47, 4CE4, 9D1B, 89217577D555);
struct IZDEnumPlugins : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CountInstalled(ULONG* count) = 0;
    // Give the record to FreePluginInfo.
    virtual HRESULT STDMETHODCALLTYPE GetInstalled(ULONG index, PluginInfo** info) = 0;
    // Inserts before `index`; the count as index appends. The record stays the caller's. Unless
    // its name differs from the installed one, a name is made up. A refusal shows a message box.
    virtual HRESULT STDMETHODCALLTYPE InsertPlugin(ULONG index, PluginInfo* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePlugin(ULONG index) = 0;
};
