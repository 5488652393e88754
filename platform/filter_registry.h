// The machine's list of DirectShow filters, in which hosts browse. COM must be initialised.
#pragma once

#include <windows.h>

#include <dshow.h>

#include <span>

namespace zelto {

struct AMOVIESETUP_MEDIATYPE {
    const GUID* major;
    const GUID* subtype;
};

struct AMOVIESETUP_PIN {
    const wchar_t* name;
    std::span<const AMOVIESETUP_MEDIATYPE> types;
    bool output = false;
    bool optional = false; // the filter may have none of this pin
    bool many = false;
};

struct AMOVIESETUP_FILTER {
    DWORD merit;
    std::span<const AMOVIESETUP_PIN> pins;
};

struct FilterCategory {
    GUID clsid;
    const wchar_t* name;
    DWORD merit;
};

// Creates the category when it is missing, and replaces an earlier entry of the filter.
HRESULT RegisterFilter(const FilterCategory& category, REFCLSID clsid, const wchar_t* name,
                       const AMOVIESETUP_FILTER& setup);
// A filter that is not registered is no failure.
HRESULT UnregisterFilter(const FilterCategory& category, REFCLSID clsid);

} // namespace zelto
