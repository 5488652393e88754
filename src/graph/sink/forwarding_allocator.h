// The allocator that a pin of the sink offers upstream. It outlasts the private graphs: while there
// is one it stands for that graph's first allocator, so that samples enter without a copy; between
// runs it only remembers what was asked of it. Any thread may call it.
#pragma once

#include "baseclasses/unknown.h"

#include <dshow.h>

#include <mutex>

namespace zelto {

class ForwardingAllocator final : public ComObject<IMemAllocator> {
public:
    /// Null ends the forwarding.
    void ForwardTo(IMemAllocator* target);
    void Remember(const ALLOCATOR_PROPERTIES& request);

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request,
                               ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

private:
    ComPtr<IMemAllocator> Target();

    std::mutex m_lock; // never held during a call to the target, which may wait
    ComPtr<IMemAllocator> m_target;
    ALLOCATOR_PROPERTIES m_request{};
};

} // namespace zelto
