// A list of parameter sets, and the two objects that load and save one; <zelto/param_set_list.h>
// has their contracts. None has a thread lock.
#pragma once

#include "baseclasses/unknown.h"

#include <zelto/param_set_list.h>

#include <vector>

namespace zelto {

class CEnumParamSets final : public ComObject<IZDEnumParamSets> {
public:
    using ComObject::ComObject;

    STDMETHODIMP Count(LONG* count) override;
    STDMETHODIMP Get(LONG index, IZDParamSet** set) override;
    STDMETHODIMP Insert(LONG index, IZDParamSet* set) override;
    STDMETHODIMP Remove(LONG index) override;
    STDMETHODIMP Clone(IZDEnumParamSets** result) override;
    STDMETHODIMP Merge(IZDEnumParamSets* other) override;

private:
    std::vector<ComPtr<IZDParamSet>> m_sets;
};

class CFileParamSets final : public ComObject<IZDFileParamSets> {
public:
    using ComObject::ComObject;

    STDMETHODIMP Open(LPCWSTR file, IZDEnumParamSets** result) override;
    STDMETHODIMP Save(LPCWSTR file, IZDEnumParamSets* sets) override;
};

class CStreamParamSets final : public ComObject<IZDStreamParamSets> {
public:
    using ComObject::ComObject;

    STDMETHODIMP Open(IStream* stream, IZDEnumParamSets** result) override;
    STDMETHODIMP Save(IStream* stream, IZDEnumParamSets* sets) override;
};

} // namespace zelto
