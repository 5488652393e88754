// The renderer that draws into a window of the host's with DirectDraw. Frames are drawn on the
// upstream filter's thread; the window is controlled from the host's.
#pragma once

#include "baseclasses/com_ptr.h"

namespace zelto {

/// E_NOTIMPL where there is no DirectDraw.
HRESULT CreatePreviewRenderer(IUnknown* outer, ComPtr<IUnknown>& object);

} // namespace zelto
