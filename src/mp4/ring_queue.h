// A track's samples on their way to the file, and the times that they span. The ring grows as
// needed, up to kMostQueuedSamples + 1 slots at a time; a sample's copy is freed when it leaves,
// so the ring holds no more data than it has queued. The muxer core's lock guards it.
#pragma once

#include "mp4/media.h"

namespace zelto {

/// What all the track queues of a muxer together may hold before the earliest samples are written
/// whatever the other tracks hold.
inline constexpr size_t kMostQueuedBytes = size_t{32} << 20;
inline constexpr size_t kMostQueuedSamples = 8192;

/// Which end of the first sample is the queue's head time.
enum class HeadEdge { Start, End };

class CRingQueue {
public:
    /// Empties the queue. The timescale is not 0.
    void Init(uint32_t timescale, REFERENCE_TIME start, HeadEdge edge = HeadEdge::Start);

    bool IsEmpty() const { return m_count == 0; }
    size_t Count() const { return m_count; }
    /// Of the queued samples' data.
    size_t Bytes() const { return m_bytes; }
    /// What the ring has allocated: for its samples' data, and in slots.
    size_t HeldBytes() const;
    size_t SlotCount() const { return m_slots.size(); }
    /// Copies the sample and its data.
    void Push(const ZM4F_Sample& sample);
    /// These two are not for an empty queue.
    const ZM4F_Sample& Front() const { return m_slots[m_first].sample; }
    void Pop();

    REFERENCE_TIME HeadTime() const;
    /// The end of the last sample pushed.
    REFERENCE_TIME PushedEndTime() const { return m_start + Units(m_pushed); }

private:
    struct Slot {
        ZM4F_Sample sample; // points into `bytes`, also after a move
        ByteVector bytes;
    };

    static void Release(Slot& slot);
    REFERENCE_TIME Units(int64_t ticks) const
    {
        return Rescale(ticks, m_timescale, kUnitsPerSecond);
    }

    std::vector<Slot> m_slots;
    size_t m_first = 0;
    size_t m_count = 0;
    size_t m_bytes = 0;
    uint32_t m_timescale = 1;
    REFERENCE_TIME m_start = 0;
    HeadEdge m_edge = HeadEdge::Start;
    int64_t m_pushed = 0; // durations, in ticks
    int64_t m_popped = 0;
};

} // namespace zelto
