// The object through which a host edits one stream's list of plug-ins. It keeps nothing of the
// list: every call reads the profile. One caller at a time.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

HRESULT CreatePluginProxy(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
