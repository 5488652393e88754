/*
 * Holds a stream's unread bytes and sample times, both by absolute stream position, so dropping
 * read bytes in Append leaves the stamps valid.
 */
#include "mp4/stream_buffer.h"

namespace zelto {

void StreamBuffer::Append(const TrackInput& input)
{
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + m_read);
    m_read = 0;
    const uint64_t begin = m_position + m_bytes.size();
    m_bytes.insert(m_bytes.end(), input.data.begin(), input.data.end());
    if (input.start && !input.data.empty())
        m_stamps.push_back({begin, begin + input.data.size(), *input.start});
}

void StreamBuffer::Skip(size_t count)
{
    m_read += count;
    m_position += count;
    // `end` is exclusive: with stamps over 0 to 10 and 10 to 15, skipping 10 bytes drops only the
    // first.
    while (!m_stamps.empty() && m_stamps.front().end <= m_position)
        m_stamps.pop_front();
}

std::optional<REFERENCE_TIME> StreamBuffer::TakeTime()
{
    if (m_stamps.empty() || m_stamps.front().begin > m_position)
        return std::nullopt;
    const REFERENCE_TIME time = m_stamps.front().time;
    m_stamps.pop_front();
    return time;
}

} // namespace zelto
