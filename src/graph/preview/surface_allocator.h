// Samples that are YV12 surfaces in video memory. GetBuffer locks one for the upstream filter to
// write in, on its thread; the renderer unlocks it and has the display convert and scale it.
#pragma once

#include "baseclasses/allocator.h"
#include "graph/preview/display_device.h"

#include <zelto/interface_id.h>

#include <functional>

ZELTO_BIND_IID(IVMRSurface, A9849BBE, 9EC8, 4263, B764, 62730F0D15D0)

namespace zelto {

class SurfaceAllocator final : public CBaseAllocator {
public:
    using SurfaceMaker = std::function<HRESULT(SIZE, Surface&)>;

    using CBaseAllocator::CBaseAllocator;

    /// What the next Commit makes its surfaces for, and with. Until this is called again, a Commit
    /// with the same count of buffers uses the last one's.
    void Prepare(const CMediaType& type, SurfaceMaker makeSurface);

    /// The first buffer after a Commit carries a type whose width is the surfaces' pitch.
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override;

private:
    HRESULT Alloc(const ALLOCATOR_PROPERTIES& properties, Samples& samples) override;
    void Free(Samples&) override {}
    HRESULT AnnouncePitch(IMediaSample* sample);

    std::mutex m_planLock; // guards what follows; taken after the allocator's lock
    CMediaType m_type;
    SurfaceMaker m_makeSurface;
    bool m_planChanged = false;
    std::optional<CMediaType> m_typeToAnnounce;
};

} // namespace zelto
