// The answer to ISpecifyPropertyPages::GetPages.
#pragma once

#include "baseclasses/result.h"

#include <objbase.h>
#include <ocidl.h>

#include <algorithm>
#include <initializer_list>

namespace zelto {

/// Gives the caller a list of the pages' classes, in task memory.
inline HRESULT ListPropertyPages(std::initializer_list<CLSID> classes, CAUUID* pages)
{
    RETURN_IF_FAILED(SetOut(pages, CAUUID{}));
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(classes.size() * sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->cElems = static_cast<ULONG>(classes.size());
    std::ranges::copy(classes, pages->pElems);
    return S_OK;
}

} // namespace zelto
