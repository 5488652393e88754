/*
 * Collects an encoder's output on the library's threads for another thread to fetch. Released
 * bytes pile up in m_current, and the end of a frame moves them, with the frame's info, into
 * m_units, from which Take removes the oldest first. One mutex guards this state, and each
 * callback that changes it wakes WaitForPictures.
 */
#include "encoders/nvidia/unit_queue.h"

#include "baseclasses/result.h"

#include <dshow.h>

#include <utility>

namespace zelto::nvidia {

// Filled by position, so the order must follow the members of NVCallbacks.
const NVCallbacks UnitQueue::kCallbacks{OnAcquireBitstream, OnReleaseBitstream, OnBeginFrame,
                                        OnEndFrame};

HRESULT UnitQueue::Status()
{
    const std::scoped_lock lock{m_mutex};
    return m_status;
}

bool UnitQueue::IsEmpty()
{
    const std::scoped_lock lock{m_mutex};
    return m_units.empty();
}

std::optional<UnitQueue::Unit> UnitQueue::Take()
{
    const std::scoped_lock lock{m_mutex};
    if (m_units.empty())
        return std::nullopt;
    Unit unit = std::move(m_units.front());
    m_units.pop_front();
    return unit;
}

std::int64_t UnitQueue::WaitForPictures(std::int64_t wanted, std::chrono::milliseconds limit)
{
    std::unique_lock lock{m_mutex};
    m_changed.wait_for(lock, limit, [&] { return m_ended >= wanted; });
    return m_ended;
}

// A callback has no result, so its failure is kept for the streaming thread.
template <class Body>
void UnitQueue::CallBack(void* user, Body body)
{
    auto* queue = static_cast<UnitQueue*>(user);
    if (!queue)
        return;
    const std::scoped_lock lock{queue->m_mutex};
    // The first failure sticks. Later bodies do not run, so nothing is queued behind a lost
    // picture.
    if (SUCCEEDED(queue->m_status))
        queue->m_status = Guarded([&] { return body(*queue); });
    queue->m_changed.notify_all();
}

BYTE* WINAPI UnitQueue::OnAcquireBitstream(int* size, void* user)
{
    auto* queue = static_cast<UnitQueue*>(user);
    *size = queue ? static_cast<int>(queue->m_bitstream.size()) : 0;
    return queue ? queue->m_bitstream.data() : nullptr;
}

void WINAPI UnitQueue::OnReleaseBitstream(int bytes, BYTE*, void* user)
{
    CallBack(user, [&](UnitQueue& queue) {
        // Checked before the iterator arithmetic, which must not pass the buffer's end. Zero bytes
        // append nothing.
        if (bytes < 0 || bytes > std::ssize(queue.m_bitstream))
            return VFW_E_BUFFER_OVERFLOW;
        const auto written = queue.m_bitstream.begin();
        queue.m_current.insert(queue.m_current.end(), written, written + bytes);
        return S_OK;
    });
}

void WINAPI UnitQueue::OnEndFrame(const NVFrameInfo* info, void* user)
{
    CallBack(user, [&](UnitQueue& queue) {
        // Pictures without bytes count too, so there may be fewer units than pictures ended.
        ++queue.m_ended;
        if (!queue.m_current.empty())
            queue.m_units.push_back({std::exchange(queue.m_current, {}), *info});
        return S_OK;
    });
}

} // namespace zelto::nvidia
