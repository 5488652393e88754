/*
 * Keeps a profile's parameters in a map sorted by object and key, together with a separate table
 * of named COM objects. GetParam and SetParam are the way in for single values; Merge and the list
 * methods build on them, while Clone and the enumerator read the map directly. Two locks decide in
 * MayWrite whether a SetParam goes through. Enumeration has one cursor for each set, which Reset
 * must place before Next gives anything. Public methods that may throw do their work inside
 * Guarded, so that exceptions do not cross the COM boundary.
 */
#include "core/param_set.h"

#include "baseclasses/task_memory.h"
#include "core/params.h"
#include "core/trace.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace zelto {
namespace {

// What an encoding run has to write into a locked profile. Any key that contains one may be set.
constexpr const char* kAlwaysWritable[] = {"rate_control",   "audio.twopass.mode.possible",
                                           "chapter.text",   "chapter.time",
                                           "chapters.count", "sync"};

// Joined to a list's name with a further full stop; stored profiles have it that way.
constexpr char kListCountSuffix[] = ".count";

// Case-sensitive, and false for a null text, so a null object name matches no filter.
bool Contains(const char* text, const char* part)
{
    return text && std::strstr(text, part);
}

// Throws when memory runs out, so callers must be inside Guarded. The block includes the
// terminator: "abc" takes 4 bytes. CoTaskMemAlloc matches the CoTaskMemFree in FreeItem.
TaskMemory<char> AnsiCopy(std::wstring_view text)
{
    const std::string ansi = ToAnsi(text);
    TaskMemory<char> copy;
    *copy.Put() = static_cast<char*>(CoTaskMemAlloc(ansi.size() + 1));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy.Get(), ansi.c_str(), ansi.size() + 1);
    return copy;
}

// One of a set's two locks. They share their methods, so they cannot both be bases of the set.
class WriteLock final : public IZDConstraintsLock {
public:
    WriteLock(IUnknown& owner, bool locked) : m_owner(owner), m_locked(locked) {}

    // Identity and lifetime are the set's: a pointer to a lock keeps the whole set alive, and from
    // it a caller can query the set's other interfaces.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        return m_owner.QueryInterface(iid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner.AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner.Release(); }

    // The result tells the state before the call, not success. On a new set, Lock(TRUE) on
    // m_ownLock gives S_FALSE, as it was open, and Lock(FALSE) on m_constraintsLock gives S_OK.
    STDMETHODIMP Lock(BOOL lock) override { return std::exchange(m_locked, lock) ? S_OK : S_FALSE; }
    STDMETHODIMP IsLocked() override { return m_locked ? S_OK : S_FALSE; }

    bool IsOn() const { return m_locked; }

private:
    IUnknown& m_owner;
    bool m_locked;
};

class CParamSet final
    : public ComObject<Chain<IZDEnumParams, IZDParamSet>, IZDEnum, IZDObjectStore> {
public:
    using ComObject::ComObject;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    STDMETHODIMP GetParam(const char* key, VARIANT* result, const char* object) override;
    STDMETHODIMP SetParam(const char* key, const VARIANT* value, const char* object) override;
    STDMETHODIMP Clone(IZDParamSet** result, const char* object) override;
    STDMETHODIMP Merge(IZDParamSet* other, const char* objectFilter) override;

    STDMETHODIMP Next(IZDParamItem* item) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP FreeItem(IZDParamItem* item) override;

    STDMETHODIMP GetCount(const char* list, const char* object, ULONG* count) override;
    STDMETHODIMP GetItem(const char* list, const char* object, ULONG index,
                         VARIANT* value) override;
    STDMETHODIMP Append(const char* list, const char* object, VARIANT value) override;

    STDMETHODIMP PutObject(LPCWSTR name, IUnknown* object) override;
    STDMETHODIMP RemoveObject(LPCWSTR name) override;
    STDMETHODIMP GetObject(LPCWSTR name, IUnknown** object) override;

private:
    struct Address {
        std::wstring object;
        std::wstring key;
        // Compares the object first, then the key, so the enumerator gives the parameters of one
        // object together.
        auto operator<=>(const Address&) const = default;
    };
    // Nothing is ever removed, so the cursor stays valid.
    using Values = std::map<Address, Variant>;

    Variant& Entry(const char* key, const char* object);
    bool MayWrite(const char* key, const char* object) const;
    ULONG ListCount(const char* list, const char* object);

    Values m_values;
    // Must be declared after m_values, from which it is initialised. At the end position, Next
    // gives S_FALSE.
    Values::const_iterator m_cursor = m_values.end();
    std::map<std::wstring, ComPtr<IUnknown>> m_namedObjects;
    WriteLock m_ownLock{*GetOwner(), false};
    WriteLock m_constraintsLock{*GetOwner(), true};
};

