/*
 * Fills a list of profiles from a file, a stream or the built-in catalogue, lets callers edit it
 * by position, and writes it back. Files and streams share the templates OpenFrom and SaveTo,
 * which wrap each stored param set in a profile and take it out again. Opening empties the list
 * before it reads and does not put the old one back on failure. When no file exists, OpenFile
 * falls back to the built-in set that m_view selects, so the view has to be set before Open.
 */
#include "profilemodel/enum_profiles.h"

#include "core/param_set_list.h"
#include "core/params.h"
#include "core/settings.h"
#include "core/trace.h"
#include "profilemodel/profile.h"
#include "profiles/catalogue/catalogue.h"

#include <shlobj.h>

#include <algorithm>

namespace zelto {
namespace {

namespace fs = std::filesystem;

constexpr char kOpenFailed[] = "CEnumProfiles::Open: FAILED %s";

std::wstring GetDefaultProfilePath()
{
    if (const auto data = ShellFolder(CSIDL_APPDATA)) {
        const fs::path folder = *data / "ZeltoDigital";
        if (std::error_code error;
            fs::exists(folder, error) || fs::create_directories(folder, error))
            return FromPath(folder / "ZeltoDigital.profiles");
    }
    // Without an application data folder, or if the subfolder cannot be created, the root of drive
    // C serves instead.
    return L"c:\\ZeltoDigital.profiles";
}

HRESULT Fail(HRESULT hr, const char* method, const char* reason)
{
    return kProfileLog.Fail(hr, "CEnumProfiles::%s: FAILED - %s", method, reason);
}

} // namespace

STDMETHODIMP CEnumProfiles::CreateProfile(REFGUID profileId, IZDProfile** profile)
{
    ComPtr<IZDProfile> created;
    RETURN_IF_FAILED(profile ? CreateBuiltInProfile(profileId, created) : E_POINTER);
    return created.CopyTo(profile);
}

// Appends to the list, so callers clear it first. A later SetView does not change what is already
// there.
HRESULT CEnumProfiles::CreateHardCodedProfiles()
{
    for (const GUID& id : profiles::FindProfileSet(m_view)) {
        ComPtr<IZDProfile> profile;
        RETURN_IF_FAILED(CreateBuiltInProfile(id, profile));
        m_profiles.push_back(profile);
    }
    return S_OK;
}

template <class Store>
HRESULT CEnumProfiles::OpenFrom(auto place)
{
    const HRESULT hr = Guarded([&] {
        ComPtr<IZDEnumParamSets> sets;
        RETURN_IF_FAILED(MakeObject<Store>()->Open(place, sets.Put()));
        LONG count = 0;
        RETURN_IF_FAILED(sets->Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IZDParamSet> set;
            RETURN_IF_FAILED(sets->Get(i, set.Put()));
            // Profiles read before a failing one stay in the list.
            m_profiles.push_back(NewProfile(set));
        }
        return S_OK;
    });
    return kProfileLog.Check(hr, kOpenFailed);
}

template <class Store>
HRESULT CEnumProfiles::SaveTo(auto place)
{
    const HRESULT hr = Guarded([&] {
        // All sets are gathered before the store is touched, so a profile that fails in the loop
        // leaves an existing file as it was.
        const auto sets = MakeObject<CEnumParamSets>();
        for (LONG i = 0; IZDProfile * profile : m_profiles) {
            ComPtr<IZDParamSet> set;
            RETURN_IF_FAILED(QueryObjectParamSet(profile)->GetParamSet(set.Put(), nullptr));
            RETURN_IF_FAILED(sets->Insert(i++, set));
        }
        return MakeObject<Store>()->Save(place, sets);
    });
    return kProfileLog.Check(hr, "CEnumProfiles::Save: FAILED - %s");
}

HRESULT CEnumProfiles::OpenFile(const std::wstring& path)
{
    // A file that is there but out of reach must not be taken for none: a Save would replace it.
    // The standard library will not do, as the stat of Windows' runtime has one error for both.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return OpenFrom<CFileParamSets>(path.c_str());
    // GetLastError has to be read before another call can change it. A missing folder counts as a
    // missing file.
    if (const DWORD error = GetLastError();
        error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return kProfileLog.Check(HRESULT_FROM_WIN32(error), kOpenFailed);
    kProfileLog.Progress("CEnumProfiles::Open: file does not exist");
    return CreateHardCodedProfiles();
}

STDMETHODIMP CEnumProfiles::Open(LPCWSTR path)
{
    m_profiles.clear();
    return Guarded([&] {
        // This compares pointers, not text, and comes before any use of the path as a string.
        if (path == ZD_BUILT_IN_PROFILES) {
            kProfileLog.Progress("CEnumProfiles::Open: create hardcoded profiles");
            return CreateHardCodedProfiles();
        }
        if (!path) {
            kProfileLog.Progress("CEnumProfiles::Open: open profiles from default path ");
            return OpenFile(GetDefaultProfilePath());
        }
        kProfileLog.Progress("CEnumProfiles::Open: open profiles from path %s", path);
        return OpenFile(path);
    });
}

STDMETHODIMP CEnumProfiles::OpenFromStream(IStream* stream)
{
    // Checked before the list is emptied, so a null stream leaves it alone.
    if (!stream)
        return E_POINTER;
    m_profiles.clear();
    return OpenFrom<CStreamParamSets>(stream);
}

STDMETHODIMP CEnumProfiles::Save(LPCWSTR path)
{
    if (path == ZD_BUILT_IN_PROFILES)
        return kProfileLog.Check(E_INVALIDARG, "CEnumProfiles::Save: FAILED - %s");
    if (!path) {
        kProfileLog.Progress("CEnumProfiles::Save: save default profile path");
        // The path is built before SaveTo enters its own Guarded, hence the outer one. The
        // temporary string lives until SaveTo returns.
        return Guarded([&] { return SaveTo<CFileParamSets>(GetDefaultProfilePath().c_str()); });
    }
    kProfileLog.Progress("CEnumProfiles::Save: save path - %s", path);
    return SaveTo<CFileParamSets>(path);
}

STDMETHODIMP CEnumProfiles::SaveToStream(IStream* stream)
{
    return stream ? SaveTo<CStreamParamSets>(stream) : E_POINTER;
}

// Valid are 0 to size - 1: with three profiles, 3 is refused.
HRESULT CEnumProfiles::CheckIndex(const char* method, LONG index) const
{
    if (index < 0)
        return Fail(E_INVALIDARG, method, "lIndex lt 0");
    if (index >= std::ssize(m_profiles))
        return Fail(E_INVALIDARG, method, "lIndex gt size of profile vector");
    return S_OK;
}

STDMETHODIMP CEnumProfiles::Get(LONG index, IZDProfile** profile)
{
    if (!profile)
        return Fail(E_POINTER, "Get", "ppProfile NULL");
    RETURN_IF_FAILED(CheckIndex("Get", index));
    return m_profiles[index].CopyTo(profile);
}

STDMETHODIMP CEnumProfiles::Insert(LONG index, IZDProfile* profile)
{
    if (!profile)
        return Fail(E_POINTER, "Insert", "ppProfile NULL");
    // Refused before the cast to size_t, which would turn -1 into a huge number and append the
    // profile. An index beyond the end does append: 7 in a list of two becomes 2.
    if (index < 0)
        return Fail(E_INVALIDARG, "Insert", "lIndex lt 0");
    return Guarded([&] {
        m_profiles.insert(m_profiles.begin() + std::min<std::size_t>(index, m_profiles.size()),
                          profile);
        return S_OK;
    });
}

STDMETHODIMP CEnumProfiles::Remove(IZDProfile* profile)
{
    if (!profile)
        return Fail(E_POINTER, "Remove", "ppProfile NULL");
    // Compares interface pointers, not profile ids, and takes out the first match only, so a
    // profile inserted twice stays once.
    const auto found = std::ranges::find(m_profiles, profile, &ComPtr<IZDProfile>::Get);
    if (found == m_profiles.end())
        return Fail(E_FAIL, "Remove", "profile not found");
    m_profiles.erase(found);
    return S_OK;
}

STDMETHODIMP CEnumProfiles::RemoveAt(LONG index)
{
    RETURN_IF_FAILED(CheckIndex("Remove", index));
    m_profiles.erase(m_profiles.begin() + index);
    return S_OK;
}

} // namespace zelto
