// The creator of a class whose creation goes into the log.
#pragma once

#include "baseclasses/class_factory.h"
#include "core/trace.h"

namespace zelto {

template <class T>
HRESULT CreateLogged(const ComponentLog& log, const char* name, IUnknown* outer,
                     ComPtr<IUnknown>& object)
{
    log.Progress("%s::CRegistar::CreateInstance", name);
    const HRESULT hr = Create<T>(outer, object);
    return FAILED(hr) ? log.Fail(hr, "%s::CRegistar::CreateInstance creation failed", name) : hr;
}

} // namespace zelto
