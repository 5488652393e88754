// The parameter set (CLSID_ZDParamSet): named objects, each of which maps keys to values. Profiles
// and the settings of filters are parameter sets.
//
// Names are ANSI text and case-sensitive; a null or empty object name means the default object.
// A set has no thread lock, and reading changes it too, so calls on one set must not overlap.
#pragma once

#include <zelto/interface_id.h>

ZELTO_INTERFACE_ID(IZDParamSet, 8868837C, 7400, 4929, A4BA, 7A05BAA66288);
struct IZDParamSet : IUnknown {
    // Overwrites *result, without clearing it, with a copy of the value. S_FALSE, with *result
    // untouched, when the key is empty or missing; a missing key is entered as VT_EMPTY.
    virtual HRESULT STDMETHODCALLTYPE GetParam(const char* key, VARIANT* result,
                                               const char* object) = 0;
    // Stores a copy; VT_EMPTY clears the key. S_FALSE when a write lock refuses it.
    virtual HRESULT STDMETHODCALLTYPE SetParam(const char* key, const VARIANT* value,
                                               const char* object) = 0;
    // Copies one object, or all when `object` is null, into a new set with a new set's locks.
    virtual HRESULT STDMETHODCALLTYPE Clone(IZDParamSet** result, const char* object) = 0;
    // Sets every value of `other` that is not empty and whose object's name contains
    // `objectFilter` (null: all). Writes that a lock refuses are skipped. Moves other's cursor.
    virtual HRESULT STDMETHODCALLTYPE Merge(IZDParamSet* other, const char* objectFilter) = 0;
};

struct IZDParamItem {
    char* key;
    char* object; // "" for the default object
    VARIANT value;
};
static_assert(sizeof(void*) != 4 || sizeof(IZDParamItem) == 24);

// Walks all values, ordered by object and then by key. A set has one cursor for all its users.
ZELTO_INTERFACE_ID(IZDEnumParams, 801EEF3E, 8302, 4DB0, 9747, FB5D66BF5488);
struct IZDEnumParams : IZDParamSet {
    // S_FALSE at the end. Give each item to FreeItem.
    virtual HRESULT STDMETHODCALLTYPE Next(IZDParamItem* item) = 0;
    // Must come before the first Next. S_FALSE when the set is empty.
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeItem(IZDParamItem* item) = 0;
};

// A filter on writes, not a thread lock. A set's own lock starts off; while it is on, only the keys
// that an encoding run has to write can be set (rate control, two-pass data, chapters, sync).
ZELTO_INTERFACE_ID(IZDLockObject, 1A545F14, FD72, 491A, B31C, 5F27A6AD5044);
struct IZDLockObject : IUnknown {
    // S_OK when the lock was on before, S_FALSE when it was off.
    virtual HRESULT STDMETHODCALLTYPE Lock(BOOL lock) = 0;
    // S_OK when on, S_FALSE when off.
    virtual HRESULT STDMETHODCALLTYPE IsLocked() = 0;
};

// A set's second lock. It starts on, and protects the objects with "constraints" in their name.
ZELTO_INTERFACE_ID(IZDConstraintsLock, F225011A, A382, 4574, 9392, 578EB4329AFF);
struct IZDConstraintsLock : IZDLockObject {};

// Lists within an object: list L has the keys "L..count" (two full stops) and "L.0", "L.1", ...
ZELTO_INTERFACE_ID(IZDEnum, CCFFB746, 5987, 44E6, A122, 234CFE830D0E);
struct IZDEnum : IUnknown {
    // 0 for a list that does not exist.
    virtual HRESULT STDMETHODCALLTYPE GetCount(const char* list, const char* object,
                                               ULONG* count) = 0;
    // As GetParam. E_INVALIDARG past the end.
    virtual HRESULT STDMETHODCALLTYPE GetItem(const char* list, const char* object, ULONG index,
                                              VARIANT* value) = 0;
    // Stores a copy. S_OK also when a write lock refuses it.
    virtual HRESULT STDMETHODCALLTYPE Append(const char* list, const char* object,
                                             VARIANT value) = 0;
};

// Live objects that travel with a set, such as a watermark's stream. Never cloned or saved.
ZELTO_INTERFACE_ID(IZDObjectStore, F5CBB84B, FF3A, 49C5, A8C1, 850C21A9B2B0);
struct IZDObjectStore : IUnknown {
    // E_FAIL when the name is taken.
    virtual HRESULT STDMETHODCALLTYPE PutObject(LPCWSTR name, IUnknown* object) = 0;
    // These two give E_FAIL for an unknown name.
    virtual HRESULT STDMETHODCALLTYPE RemoveObject(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetObject(LPCWSTR name, IUnknown** object) = 0;
};

// Offered by whatever takes its settings from a parameter set. The set is shared, not copied.
ZELTO_INTERFACE_ID(IZDObjectParamSet, 0F2B56E7, 0493, 444B, 8D78, EA3B48481688);
struct IZDObjectParamSet : IUnknown {
    // `object` names the group of settings to read; null means the receiver's usual one.
    virtual HRESULT STDMETHODCALLTYPE SetParamSet(IZDParamSet* set, const char* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParamSet(IZDParamSet** set, const char* object) = 0;
};

// An adapter that aggregates another product's filter and adds IZDObjectParamSet to it.
ZELTO_INTERFACE_ID(IZDParamSetProxy, EB56066C, 47FF, 4B44, 903C, 4166D160849D);
struct IZDParamSetProxy : IUnknown {
    // Takes the filter's inner unknown; null drops the filter.
    virtual HRESULT STDMETHODCALLTYPE SetFilter(IUnknown* filter) = 0;
    // S_FALSE, with *filter untouched, when there is none.
    virtual HRESULT STDMETHODCALLTYPE GetFilter(IUnknown** filter) = 0;
};
