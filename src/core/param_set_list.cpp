#include "core/param_set_list.h"

#include "core/trace.h"
#include "core/xml_parser.h"

namespace zelto {
namespace {

HRESULT NullPointer(const char* method)
{
    return kParamSetLog.Fail(E_POINTER, "%s: FAILED - result pointer is NULL", method);
}

HRESULT CheckIndex(const char* method, LONG index, std::size_t end)
{
    if (index < 0)
        return kParamSetLog.Fail(E_INVALIDARG, "%s: FAILED - index less zero", method);
    if (static_cast<std::size_t>(index) >= end)
        return kParamSetLog.Fail(E_INVALIDARG, "%s: FAILED - index out of range", method);
    return S_OK;
}

template <class Source>
HRESULT OpenList(const char* method, Source source, IZDEnumParamSets** result)
{
    if (!result)
        return NullPointer(method);
    return Guarded([&] {
        const auto sets = MakeObject<CEnumParamSets>();
        if (const HRESULT hr = CXMLParser(sets).Open(source); FAILED(hr))
            return kParamSetLog.Fail(hr, "%s: FAILED - open CXMLParser %s", method,
                                     HResultText(hr));
        return sets.CopyTo(result);
    });
}

} // namespace

STDMETHODIMP CEnumParamSets::Count(LONG* count)
{
    return count ? SetOut(count, m_sets.size()) : NullPointer("CEnumParamSets::Count");
}

STDMETHODIMP CEnumParamSets::Get(LONG index, IZDParamSet** set)
{
    if (!set)
        return NullPointer("CEnumParamSets::Get");
    RETURN_IF_FAILED(CheckIndex("CEnumParamSets::Get", index, m_sets.size()));
    return m_sets[index].CopyTo(set);
}

STDMETHODIMP CEnumParamSets::Insert(LONG index, IZDParamSet* set)
{
    if (!set)
        return NullPointer("CEnumParamSets::Insert");
    RETURN_IF_FAILED(CheckIndex("CEnumParamSets::Insert", index, m_sets.size() + 1));
    return Guarded([&] {
        m_sets.insert(m_sets.begin() + index, set);
        return S_OK;
    });
}

STDMETHODIMP CEnumParamSets::Remove(LONG index)
{
    RETURN_IF_FAILED(CheckIndex("CEnumParamSets::Remove", index, m_sets.size()));
    m_sets.erase(m_sets.begin() + index);
    return S_OK;
}

STDMETHODIMP CEnumParamSets::Clone(IZDEnumParamSets** result)
{
    if (!result)
        return NullPointer("CEnumParamSets::Clone");
    return Guarded([&] {
        const auto clone = MakeObject<CEnumParamSets>();
        for (IZDParamSet* set : m_sets)
            RETURN_IF_FAILED(
                kParamSetLog.Check(set->Clone(clone->m_sets.emplace_back().Put(), nullptr),
                                   "CEnumParamSets::Clone: FAILED - Clone param set %s"));
        return clone.CopyTo(result);
    });
}

STDMETHODIMP CEnumParamSets::Merge(IZDEnumParamSets* other)
{
    if (!other)
        return E_POINTER;
    const HRESULT hr = Guarded([&] {
        LONG count = 0;
        RETURN_IF_FAILED(other->Count(&count));
        for (LONG index = 0; index < count; ++index) {
            ComPtr<IZDParamSet> set, clone;
            RETURN_IF_FAILED(other->Get(index, set.Put()));
            RETURN_IF_FAILED(set->Clone(clone.Put(), nullptr));
            m_sets.push_back(std::move(clone));
        }
        return S_OK;
    });
    return kParamSetLog.Check(hr, "CEnumParamSets::Merge: FAILED - %s");
}

STDMETHODIMP CFileParamSets::Open(LPCWSTR file, IZDEnumParamSets** result)
{
    return OpenList("CFileParamSets::Open", file, result);
}

STDMETHODIMP CFileParamSets::Save(LPCWSTR file, IZDEnumParamSets* sets)
{
    return kParamSetLog.Check(CXMLParser(sets).Save(file), "CFileParamSets::Save: FAILED - %s");
}

STDMETHODIMP CStreamParamSets::Open(IStream* stream, IZDEnumParamSets** result)
{
    return OpenList("CStreamParamSets::Open", stream, result);
}

STDMETHODIMP CStreamParamSets::Save(IStream* stream, IZDEnumParamSets* sets)
{
    return kParamSetLog.Check(CXMLParser(sets).Save(stream), "CStreamParamSets::Save: FAILED - %s");
}

} // namespace zelto
