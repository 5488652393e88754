// The profile enumerator; <zelto/profile.h> has its contract. It has no thread lock.
#pragma once

#include "baseclasses/unknown.h"

#include <zelto/profile.h>

#include <string>
#include <vector>

namespace zelto {

// An ordered list of profiles that holds a reference to each. Profiles are handed out and taken in
// as pointers, so a change made through one shows in the list and goes into the next save.
class CEnumProfiles final
    : public ComObject<Chain<IZDEnumProfilesEx, IZDEnumProfiles>, IZDEnumProfilesView> {
public:
    using ComObject::ComObject;

    STDMETHODIMP CreateProfile(REFGUID profileId, IZDProfile** profile) override;
    STDMETHODIMP Open(LPCWSTR path) override;
    STDMETHODIMP Save(LPCWSTR path) override;
    STDMETHODIMP GetCount(LONG* count) override { return SetOut(count, m_profiles.size()); }
    STDMETHODIMP Get(LONG index, IZDProfile** profile) override;
    STDMETHODIMP Insert(LONG index, IZDProfile* profile) override;
    STDMETHODIMP Remove(IZDProfile* profile) override;
    STDMETHODIMP RemoveAt(LONG index) override;
    STDMETHODIMP OpenFromStream(IStream* stream) override;
    STDMETHODIMP SaveToStream(IStream* stream) override;

    // Takes effect with the next built-in fill; the present list stays as it is.
    STDMETHODIMP SetView(REFGUID setId) override { return SetOut(&m_view, setId); }
    STDMETHODIMP GetView(GUID* setId) override { return SetOut(setId, m_view); }

private:
    HRESULT CreateHardCodedProfiles();
    HRESULT OpenFile(const std::wstring& path);
    /// `Store` is CFileParamSets or CStreamParamSets, and `place` what that takes.
    template <class Store>
    HRESULT OpenFrom(auto place);
    // Both templates are defined in the .cpp file and can be used only there.
    template <class Store>
    HRESULT SaveTo(auto place);
    HRESULT CheckIndex(const char* method, LONG index) const;

    // Duplicates are possible, as Insert does not look for them.
    std::vector<ComPtr<IZDProfile>> m_profiles;
    GUID m_view{};
};

} // namespace zelto
