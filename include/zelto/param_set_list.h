// Lists of parameter sets, and the XML files and streams that store them. None has a thread lock.
#pragma once

#include <zelto/param_set.h>

// CLSID_ZDEnumParamSets: an ordered list of references. A bad index gives E_INVALIDARG.
ZELTO_INTERFACE_ID(IZDEnumParamSets, 0970923D, 02B8, 4AC1, A17C, 870D9A420399);
struct IZDEnumParamSets : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Count(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Get(LONG index, IZDParamSet** set) = 0;
    // Inserts before `index`; the count as index appends.
    virtual HRESULT STDMETHODCALLTYPE Insert(LONG index, IZDParamSet* set) = 0;
    virtual HRESULT STDMETHODCALLTYPE Remove(LONG index) = 0;
    // A new list with a clone of every set.
    virtual HRESULT STDMETHODCALLTYPE Clone(IZDEnumParamSets** result) = 0;
    // Appends a clone of every set of `other`.
    virtual HRESULT STDMETHODCALLTYPE Merge(IZDEnumParamSets* other) = 0;
};

// CLSID_ZDFileParamSets. A file of more than 16 MiB is refused with
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), and so is a save that would write more.
ZELTO_INTERFACE_ID(IZDFileParamSets, 6071BC0B, 6DF5, 4AF4, BCFD, 0C84234F2288);
struct IZDFileParamSets : IUnknown {
    // Gives the whole list or none.
    virtual HRESULT STDMETHODCALLTYPE Open(LPCWSTR file, IZDEnumParamSets** result) = 0;
    // Replaces the file, or leaves it as it was. Interfaces and arrays are saved as empty values.
    // E_INVALIDARG when a value has a name or a text that XML cannot hold.
    virtual HRESULT STDMETHODCALLTYPE Save(LPCWSTR file, IZDEnumParamSets* sets) = 0;
};

// CLSID_ZDStreamParamSets: the same, from a stream's current position, with the same limit.
ZELTO_INTERFACE_ID(IZDStreamParamSets, D3DA2715, 1E5A, 40AE, BEFF, E4C222E5CDAA);
struct IZDStreamParamSets : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Open(IStream* stream, IZDEnumParamSets** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, IZDEnumParamSets* sets) = 0;
};
