/*
 * Implements a profile as a thin layer over one param set: getters read keys from it, setters
 * write them, and locking and list calls are forwarded to the set's own interfaces. Video, audio,
 * calculator, capabilities and filter support are member objects whose interfaces the profile
 * offers through its own query method. The set can be absent or be replaced by SetParamSet, so it
 * is looked up on each call. NewProfile wraps an existing set, while CreateBuiltInProfile first
 * fills a new one from the catalogue.
 */
#include "profilemodel/profile.h"

#include "core/param_set.h"
#include "core/trace.h"
#include "core/two_pass_file.h"
#include "profilemodel/compatible_filters.h"
#include "profilemodel/profile_calculator.h"
#include "profilemodel/profile_capabilities.h"
#include "profiles/catalogue/catalogue.h"

namespace zelto {
namespace {

constexpr char kGuidKey[] = "clsid";
constexpr char kRateControlKey[] = "rate_control";
constexpr char kGroupKey[] = "group";
constexpr char kTypeKey[] = "type";
constexpr char kNameKey[] = "name";
constexpr char kDescriptionKey[] = "desc";
constexpr char kLinkKey[] = "link";

HRESULT Fail(HRESULT hr, const char* method, const std::string_view reason)
{
    return kProfileLog.Fail(hr, "CProfile::%s: FAILED - %s", method, reason);
}

HRESULT NullArgument(const char* method, const char* argument)
{
    return kProfileLog.Fail(E_POINTER, "CProfile::%s: FAILED - %s is NULL", method, argument);
}

HRESULT NoSet(const char* method)
{
    return Fail(E_NOINTERFACE, method, "m_pParamSet is not set");
}

// S_FALSE is a success code: the absence is logged, yet a caller's FAILED test does not catch it.
HRESULT Missing(const char* method, const char* what)
{
    return kProfileLog.Fail(S_FALSE, "CProfile::%s: FAILED - could not get %s from param set",
                            method, what);
}

// False if the file stays.
bool RemoveTwoPassFile(const ProfileStream& stream, const char* role)
{
    const std::string codec = stream.Codec();
    const std::string group = stream.NamedGroup(role);
    const std::wstring name = GetParamString(stream.Set(), kTwoPassFileKey, group);
    // The parameter may hold a placeholder or the codec's name instead of a path; then there is no
    // file to remove.
    if (IsTwoPassPlaceholder(name) || name == FromAnsi(codec))
        return true;
    const std::filesystem::path path = ToPath(name);
    std::error_code error;
    // A directory, or a name without a file, is left alone and counts as done.
    if (!std::filesystem::is_regular_file(path, error))
        return true;
    if (!std::filesystem::remove(path, error))
        return false;
    ForgetMadeTwoPassFile(name);
    // Only after the removal does the parameter go back to the codec's name, which the first test
    // recognises, so a second call finds nothing to do.
    return SUCCEEDED(SetParamString(stream.Set(), codec, kTwoPassFileKey, group));
}

// The set is shared, not copied: whoever holds the same IZDParamSet sees the writes made here.
class CProfile final : public ComObject<IZDProfile, IZDObjectParamSet, IProfilePageMask,
                                        IZDConstraints, IZDLockObject, IZDEnum> {
public:
    explicit CProfile(IZDParamSet* set) : m_set(set) {}

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    STDMETHODIMP GetGUID(GUID* guid) override;
    STDMETHODIMP GetRateCtrl(int* value) override;
    STDMETHODIMP GetGroup(int* value) override { return GetNumber("GetGroup", kGroupKey, value); }
    STDMETHODIMP GetType(int* value) override { return GetNumber("GetType", kTypeKey, value); }
    STDMETHODIMP GetName(BSTR* name) override { return GetText("GetName", kNameKey, name); }
    STDMETHODIMP GetDesc(BSTR* desc) override { return GetText("GetDesc", kDescriptionKey, desc); }
    STDMETHODIMP GetLink(BSTR* link) override { return GetText("GetLink", kLinkKey, link); }
    STDMETHODIMP SetGUID(const GUID* guid) override;
    STDMETHODIMP SetRateCtrl(int value) override
    {
        return IgnoreRefusal(Store(kRateControlKey, value));
    }
    STDMETHODIMP SetGroup(int value) override { return Store(kGroupKey, value); }
    STDMETHODIMP SetType(int value) override { return Store(kTypeKey, value); }
    // Null becomes empty text here and in the setters for description and link.
    STDMETHODIMP SetName(LPCWSTR name) override { return Store(kNameKey, name ? name : L""); }
    STDMETHODIMP SetDesc(LPCWSTR desc) override
    {
        return Store(kDescriptionKey, desc ? desc : L"");
    }
    STDMETHODIMP SetLink(LPCWSTR link) override { return Store(kLinkKey, link ? link : L""); }
    STDMETHODIMP Clone(IZDProfile** profile) override;
    STDMETHODIMP Merge(IZDProfile* source) override;
    STDMETHODIMP RemoveTwoPassFiles() override;

    STDMETHODIMP SetParamSet(IZDParamSet* set, const char*) override;
    STDMETHODIMP GetParamSet(IZDParamSet** set, const char*) override;

    STDMETHODIMP SetPageMask(DWORD mask, WORD first, WORD second) override;
    STDMETHODIMP GetPageMask(DWORD* mask, WORD* first, WORD* second) override;

    STDMETHODIMP GetConstraint(int kind, ULONG stream, const char* key, VARIANT* value) override;

    STDMETHODIMP Lock(BOOL lock) override
    {
        return Forward(E_NOINTERFACE, &IZDLockObject::Lock, lock);
    }
    STDMETHODIMP IsLocked() override { return Forward(E_NOINTERFACE, &IZDLockObject::IsLocked); }

    STDMETHODIMP GetCount(const char* list, const char* object, ULONG* count) override
    {
        return list && count ? Forward(E_FAIL, &IZDEnum::GetCount, list, object, count) : E_POINTER;
    }
    STDMETHODIMP GetItem(const char* list, const char* object, ULONG index, VARIANT* value) override
    {
        return list && value ? Forward(E_FAIL, &IZDEnum::GetItem, list, object, index, value)
                             : E_POINTER;
    }
    STDMETHODIMP Append(const char* list, const char* object, VARIANT value) override
    {
        return list ? Forward(E_FAIL, &IZDEnum::Append, list, object, value) : E_POINTER;
    }

private:
    // All bits are set until SetPageMask is called. The values are not part of the set, so saving
    // the set does not keep them.
    struct PageMask {
        DWORD mask = 0xFFFF'FFFF;
        WORD first = 0xFFFF;
        WORD second = 0xFFFF;
    };

    HRESULT Read(const char* key, VARTYPE type, Variant& value);
    HRESULT GetNumber(const char* method, const char* key, int* value);
    HRESULT GetText(const char* method, const char* key, BSTR* text);

    HRESULT Store(const char* key, const auto& value)
    {
        // The Variant is built inside Guarded, since copying text into it can fail.
        return m_set ? Guarded([&] { return SetParamVariant(m_set, Variant(value), key); })
                     : E_NOINTERFACE;
    }

    // Calls a method of one of the set's other interfaces.
    template <class Interface, class Method>
    HRESULT Forward(HRESULT withoutSet, Method Interface::*method, auto... arguments)
    {
        // Queried on each call, so a set replaced by SetParamSet is used at once. The ComPtr keeps
        // the interface alive during the call, and a set without that interface yields the failure
        // of Query.
        ComPtr<Interface> target;
        RETURN_IF_FAILED(m_set ? Query(m_set, target) : withoutSet);
        return (target.Get()->*method)(arguments...);
    }

    ComPtr<IZDParamSet> m_set;
    PageMask m_pages;
    CProfileVideo m_video{GetOwner()};
    CProfileAudio m_audio{GetOwner()};
    // Takes the two members above by reference, so it is declared after them: they are then built
    // before it and destroyed after it.
    CProfileCalculator m_calculator{GetOwner(), m_video, m_audio};
    CProfileCapabilities m_capabilities{GetOwner()};
    CCompatibleFilters m_compatibleFilters{GetOwner()};
};

HRESULT CProfile::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    // This comes first, as each extension would answer for IUnknown with its own.
    if (const HRESULT hr = ComObject::NonDelegatingQueryInterface(iid, object); hr != E_NOINTERFACE)
        return hr;
    CUnknown* const extensions[] = {&m_video, &m_audio, &m_calculator, &m_capabilities,
                                    &m_compatibleFilters};
    // The first extension that knows the interface answers, so the order decides if two of them
    // offer the same one.
    for (CUnknown* extension : extensions) {
        if (SUCCEEDED(extension->NonDelegatingQueryInterface(iid, object)))
            return S_OK;
    }
    return E_NOINTERFACE;
}

// S_FALSE for a missing value; a failure for one that does not convert.
HRESULT CProfile::Read(const char* key, VARTYPE type, Variant& value)
{
    // Anything but S_OK from GetParam counts as missing, its failures included.
    return m_set->GetParam(key, value.Put(), nullptr) == S_OK ? value.ChangeType(type) : S_FALSE;
}

STDMETHODIMP CProfile::GetGUID(GUID* guid)
{
    if (!guid)
        return NullArgument("GetGUID", "pGuid");
    *guid = {};
    if (!m_set)
        return NoSet("GetGUID");
    Variant text;
    const HRESULT hr = Read(kGuidKey, VT_BSTR, text);
    if (hr == S_FALSE)
        return Missing("GetGUID", "class id");
    // Text that is no valid class id gives the error of CLSIDFromString.
    return FAILED(hr) ? hr : CLSIDFromString(text.bstrVal, guid);
}

STDMETHODIMP CProfile::GetRateCtrl(int* value)
{
    if (!value)
        return NullArgument("GetRateCtrl", "ctrl");
    // Unlike GetNumber, this has no S_FALSE for a missing value.
    return Guarded([&] {
        *value = GetParamInt(m_set, kRateControlKey);
        return m_set ? S_OK : NoSet("GetRateCtrl");
    });
}

HRESULT CProfile::GetNumber(const char* method, const char* key, int* value)
{
    if (!value)
        return kProfileLog.Fail(E_POINTER, "CProfile::%s: FAILED - p%s is NULL", method, key);
    *value = 0;
    if (!m_set)
        return NoSet(method);
    Variant number;
    const HRESULT hr = Read(key, VT_INT, number);
    if (hr == S_FALSE)
        return Missing(method, key);
    return FAILED(hr) ? hr : SetOut(value, number.intVal);
}

HRESULT CProfile::GetText(const char* method, const char* key, BSTR* text)
{
    if (!text)
        return kProfileLog.Fail(E_POINTER, "CProfile::%s: FAILED - p%s is NULL", method, key);
    *text = nullptr;
    if (!m_set)
        return NoSet(method);
    Variant value;
    // Detach hands the string over, so the Variant does not free it and the caller has to.
    if (const HRESULT hr = Read(key, VT_BSTR, value); hr != S_FALSE)
        return FAILED(hr) ? hr : SetOut(text, value.Detach().bstrVal);
    // The fallback text is an allocated BSTR like a real one, so the caller frees it in both
    // cases; S_FALSE tells them apart.
    RETURN_IF_FAILED(CopyToBstr(L"Unknown", text));
    // Having no link is nothing to report.
    return std::string_view(key) == kLinkKey ? S_FALSE : Missing(method, key);
}

STDMETHODIMP CProfile::SetGUID(const GUID* guid)
{
    // GuidText runs before Store enters its own Guarded, hence the outer one. GetGUID parses this
    // text again.
    const HRESULT hr = Guarded([&] { return guid ? Store(kGuidKey, GuidText(*guid)) : E_POINTER; });
    return kProfileLog.Check(hr, "CProfile::SetGUID: FAILED - %s");
}

STDMETHODIMP CProfile::Clone(IZDProfile** profile)
{
    if (!profile)
        return NullArgument("Clone", "ppProfile");
    if (!m_set)
        return kProfileLog.Check(E_NOINTERFACE, "CProfile::Clone: FAILED - GetParamSet %s");
    return Guarded([&] {
        ComPtr<IZDParamSet> set;
        RETURN_IF_FAILED(kProfileLog.Check(m_set->Clone(set.Put(), nullptr),
                                           "CProfile::Clone: FAILED - Clone %s"));
        const auto clone = MakeObject<CProfile>(set);
        // Page mask and calculator source are not in the cloned set and have to be carried over by
        // hand.
        clone->m_pages = m_pages;
        RETURN_IF_FAILED(clone->m_calculator.SetSource(&m_calculator.Source()));
        GUID guid;
        // The cloned set still holds the original's id, so the copy gets a new one.
        RETURN_IF_FAILED(CoCreateGuid(&guid));
        // Has to stand before SetGUID, which writes to the set. It is destroyed before the local
        // clone pointer, so what it acts on still exists then.
        const ScopedUnlock unlock(clone);
        RETURN_IF_FAILED(clone->SetGUID(&guid));
        return clone.CopyTo(profile);
    });
}

STDMETHODIMP CProfile::Merge(IZDProfile* source)
{
    if (!source)
        return kProfileLog.Fail(E_POINTER, "CProfile::Merge: E_POINTER - pSourceProfile is NULL");
    if (!m_set)
        return kProfileLog.Check(E_NOINTERFACE,
                                 "CProfile::Merge: FAILED - Original GetParamSet %s");
    const ComPtr<IZDParamSet> values = ParamSetOf(source);
    if (!values)
        return kProfileLog.Check(E_NOINTERFACE, "CProfile::Merge: FAILED - Source GetParamSet %s");

    // For the time of the merge everything may be written but the constraints.
    const auto constraintsLock = Query<IZDConstraintsLock>(m_set);
    // Both are created before the constraints are locked, so they restore the state from before
    // the merge on every way out, also when Merge fails.
    const ScopedUnlock restoreOwn(this), restoreConstraints(constraintsLock);
    if (constraintsLock)
        constraintsLock->Lock(TRUE);
    return m_set->Merge(values, nullptr);
}

STDMETHODIMP CProfile::RemoveTwoPassFiles()
{
    return Guarded([&] {
        bool allGone = true;
        for (const auto& [kind, role] : {std::pair{ZDStreamVideo, kVideoEncoderRole},
                                         std::pair{ZDStreamAudio, kAudioEncoderRole}}) {
            const ULONG count = GetStreamCount(m_set, kind);
            // The &= in the loop does not stop at the first failure: the other files are still
            // tried, and the result is E_FAIL if one of them failed.
            for (ULONG i = 0; i < count; ++i)
                allGone &= RemoveTwoPassFile({m_set, kind, i}, role);
        }
        return allGone ? S_OK : E_FAIL;
    });
}

STDMETHODIMP CProfile::SetParamSet(IZDParamSet* set, const char*)
{
    if (!set)
        return NullArgument("SetParamSet", "pParamSet");
    m_set = set;
    return S_OK;
}

STDMETHODIMP CProfile::GetParamSet(IZDParamSet** set, const char*)
{
    if (FAILED(m_set.CopyTo(set)))
        return NullArgument("GetParamSet", "ppParamSet");
    // Without a set the answer is S_FALSE, so callers have to look beyond FAILED.
    return m_set ? S_OK : Fail(S_FALSE, "GetParamSet", "m_pParamSet does not exist");
}

STDMETHODIMP CProfile::SetPageMask(DWORD mask, WORD first, WORD second)
{
    m_pages = {mask, first, second};
    return S_OK;
}

STDMETHODIMP CProfile::GetPageMask(DWORD* mask, WORD* first, WORD* second)
{
    // All three are checked before one is written, so a failure changes nothing.
    if (!mask || !first || !second)
        return E_POINTER;
    *mask = m_pages.mask;
    *first = m_pages.first;
    *second = m_pages.second;
    return S_OK;
}

STDMETHODIMP CProfile::GetConstraint(int kind, ULONG stream, const char* key, VARIANT* value)
{
    if (!m_set)
        return E_NOINTERFACE;
    return Guarded([&] {
        // Every kind but audio is treated as video. The key is then looked up in the object that
        // the stream names for its constraints.
        const ProfileStream owner(m_set, kind == ZDStreamAudio ? ZDStreamAudio : ZDStreamVideo,
                                  stream);
        return m_set->GetParam(key, value, owner.Constraints().c_str());
    });
}

} // namespace

ComPtr<IZDProfile> NewProfile(IZDParamSet* set)
{
    return MakeObject<CProfile>(set);
}

HRESULT CreateBuiltInProfile(REFGUID id, ComPtr<IZDProfile>& profile)
{
    const profiles::BuiltInProfile* builtIn = profiles::FindBuiltInProfile(id);
    if (!builtIn)
        return E_INVALIDARG;
    return Guarded([&] {
        const ComPtr<IZDParamSet> set = NewParamSet();
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        RETURN_IF_FAILED(builtIn->Apply(set));
        // Assigned only after Apply has succeeded, so a failure there leaves the caller's pointer
        // as it was.
        profile = NewProfile(set);
        return S_OK;
    });
}

} // namespace zelto
