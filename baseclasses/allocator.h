// Pools of samples. Any thread may call them; Decommit ends every wait for a buffer. A sample that
// is out keeps its allocator alive.
#pragma once

#include "baseclasses/critical_section.h"
#include "baseclasses/sample.h"

#include <condition_variable>
#include <memory>

namespace zelto {

class CBaseAllocator : public ComObject<IMemAllocator> {
public:
    using ComObject::ComObject;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request,
                               ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

protected:
    using Samples = std::vector<std::unique_ptr<CMediaSample>>;

    // Fills the pool at Commit. Both hooks run under the allocator's lock, with no sample out.
    virtual HRESULT Alloc(const ALLOCATOR_PROPERTIES& properties, Samples& samples) = 0;
    // Empties the pool after Decommit. What it leaves, the next Alloc finds.
    virtual void Free(Samples& samples) { samples.clear(); }

private:
    void FreeIfUnused();

    CCritSec m_lock;
    std::condition_variable_any m_changed;
    ALLOCATOR_PROPERTIES m_properties{};
    Samples m_samples;
    std::vector<IMediaSample*> m_idle;
    int m_outstanding = 0;
    bool m_committed = false;
};

// Samples in main memory.
class CMemAllocator : public CBaseAllocator {
public:
    using CBaseAllocator::CBaseAllocator;

protected:
    HRESULT Alloc(const ALLOCATOR_PROPERTIES& properties, Samples& samples) override;
};

// The least that meets both requests.
ALLOCATOR_PROPERTIES Covering(const ALLOCATOR_PROPERTIES& a, const ALLOCATOR_PROPERTIES& b);

// Sets the properties; E_FAIL if the allocator grants fewer or smaller buffers.
HRESULT RequireBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES request);

} // namespace zelto