HRESULT CParamSet::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // Both locks have the same interface type, so only the IID tells which one is meant; the base
    // class cannot choose between them.
    if (iid == IID_IZDLockObject)
        return GetInterface(&m_ownLock, object);
    if (iid == IID_IZDConstraintsLock)
        return GetInterface(&m_constraintsLock, object);
    return ComObject::NonDelegatingQueryInterface(iid, object);
}

// Finds or creates: a missing key gets an empty entry, so even a read can add to the map. A null
// object name means the same as "", but the key must not be null.
Variant& CParamSet::Entry(const char* key, const char* object)
{
    return m_values[{FromAnsi(object ? object : ""), FromAnsi(key)}];
}

bool CParamSet::MayWrite(const char* key, const char* object) const
{
    // Tested first, so the always writable keys do not get past it: with this lock on, "sync" in
    // the object "constraints" is refused. In another object, "video.sync.mode" may be written
    // even with m_ownLock on, because it contains "sync".
    if (m_constraintsLock.IsOn() && Contains(object, "constraints"))
        return false;
    return !m_ownLock.IsOn() || std::ranges::any_of(kAlwaysWritable, [&](const char* part) {
        return Contains(key, part);
    });
}

STDMETHODIMP CParamSet::GetParam(const char* key, VARIANT* result, const char* object)
{
    if (!key)
        return kParamSetLog.Fail(E_POINTER, "CParamSet::GetParam: FAILED - key pointer is NULL");
    if (!result)
        return kParamSetLog.Fail(E_POINTER, "CParamSet::GetParam: FAILED - result pointer is NULL");
    return Guarded([&] {
        const Variant& value = Entry(key, object);
        // The caller gets a copy of its own to clear. For an empty entry `result` is left
        // untouched, so S_FALSE has to be checked before it is read.
        return value.vt == VT_EMPTY ? S_FALSE : SetOut(result, Variant(value).Detach());
    });
}

STDMETHODIMP CParamSet::SetParam(const char* key, const VARIANT* value, const char* object)
{
    if (!key || !value)
        return kParamSetLog.Fail(E_POINTER, "CParamSet::SetParam: FAILED - result pointer is NULL");
    // A refusal is a success code, so a caller that tests only FAILED does not notice it.
    if (!MayWrite(key, object))
        return S_FALSE;
    return Guarded([&] {
        // Copied before the entry is looked up, so a copy that throws neither adds an entry nor
        // harms the old value.
        Variant copy(*value);
        Entry(key, object) = std::move(copy);
        return S_OK;
    });
}

STDMETHODIMP CParamSet::Clone(IZDParamSet** result, const char* object)
{
    const HRESULT hr = !result ? E_POINTER : Guarded([&] {
        const auto clone = MakeObject<CParamSet>();
        const std::wstring wanted = FromAnsi(object ? object : "");
        for (const auto& entry : m_values) {
            // A null `object` takes everything, while "" takes only the parameters without an
            // object name. The name must match in full, unlike the filter of Merge, where a part
            // is enough. Entries arrive sorted, so the end is the right hint for each insertion.
            if (!object || entry.first.object == wanted)
                clone->m_values.insert(clone->m_values.end(), entry);
        }
        // Only parameters are copied. The clone has no named objects, and its locks are in their
        // initial state.
        return clone.CopyTo(result);
    });
    if (FAILED(hr))
        kParamSetLog.Error("CParamSet::Clone: FAILED - result pointer is NULL");
    return hr;
}

STDMETHODIMP CParamSet::Merge(IZDParamSet* other, const char* objectFilter)
{
    return Guarded([&] {
        return ForEachParam(other, [&](const IZDParamItem& item) {
            // An empty value is mostly the trace of a read, and must not wipe out a real one.
            if (item.value.vt == VT_EMPTY || (objectFilter && !Contains(item.object, objectFilter)))
                return S_OK;
            // Goes through MayWrite like any other write, so the locks of this set hold for a
            // merge too.
            return SetParam(item.key, &item.value, item.object);
        });
    });
}

