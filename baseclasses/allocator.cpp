/*
 * Lends samples from a fixed pool, making GetBuffer wait while none is idle. SetProperties stores
 * the sizes, Commit builds the pool from them, and samples then move between m_idle and the
 * callers through GetBuffer and ReleaseBuffer. Decommit ends the lending, but the pool is freed
 * only once the last sample is back, by Decommit itself or by ReleaseBuffer. One lock guards all
 * this state.
 */
#include "baseclasses/allocator.h"

#include <algorithm>
#include <bit>

namespace zelto {
namespace {

class MemorySample final : public CMediaSample {
public:
    // The block must exist before the base is constructed, since the base is given a span into it;
    // hence the detour through the private constructor.
    MemorySample(IMemAllocator& allocator, const ALLOCATOR_PROPERTIES& properties)
        : MemorySample(allocator, properties, AllocateBlock(properties))
    {
    }

private:
    struct AlignedDelete {
        std::align_val_t alignment;
        void operator()(BYTE* block) const { ::operator delete(block, alignment); }
    };
    using Block = std::unique_ptr<BYTE, AlignedDelete>;

    // It is the prefix that starts on the alignment, not the data.
    MemorySample(IMemAllocator& allocator, const ALLOCATOR_PROPERTIES& properties, Block block)
        : CMediaSample(allocator, std::span(block.get() + properties.cbPrefix,
                                            static_cast<size_t>(properties.cbBuffer))),
          m_block(std::move(block))
    {
    }

    static Block AllocateBlock(const ALLOCATOR_PROPERTIES& properties)
    {
        constexpr size_t kCacheLine = 64;
        const std::align_val_t alignment{std::max<size_t>(properties.cbAlign, kCacheLine)};
        // Widening each LONG first keeps the sum from overflowing. With a prefix of 16 and a
        // buffer of 1000, 1016 bytes are allocated and the data starts at offset 16.
        const size_t size = size_t(properties.cbPrefix) + size_t(properties.cbBuffer);
        return {static_cast<BYTE*>(::operator new(size, alignment)), {alignment}};
    }

    Block m_block;
};

} // namespace

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                           ALLOCATOR_PROPERTIES* actual)
{
    if (!request || !actual)
        return E_POINTER;
    // The sign is tested before the cast, as the lowest LONG would turn into 0x80000000, which has
    // a single bit.
    if (request->cbAlign <= 0 || !std::has_single_bit(static_cast<ULONG>(request->cbAlign)))
        return VFW_E_BADALIGN;
    if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0)
        return E_INVALIDARG;

    CAutoLock lock(m_lock);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    // The pool must go on matching m_properties, because a new Commit reuses it while samples are
    // out.
    if (m_outstanding > 0)
        return VFW_E_BUFFERS_OUTSTANDING;
    *actual = m_properties = *request;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties)
{
    CAutoLock lock(m_lock);
    return SetOut(properties, m_properties);
}

STDMETHODIMP CBaseAllocator::Commit()
{
    return Guarded([&] {
        CAutoLock lock(m_lock);
        // With samples still out, the pool of the last Commit has not been freed.
        if (!m_committed && m_outstanding == 0) {
            if (m_properties.cBuffers == 0 || m_properties.cbBuffer == 0)
                return VFW_E_SIZENOTSET;
            RETURN_IF_FAILED(Alloc(m_properties, m_samples));
            m_idle.clear();
            for (const auto& sample : m_samples)
                m_idle.push_back(sample.get());
        }
        m_committed = true;
        return S_OK;
    });
}

STDMETHODIMP CBaseAllocator::Decommit()
{
    CAutoLock lock(m_lock);
    if (std::exchange(m_committed, false)) {
        FreeIfUnused();
        m_changed.notify_all();
    }
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*,
                                       DWORD flags)
{
    RETURN_IF_FAILED(SetOut(sample, nullptr));
    {
        std::unique_lock lock(m_lock);
        if (!(flags & AM_GBF_NOWAIT))
            m_changed.wait(lock, [&] { return !m_committed || !m_idle.empty(); });
        // Tested before m_idle, which after a Decommit can hold pointers to freed samples until
        // the next Commit clears it.
        if (!m_committed)
            return VFW_E_NOT_COMMITTED;
        if (m_idle.empty())
            return VFW_E_TIMEOUT;
        // The buffer used last is the likeliest to be in the cache.
        *sample = m_idle.back();
        m_idle.pop_back();
        ++m_outstanding;
    }
    (*sample)->AddRef();
    AddRef();
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    // Takes over the reference that GetBuffer added. It is declared before the lock so that it is
    // released after the unlocking: it may be the last one, and the mutex goes with the allocator.
    const auto heldBySample = ComPtr<IMemAllocator>::Adopt(this);
    CAutoLock lock(m_lock);
    m_idle.push_back(sample);
    --m_outstanding;
    FreeIfUnused();
    m_changed.notify_one();
    return S_OK;
}

void CBaseAllocator::FreeIfUnused()
{
    if (!m_committed && m_outstanding == 0)
        Free(m_samples);
}

HRESULT CMemAllocator::Alloc(const ALLOCATOR_PROPERTIES& properties, Samples& samples)
{
    // Built aside, so an exception part way leaves the caller's list as it was.
    Samples made;
    for (LONG i = 0; i < properties.cBuffers; ++i)
        made.push_back(std::make_unique<MemorySample>(*this, properties));
    samples = std::move(made);
    return S_OK;
}

ALLOCATOR_PROPERTIES Covering(const ALLOCATOR_PROPERTIES& a, const ALLOCATOR_PROPERTIES& b)
{
    return {std::max(a.cBuffers, b.cBuffers), std::max(a.cbBuffer, b.cbBuffer),
            std::max(a.cbAlign, b.cbAlign), std::max(a.cbPrefix, b.cbPrefix)};
}

HRESULT RequireBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES request)
{
    // CBaseAllocator refuses an alignment of 0 with VFW_E_BADALIGN.
    request.cbAlign = std::max<LONG>(request.cbAlign, 1);
    ALLOCATOR_PROPERTIES asked = request;
    ALLOCATOR_PROPERTIES actual{};
    RETURN_IF_FAILED(allocator->SetProperties(&asked, &actual));
    // Alignment and prefix are not compared here; a caller that depends on them checks for itself.
    const bool enough = actual.cBuffers >= request.cBuffers && actual.cbBuffer >= request.cbBuffer;
    return enough ? S_OK : E_FAIL;
}

} // namespace zelto
