// Typed access to the keys of a parameter set.
//
//     const int quality = GetParamInt(set, "avc.quality", group, 4);
//     SetParamUI4(set, bitrate, "video.bitrate", MakeIndexedName("avcenc", stream));
//
// A getter takes (set, key, object, default) and never fails: it gives the default when the set is
// null, the key is missing or the value does not convert. A setter takes (set, value, key, object)
// and gives SetParam's result. Only a lack of memory throws.
#pragma once

#include "baseclasses/com_ptr.h"
#include "baseclasses/variant.h"
#include "core/text_format.h"

#include <zelto/param_set.h>

#include <functional>

namespace zelto {

/// A key or an object's name as a parameter: a literal, a std::string, or null (default object).
class ParamName {
public:
    constexpr ParamName(const char* name = nullptr) : m_name(name) {}
    ParamName(const std::string& name) : m_name(name.c_str()) {}
    constexpr operator const char*() const { return m_name; }

private:
    const char* m_name;
};

/// "prefix.suffix" and "name.index"; empty when a part is null.
std::string MakeName(ParamName prefix, ParamName suffix);
std::string MakeIndexedName(ParamName name, int index);
/// "key.part.index", or "key.index" when `part` is null.
std::string MakeIndexedName(ParamName key, ParamName part, int index);

ULONG GetParamUI4(IZDParamSet* set, ParamName key, ParamName object = {}, ULONG fallback = 0);
int GetParamInt(IZDParamSet* set, ParamName key, ParamName object = {}, int fallback = 0);
double GetParamDouble(IZDParamSet* set, ParamName key, ParamName object = {}, double fallback = 0);
std::wstring GetParamString(IZDParamSet* set, ParamName key, ParamName object = {},
                            std::wstring_view fallback = {});
/// A text that goes into other names: a codec, or the name of a group.
std::string GetParamAnsi(IZDParamSet* set, ParamName key, ParamName object = {},
                         std::string_view fallback = {});
/// GUID_NULL unless the key holds a GUID's text.
GUID GetParamGuid(IZDParamSet* set, ParamName key, ParamName object = {});
Variant GetParamVariant(IZDParamSet* set, ParamName key, ParamName object = {},
                        Variant fallback = {});

GUID GuidFromVariant(const VARIANT& value);

HRESULT SetParamUI4(IZDParamSet* set, ULONG value, ParamName key, ParamName object = {});
HRESULT SetParamInt(IZDParamSet* set, int value, ParamName key, ParamName object = {});
/// Stores VT_R4.
HRESULT SetParamFloat(IZDParamSet* set, float value, ParamName key, ParamName object = {});
HRESULT SetParamString(IZDParamSet* set, std::wstring_view value, ParamName key,
                       ParamName object = {});
HRESULT SetParamString(IZDParamSet* set, std::string_view value, ParamName key,
                       ParamName object = {});
/// Stores the GUID's text.
HRESULT SetParamGuid(IZDParamSet* set, REFGUID value, ParamName key, ParamName object = {});
HRESULT SetParamVariant(IZDParamSet* set, const VARIANT& value, ParamName key,
                        ParamName object = {});

/// The object of a set that holds one filter's settings.
struct SettingsGroup {
    int Int(const char* key, int fallback = 0) const
    {
        return GetParamInt(set, key, name, fallback);
    }
    ULONG Unsigned(const char* key, ULONG fallback = 0) const
    {
        return GetParamUI4(set, key, name, fallback);
    }
    /// This group, or `usual` if the caller named none.
    SettingsGroup Or(const char* usual) const { return {set, name ? name : usual}; }

    IZDParamSet* set;
    const char* name; // may be null
};

/// The set that a profile or a filter holds, or null. As the getters accept null, any object's key
/// reads as `GetParamInt(ParamSetOf(profile), key)`.
ComPtr<IZDParamSet> ParamSetOf(IUnknown* holder);

/// Throws HError when the object is null or lacks the interface.
ComPtr<IZDObjectParamSet> QueryObjectParamSet(IUnknown* holder);

/// Calls `visit` with each value of the set, empty ones included, until it returns a failure.
/// Moves the set's cursor.
HRESULT ForEachParam(IZDParamSet* set, const std::function<HRESULT(const IZDParamItem&)>& visit);

/// Opens a write lock, and puts it back as it was when the scope ends:
/// `const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));`. A null lock is ignored.
class [[nodiscard]] ScopedUnlock {
public:
    explicit ScopedUnlock(IZDLockObject* lock)
        : m_lock(lock), m_wasLocked(lock && lock->Lock(FALSE) == S_OK)
    {
    }
    ScopedUnlock(const ScopedUnlock&) = delete;
    ScopedUnlock& operator=(const ScopedUnlock&) = delete;
    ~ScopedUnlock()
    {
        if (m_lock)
            m_lock->Lock(m_wasLocked);
    }

private:
    ComPtr<IZDLockObject> m_lock;
    bool m_wasLocked;
};

} // namespace zelto
