// The unread bytes of a stream that arrives cut anywhere, and the times of the samples that
// brought them. For a track writer's thread.
#pragma once

#include "mp4/media.h"

#include <deque>

namespace zelto {

enum class MoreData { MayCome, None };

class StreamBuffer {
public:
    /// Ends the life of what Unread gave.
    void Append(const TrackInput& input);
    ByteSpan Unread() const { return ByteSpan(m_bytes).subspan(m_read); }
    void Skip(size_t count);
    bool HasReceived() const { return m_position != 0 || !m_bytes.empty(); }

    /// The time of the sample that brought the next byte, unless it has been taken before.
    std::optional<REFERENCE_TIME> TakeTime();

private:
    struct PendingTimeStamp {
        uint64_t begin; // positions in the stream
        uint64_t end;
        REFERENCE_TIME time;
    };

    ByteVector m_bytes;
    size_t m_read = 0;
    uint64_t m_position = 0; // of the next byte
    std::deque<PendingTimeStamp> m_stamps;
};

} // namespace zelto
