/*
 * Wraps a binary file stream for callers that want plain results: true or false, or a count with
 * kFailed. Open picks one direction, so going from writing to reading takes another Open.
 */
#include "encoders/statistics_file.h"

#include "platform/text.h"

#include <limits>

namespace zelto {

bool StatisticsFile::Open(Access access)
{
    // A stream that is still open would refuse to open again.
    if (!Close())
        return false;
    const auto direction = access == Access::Write ? std::ios::out : std::ios::in;
    m_file.open(ToPath(m_name), direction | std::ios::binary);
    if (IsOpen() && access == Access::Read)
        m_spent.Reset(m_name);
    return IsOpen();
}

bool StatisticsFile::Close()
{
    return !IsOpen() || m_file.rdbuf()->close();
}

bool StatisticsFile::Seek(std::streamoff offset)
{
    return !m_file.seekg(offset).fail();
}

int StatisticsFile::Read(void* buffer, int bytes)
{
    if (!IsOpen() || bytes < 0 || m_file.read(static_cast<char*>(buffer), bytes).bad())
        return kFailed;
    // A read that meets the end sets the fail bit, and later seeks and reads would fail with it.
    // The count survives clear().
    m_file.clear();
    return static_cast<int>(m_file.gcount());
}

int StatisticsFile::Write(const void* buffer, int bytes)
{
    const bool written =
        bytes >= 0 && m_file.write(static_cast<const char*>(buffer), bytes).flush();
    return written ? bytes : kFailed;
}

int StatisticsFile::Size()
{
    const std::streamoff position = m_file.tellg();
    const std::streamoff size = m_file.seekg(0, std::ios::end).tellg();
    // Goes back to the old position, so that asking for the size does not disturb a read.
    const bool known = Seek(position) && size <= std::numeric_limits<int>::max();
    return known ? static_cast<int>(size) : kFailed;
}

} // namespace zelto
