#include "mp4/ring_queue.h"

#include <algorithm>

namespace zelto {

void CRingQueue::Init(uint32_t timescale, REFERENCE_TIME start, HeadEdge edge)
{
    m_timescale = timescale;
    m_start = start;
    m_edge = edge;
    for (; m_count > 0; --m_count)
        Release(m_slots[(m_first + m_count - 1) % m_slots.size()]);
    m_first = m_bytes = 0;
    m_pushed = m_popped = 0;
}

void CRingQueue::Push(const ZM4F_Sample& sample)
{
    if (m_count == m_slots.size()) {
        std::ranges::rotate(m_slots, m_slots.begin() + m_first);
        m_first = 0;
        // The core writes as soon as all queues together hold more than kMostQueuedSamples, so
        // one ring needs no more slots than that, unless a caller of its own goes further.
        const size_t grown = std::min(m_count + m_count / 2 + 1, kMostQueuedSamples + 1);
        m_slots.resize(std::max(grown, m_count + 1));
    }
    Slot& slot = m_slots[(m_first + m_count) % m_slots.size()];
    slot.bytes.reserve(1); // the file library wants an address for an empty sample too
    slot.bytes.assign(sample.data.begin(), sample.data.end());
    slot.sample = sample;
    slot.sample.data = slot.bytes;
    ++m_count;
    m_bytes += sample.data.size();
    m_pushed += sample.duration;
}

void CRingQueue::Pop()
{
    m_popped += Front().duration;
    m_bytes -= Front().data.size();
    Release(m_slots[m_first]);
    m_first = (m_first + 1) % m_slots.size();
    --m_count;
}

// Assigning {} would keep the buffer's capacity; a fresh vector frees it.
void CRingQueue::Release(Slot& slot)
{
    ByteVector().swap(slot.bytes);
    slot.sample.data = {};
}

size_t CRingQueue::HeldBytes() const
{
    size_t held = m_slots.capacity() * sizeof(Slot);
    for (const Slot& slot : m_slots)
        held += slot.bytes.capacity();
    return held;
}

REFERENCE_TIME CRingQueue::HeadTime() const
{
    const bool atEnd = m_edge == HeadEdge::End && !IsEmpty();
    return m_start + Units(m_popped) + (atEnd ? Units(Front().duration) : 0);
}

} // namespace zelto
