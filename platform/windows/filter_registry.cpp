#include "platform/filter_registry.h"

#include <memory>
#include <vector>

namespace zelto {
namespace {

struct ReleaseMapper {
    void operator()(IUnknown* mapper) const { mapper->Release(); }
};

// Calls `use` with IFilterMapper2, or else with the older mapper, which knows no categories.
template <class Use>
HRESULT WithMapper(Use use)
{
    IFilterMapper2* current = nullptr;
    IFilterMapper* older = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&current));
    if (FAILED(hr))
        hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&older));
    if (FAILED(hr))
        return hr;
    const std::unique_ptr<IUnknown, ReleaseMapper> owner(current ? static_cast<IUnknown*>(current)
                                                                 : older);
    hr = current ? use(*current) : use(*older);
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ? S_OK : hr;
}

HRESULT Remove(IFilterMapper2& mapper, const FilterCategory& category, REFCLSID clsid)
{
    return mapper.UnregisterFilter(&category.clsid, nullptr, clsid);
}

HRESULT Remove(IFilterMapper& mapper, const FilterCategory&, REFCLSID clsid)
{
    return mapper.UnregisterFilter(clsid);
}

HRESULT Add(IFilterMapper2& mapper, const FilterCategory& category, REFCLSID clsid,
            const wchar_t* name, const AMOVIESETUP_FILTER& setup)
{
    static_assert(sizeof(AMOVIESETUP_MEDIATYPE) == sizeof(REGPINTYPES));
    std::vector<REGFILTERPINS> pins;
    for (const AMOVIESETUP_PIN& pin : setup.pins) {
        pins.push_back({const_cast<wchar_t*>(pin.name), FALSE, pin.output, pin.optional, pin.many,
                        &GUID_NULL, nullptr, static_cast<UINT>(pin.types.size()),
                        reinterpret_cast<const REGPINTYPES*>(pin.types.data())});
    }
    REGFILTER2 record{.dwVersion = 1, .dwMerit = setup.merit};
    record.cPins = static_cast<ULONG>(pins.size());
    record.rgPins = pins.data();

    // This fails when the category exists; any other cause fails the next call too.
    mapper.CreateCategory(category.clsid, category.merit, category.name);
    return mapper.RegisterFilter(clsid, name, nullptr, &category.clsid, nullptr, &record);
}

HRESULT Add(IFilterMapper& mapper, const FilterCategory&, REFCLSID clsid, const wchar_t* name,
            const AMOVIESETUP_FILTER& setup)
{
    HRESULT hr = mapper.RegisterFilter(clsid, name, setup.merit);
    for (const AMOVIESETUP_PIN& pin : setup.pins) {
        if (SUCCEEDED(hr))
            hr = mapper.RegisterPin(clsid, pin.name, FALSE, pin.output, pin.optional, pin.many,
                                    GUID_NULL, nullptr);
        for (const AMOVIESETUP_MEDIATYPE& type : pin.types) {
            if (SUCCEEDED(hr))
                hr = mapper.RegisterPinType(clsid, pin.name, *type.major, *type.subtype);
        }
    }
    return hr;
}

} // namespace

HRESULT RegisterFilter(const FilterCategory& category, REFCLSID clsid, const wchar_t* name,
                       const AMOVIESETUP_FILTER& setup)
{
    return WithMapper([&](auto& mapper) {
        Remove(mapper, category, clsid);
        return Add(mapper, category, clsid, name, setup);
    });
}

HRESULT UnregisterFilter(const FilterCategory& category, REFCLSID clsid)
{
    return WithMapper([&](auto& mapper) { return Remove(mapper, category, clsid); });
}

} // namespace zelto
