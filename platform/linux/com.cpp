// Class objects, task memory and the text of GUIDs.

#include "platform/linux/object.h"

#include <dshow.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <sys/random.h>

using namespace zelto::runtime;

namespace {

// The text functions take the length, 38, from here; in CLSIDFromString an x stands for any hex
// digit, and the rest must match exactly.
constexpr std::wstring_view kGuidPattern = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";

struct ClassObject {
    CLSID clsid;
    Ref<IUnknown> object;
};

struct Runtime {
    // Recursive, because CoGetClassObject holds it while it calls into class objects and servers,
    // and these may call back into this runtime on the same thread.
    std::recursive_mutex lock;
    DWORD lastCookie = 0;
    std::map<DWORD, ClassObject> classObjects;
    std::map<std::wstring, HMODULE> servers;
};

// Never destroyed: at exit the modules behind its pointers may be gone.
Runtime& com = *new Runtime;
// Counts per thread, so each thread's first CoInitializeEx gives S_OK and nested ones S_FALSE.
thread_local int initializations = 0;

std::wstring RegisteredServer(REFCLSID clsid)
{
    WCHAR text[kGuidPattern.size() + 1];
    StringFromGUID2(clsid, text, std::size(text));
    const std::wstring name = std::wstring{L"CLSID\\"} + text + L"\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    WCHAR path[4096]{};
    // One character less than the buffer, which is zeroed, so the path ends in a terminator even
    // if the stored value lacks one.
    DWORD size = sizeof path - sizeof(WCHAR);
    RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return path;
}

HRESULT GetFromServer(const std::wstring& path, REFCLSID clsid, REFIID iid, void** object)
{
    // The caller holds com.lock. A module is kept once loaded, and a failed load is not recorded,
    // so the next request tries again.
    if (!com.servers.contains(path)) {
        const HMODULE module = LoadLibraryW(path.c_str());
        if (!module)
            return HRESULT_FROM_WIN32(GetLastError());
        com.servers[path] = module;
    }
    const auto get = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
        GetProcAddress(com.servers[path], "DllGetClassObject"));
    return get ? get(clsid, iid, object) : HRESULT_FROM_WIN32(GetLastError());
}

} // namespace

HRESULT CoInitializeEx(void*, DWORD)
{
    return ++initializations == 1 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    --initializations;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD, DWORD, DWORD* cookie)
{
    if (!object || !cookie)
        return E_INVALIDARG;
    const std::scoped_lock lock{com.lock};
    *cookie = ++com.lastCookie;
    com.classObjects[*cookie] = {clsid, Share(object)};
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    const std::scoped_lock lock{com.lock};
    return com.classObjects.erase(cookie) ? S_OK : E_INVALIDARG;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    const std::scoped_lock lock{com.lock};
    // Objects registered in this process come before the registry, the lowest cookie first. A
    // matching one decides the result even if it lacks the interface; no server is then tried.
    for (const auto& [cookie, entry] : com.classObjects) {
        if (entry.clsid == clsid)
            return entry.object->QueryInterface(iid, object);
    }
    const std::wstring server = RegisteredServer(clsid);
    return server.empty() ? REGDB_E_CLASSNOTREG : GetFromServer(server, clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The filter graph is built in and needs neither a registered class nor a server.
    if (clsid == CLSID_FilterGraph)
        return outer ? CLASS_E_NOAGGREGATION : CreateFilterGraph(iid, object);
    IClassFactory* factory = nullptr;
    const HRESULT found = CoGetClassObject(clsid, context, nullptr, IID_PPV_ARGS(&factory));
    // The temporary Ref lives until this full expression ends, so it holds the factory until
    // CreateInstance has returned.
    return FAILED(found) ? found : Ref<IClassFactory>
    {
        factory
        } -> CreateInstance(outer, iid, object);
}

void* CoTaskMemAlloc(SIZE_T size)
{
    return std::malloc(size);
}

void CoTaskMemFree(void* memory)
{
    std::free(memory);
}

HRESULT CoCreateGuid(GUID* guid)
{
    // A failure gives -1, which as an unsigned value also differs from 16.
    if (getrandom(guid, sizeof *guid, 0) != sizeof *guid)
        return E_FAIL;
    // Version 4, variant 1 (RFC 4122).
    guid->Data3 = (guid->Data3 & 0x0FFF) | 0x4000;
    // The third group of the text thus starts with 4, and the fourth with 8, 9, A or B.
    guid->Data4[0] = (guid->Data4[0] & 0x3F) | 0x80;
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = {};
    if (!text)
        return S_OK;
    const auto fits = [](wchar_t given, wchar_t wanted) {
        return wanted == L'x' ? std::iswxdigit(given) != 0 : given == wanted;
    };
    // This must precede the scan, which by itself would let through short fields, signs and
    // blanks. On a mismatch *clsid stays all zero.
    if (!std::ranges::equal(std::wstring_view{text}, kGuidPattern, fits))
        return CO_E_CLASSSTRING;
    BYTE* tail = clsid->Data4;
    std::swscanf(text, L"{%8x-%4hx-%4hx-%2hhx%2hhx-%2hhx%2hhx%2hhx%2hhx%2hhx%2hhx}", &clsid->Data1,
                 &clsid->Data2, &clsid->Data3, tail, tail + 1, tail + 2, tail + 3, tail + 4,
                 tail + 5, tail + 6, tail + 7);
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity)
{
    // The pattern leaves out the terminator, so a capacity of 38 is too small; with 39 or more the
    // result is 39, which counts the terminator.
    if (capacity <= std::ssize(kGuidPattern))
        return 0;
    const BYTE* tail = guid.Data4;
    return 1 + std::swprintf(text, capacity, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                             guid.Data1, guid.Data2, guid.Data3, tail[0], tail[1], tail[2], tail[3],
                             tail[4], tail[5], tail[6], tail[7]);
}
