// The chapter list (CLSID_ZDChapters), ordered by time; any thread may call it.
//
// Its IZDObjectParamSet connects it to a profile: SetParamSet loads the list from the set (from
// the object "chapters" unless another is named), and GetParamSet writes the list back.
#pragma once

#include <zelto/interface_id.h>

// Times count 100 ns from the start of the stream. A bad index gives E_INVALIDARG, and `name` may
// be null wherever it is a result.
ZELTO_INTERFACE_ID(IZDChapters, F03727EE, FB2E, 4D8E, 9F93, 57B7964FDD99);
struct IZDChapters : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChapter(LONG index, LONGLONG* time, BSTR* name) = 0;
    // The first chapter with start <= time < stop; S_FALSE when there is none.
    virtual HRESULT STDMETHODCALLTYPE FindChapter(LONGLONG start, LONGLONG stop, BSTR* name) = 0;
    // Adds a chapter, or renames the one at that time.
    virtual HRESULT STDMETHODCALLTYPE SetChapter(LONGLONG time, BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveChapter(LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAll() = 0;
};
