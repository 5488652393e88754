/*
 * Passes allocator calls to a target that can be exchanged at any time, and answers by itself
 * while there is none. Each call takes its own counted reference under the lock and uses it after
 * unlocking, so a target replaced during a long GetBuffer lives until that call returns.
 */
#include "graph/sink/forwarding_allocator.h"

namespace zelto {

void ForwardingAllocator::ForwardTo(IMemAllocator* target)
{
    // Declared before the guard, so the old target, swapped into it, is released only after the
    // lock is.
    ComPtr<IMemAllocator> other = target;
    const std::lock_guard lock(m_lock);
    std::swap(m_target, other);
}

ComPtr<IMemAllocator> ForwardingAllocator::Target()
{
    const std::lock_guard lock(m_lock);
    return m_target;
}

void ForwardingAllocator::Remember(const ALLOCATOR_PROPERTIES& request)
{
    const std::lock_guard lock(m_lock);
    m_request = request;
}

STDMETHODIMP ForwardingAllocator::SetProperties(ALLOCATOR_PROPERTIES* request,
                                                ALLOCATOR_PROPERTIES* actual)
{
    if (!request || !actual)
        return E_POINTER;
    // A request that the target refuses is not remembered.
    if (const auto target = Target())
        RETURN_IF_FAILED(target->SetProperties(request, actual));
    Remember(*request);
    return SetOut(actual, *request);
}

STDMETHODIMP ForwardingAllocator::GetProperties(ALLOCATOR_PROPERTIES* properties)
{
    if (const auto target = Target(); target && properties)
        return target->GetProperties(properties);
    const std::lock_guard lock(m_lock);
    return SetOut(properties, m_request);
}

STDMETHODIMP ForwardingAllocator::Commit()
{
    const auto target = Target();
    // Without a target, committing succeeds, though GetBuffer still fails until one is set.
    return target ? target->Commit() : S_OK;
}

STDMETHODIMP ForwardingAllocator::Decommit()
{
    const auto target = Target();
    return target ? target->Decommit() : S_OK;
}

STDMETHODIMP ForwardingAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                            REFERENCE_TIME* stop, DWORD flags)
{
    // Cleared first, so the caller finds null if no buffer comes.
    RETURN_IF_FAILED(SetOut(sample, nullptr));
    const auto target = Target();
    return target ? target->GetBuffer(sample, start, stop, flags) : VFW_E_NOT_COMMITTED;
}

STDMETHODIMP ForwardingAllocator::ReleaseBuffer(IMediaSample* sample)
{
    const auto target = Target();
    return target ? target->ReleaseBuffer(sample) : S_OK;
}

} // namespace zelto
