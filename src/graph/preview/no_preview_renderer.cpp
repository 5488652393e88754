/*
 * Refuses to create a preview renderer and leaves `object` untouched.
 */
#include "graph/preview/preview_renderer.h"

namespace zelto {

HRESULT CreatePreviewRenderer(IUnknown*, ComPtr<IUnknown>&)
{
    return E_NOTIMPL;
}

} // namespace zelto