STDMETHODIMP CParamSet::Next(IZDParamItem* item)
{
    if (!item)
        return E_POINTER;
    if (m_cursor == m_values.end())
        return S_FALSE;
    return Guarded([&] {
        // All three copies exist before the item is filled and the cursor moves. If one throws,
        // the item is unchanged and the next call gives the same parameter again. What the item
        // held before is overwritten, not freed.
        TaskMemory<char> key = AnsiCopy(m_cursor->first.key);
        TaskMemory<char> object = AnsiCopy(m_cursor->first.object);
        Variant value = m_cursor->second;
        *item = {key.Detach(), object.Detach(), value.Detach()};
        ++m_cursor;
        return S_OK;
    });
}

STDMETHODIMP CParamSet::Reset()
{
    // Parameters added during an enumeration are met only if they sort behind the cursor.
    m_cursor = m_values.begin();
    if (!m_values.empty())
        return S_OK;
    kParamSetLog.Warning("CParamSet::Reset: allready reset");
    return S_FALSE;
}

STDMETHODIMP CParamSet::FreeItem(IZDParamItem* item)
{
    if (!item)
        return E_POINTER;
    // The pointers are nulled and VariantClear leaves an empty value, so a second call on the same
    // item frees nothing twice.
    CoTaskMemFree(std::exchange(item->key, nullptr));
    CoTaskMemFree(std::exchange(item->object, nullptr));
    VariantClear(&item->value);
    return S_OK;
}

ULONG CParamSet::ListCount(const char* list, const char* object)
{
    return GetParamUI4(this, MakeName(list, kListCountSuffix), object);
}

STDMETHODIMP CParamSet::GetCount(const char* list, const char* object, ULONG* count)
{
    if (!list || !count)
        return E_POINTER;
    return Guarded([&] { return SetOut(count, ListCount(list, object)); });
}

STDMETHODIMP CParamSet::GetItem(const char* list, const char* object, ULONG index, VARIANT* value)
{
    if (!list || !value)
        return E_POINTER;
    return Guarded([&] {
        // Indexes start at 0: with a count of 3, index 2 is the last one accepted.
        if (index >= ListCount(list, object))
            return E_INVALIDARG;
        return GetParam(MakeIndexedName(list, index).c_str(), value, object);
    });
}

STDMETHODIMP CParamSet::Append(const char* list, const char* object, VARIANT value)
{
    if (!list)
        return E_POINTER;
    return Guarded([&] {
        const ULONG count = ListCount(list, object);
        // The value goes in before the count, so a failure here leaves the list as it was. With a
        // count of 2, the new value gets index 2 and the count then becomes 3.
        RETURN_IF_FAILED(SetParamVariant(this, value, MakeIndexedName(list, count), object));
        RETURN_IF_FAILED(SetParamUI4(this, count + 1, MakeName(list, kListCountSuffix), object));
        return S_OK;
    });
}

STDMETHODIMP CParamSet::PutObject(LPCWSTR name, IUnknown* object)
{
    if (!name || !object)
        return E_POINTER;
    // A name in use keeps its object and the call fails; to replace it, call RemoveObject first.
    // The map holds a reference to the object.
    return Guarded([&] { return m_namedObjects.try_emplace(name, object).second ? S_OK : E_FAIL; });
}

STDMETHODIMP CParamSet::RemoveObject(LPCWSTR name)
{
    if (!name)
        return E_POINTER;
    // The extracted node is a temporary, so the set's reference is released before the call
    // returns. An unknown name gives an empty node, hence E_FAIL.
    return Guarded([&] { return m_namedObjects.extract(name) ? S_OK : E_FAIL; });
}

STDMETHODIMP CParamSet::GetObject(LPCWSTR name, IUnknown** object)
{
    if (!name || !object)
        return E_POINTER;
    return Guarded([&] {
        const auto found = m_namedObjects.find(name);
        return found != m_namedObjects.end() ? found->second.CopyTo(object) : E_FAIL;
    });
}

} // namespace

ComPtr<IZDParamSet> NewParamSet()
{
    return MakeObject<CParamSet>();
}

HRESULT CreateParamSet(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CParamSet>(outer, object);
}

} // namespace zelto
