// Profiles and their enumerator. A profile is a parameter set (IZDObjectParamSet gives it out, and
// IZDLockObject and IZDEnum are the set's) with the interfaces of this file, profile_views.h and
// profile_capabilities.h around it. Calls on one profile, or on one enumerator, must not overlap.
#pragma once

#include <zelto/param_set.h>

// A getter gives S_FALSE for a missing value (and "Unknown" for a text), a setter when the
// profile's lock refuses the write.
ZELTO_INTERFACE_ID(IZDProfile, 375BC29B, 479A, 4CA7, BAB0, CD2F6432E199);
struct IZDProfile : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRateCtrl(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGroup(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetType(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(BSTR* desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLink(BSTR* link) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGUID(const GUID* guid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRateCtrl(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetGroup(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetType(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDesc(LPCWSTR desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLink(LPCWSTR link) = 0;
    // An independent, unlocked copy with a new GUID.
    virtual HRESULT STDMETHODCALLTYPE Clone(IZDProfile** profile) = 0;
    // Takes over every value of `source` but its constraints; its GUID and name too.
    virtual HRESULT STDMETHODCALLTYPE Merge(IZDProfile* source) = 0;
    // Deletes the statistics files of a two-pass run. E_FAIL when one of them stays.
    virtual HRESULT STDMETHODCALLTYPE RemoveTwoPassFiles() = 0;
};

enum ZDStreamKind : int { ZDStreamAudio = 0, ZDStreamVideo = 1 };

ZELTO_INTERFACE_ID(IZDConstraints, 14063B3E, 8FD8, 430D, A6B7, 0FF74A0C0EF5);
struct IZDConstraints : IUnknown {
    // A limit, such as "video.bitrate.max", for the codec and mode of a stream. As GetParam.
    virtual HRESULT STDMETHODCALLTYPE GetConstraint(int kind, ULONG stream, const char* key,
                                                    VARIANT* value) = 0;
};

// Three numbers that are the host's own. They start with all bits set, and are cloned, not saved.
ZELTO_INTERFACE_ID(IProfilePageMask, DDB6C3D4, CB9D, 49B8, 97D3, 8FAAA8BC17CC);
struct IProfilePageMask : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetPageMask(DWORD mask, WORD first, WORD second) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageMask(DWORD* mask, WORD* first, WORD* second) = 0;
};

// For Open, in place of a path: the built-in profiles of the view.
#define ZD_BUILT_IN_PROFILES (reinterpret_cast<LPCWSTR>(-1))

// CLSID_ZDEnumProfiles: an ordered list of profiles, empty at first. A null path means the file
// "ZeltoDigital.profiles" among the user's application data. A bad index gives E_INVALIDARG.
// A profile file, or what is left of a stream, of more than 16 MiB is refused with
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), and so is a save that would write more.
ZELTO_INTERFACE_ID(IZDEnumProfiles, 3E41CB53, 126F, 4269, 8A42, 2118D2D2AE88);
struct IZDEnumProfiles : IUnknown {
    // A new built-in profile, which does not join the list. E_INVALIDARG for an unknown GUID.
    virtual HRESULT STDMETHODCALLTYPE CreateProfile(REFGUID profileId, IZDProfile** profile) = 0;
    // Replaces the list. A file that does not exist gives the built-in profiles of the view.
    virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE Save(LPCWSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Get(LONG index, IZDProfile** profile) = 0;
    // Inserts before `index`; any index past the end appends.
    virtual HRESULT STDMETHODCALLTYPE Insert(LONG index, IZDProfile* profile) = 0;
    // E_FAIL for a profile that is not in the list.
    virtual HRESULT STDMETHODCALLTYPE Remove(IZDProfile* profile) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAt(LONG index) = 0;
};

ZELTO_INTERFACE_ID(IZDEnumProfilesEx, A725D88A, 56EB, 4DA0, 82E5, 02F9CEA12677);
struct IZDEnumProfilesEx : IZDEnumProfiles {
    virtual HRESULT STDMETHODCALLTYPE OpenFromStream(IStream* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToStream(IStream* stream) = 0;
};

// Chooses the set of built-in profiles that Open creates. An unknown id means the default set.
ZELTO_INTERFACE_ID(IZDEnumProfilesView, 22BCDFBC, 1C9C, 49A2, A2F7, 0A632E1CE100);
struct IZDEnumProfilesView : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetView(REFGUID setId) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetView(GUID* setId) = 0;
};
