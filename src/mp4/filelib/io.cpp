/*
 * Carries the library's reads and writes to the caller's callbacks, or to stdio functions of the
 * same form. Opening settles on one set, and the calls after it use that set with the handle it
 * returned. Reads and writes name their position, and the end of the last write is remembered so
 * that writes in sequence need no seek.
 */
#include "mp4/filelib/io.h"

#include <cstdio>
#include <utility>

namespace zelto::filelib {
namespace {

Status IoResult(bool succeeded)
{
    return succeeded ? Status::Ok : Status::IoError;
}

FILE* Stream(void* handle)
{
    return static_cast<FILE*>(handle);
}

Status StdioOpen(const void* path, void** handle, OpenMode mode, void*)
{
    if (!path)
        return Status::BadArgument;
    // "wb" empties an existing file, while "r+b" keeps its contents and fails if there is none.
    const char* access = mode == OpenMode::Create ? "wb" : mode == OpenMode::Append ? "r+b" : "rb";
    *handle = std::fopen(static_cast<const char*>(path), access);
    return IoResult(*handle);
}

Status StdioClose(void* handle, void*)
{
    // A failed flush loses bytes whose writes had succeeded.
    const bool intact = !std::ferror(Stream(handle));
    // fclose stands first in the test so that it runs even after an earlier stream error; the
    // error flag is fetched before it because the stream is gone afterwards.
    return IoResult(std::fclose(Stream(handle)) == 0 && intact);
}

Status StdioSeek(void* handle, const uint64_t* position, void*)
{
    if (!std::in_range<int64_t>(*position))
        return Status::BadArgument;
    return IoResult(fseeko64(Stream(handle), static_cast<int64_t>(*position), SEEK_SET) == 0);
}

Status StdioTell(void* handle, uint64_t* position, void*)
{
    const int64_t result = ftello64(Stream(handle));
    *position = static_cast<uint64_t>(result);
    return IoResult(result >= 0);
}

Status StdioSize(void* handle, uint64_t* size, void* user)
{
    // Measuring moves the stream to its end, so the position is noted first and restored last.
    uint64_t position = 0;
    ZM4F_RETURN_IF_FAILED(StdioTell(handle, &position, user));
    ZM4F_RETURN_IF_FAILED(IoResult(fseeko64(Stream(handle), 0, SEEK_END) == 0));
    ZM4F_RETURN_IF_FAILED(StdioTell(handle, size, user));
    return StdioSeek(handle, &position, user);
}

Status StdioRead(void* handle, void* buffer, uint32_t count, void*)
{
    return IoResult(std::fread(buffer, 1, count, Stream(handle)) == count);
}

Status StdioWrite(void* handle, const void* buffer, uint32_t count, void*)
{
    return IoResult(std::fwrite(buffer, 1, count, Stream(handle)) == count);
}

constexpr ZM4F_IoProvider ZM4F_FileIo{StdioOpen, StdioClose, StdioSeek, StdioTell,
                                      StdioSize, StdioRead,  StdioWrite};

// The callbacks are taken as a whole or not at all, since a handle from one provider means nothing
// to another. A missing write matters only in the modes that write.
bool Serves(const ZM4F_IoProvider& io, OpenMode mode)
{
    const bool writes = mode == OpenMode::Create || mode == OpenMode::Append;
    return io.open && io.close && io.seek && io.tell && io.size && io.read && (io.write || !writes);
}

} // namespace

Io::~Io()
{
    // Only a file that has already reported a failure is still open here.
    static_cast<void>(Close());
}

Status Io::Open(const ZM4F_OpenParams& params, OpenMode mode)
{
    m_provider = Serves(params.io, mode) ? params.io : ZM4F_FileIo;
    m_user = params.user;
    void* handle = nullptr;
    ZM4F_RETURN_IF_FAILED(m_provider.open(params.pathOrHandle, &handle, mode, m_user));
    // Stored only once the open has succeeded, so a failed open leaves nothing to close. The
    // handle is optional because a provider may use null as a valid one.
    m_handle = handle;
    return Status::Ok;
}

Status Io::Close()
{
    // The handle is cleared before the callback runs, so a second Close, such as the destructor's,
    // does nothing and returns Ok.
    const auto handle = std::exchange(m_handle, std::nullopt);
    return handle ? m_provider.close(*handle, m_user) : Status::Ok;
}

Status Io::Tell(uint64_t& position)
{
    return m_provider.tell(*m_handle, &position, m_user);
}

Status Io::Size(uint64_t& size)
{
    m_writePosition.reset();
    return m_provider.size(*m_handle, &size, m_user);
}

Status Io::Read(uint64_t position, std::span<uint8_t> buffer)
{
    // Forgetting the position makes the next write seek. The stream has moved, and stdio also
    // requires a seek between reading and writing on one stream.
    m_writePosition.reset();
    ZM4F_RETURN_IF_FAILED(m_provider.seek(*m_handle, &position, m_user));
    return m_provider.read(*m_handle, buffer.data(), static_cast<uint32_t>(buffer.size()), m_user);
}

Status Io::Write(uint64_t position, ByteSpan bytes)
{
    if (bytes.empty())
        return Status::Ok;
    if (!std::in_range<uint32_t>(bytes.size()))
        return Status::BadArgument;
    // After 100 bytes written at 1000 the remembered position is 1100, so a write at 1100 skips
    // the seek and one at 1200 does not. The exchange clears it first, so after a failure the next
    // write seeks again.
    if (std::exchange(m_writePosition, std::nullopt) != position)
        ZM4F_RETURN_IF_FAILED(m_provider.seek(*m_handle, &position, m_user));
    ZM4F_RETURN_IF_FAILED(
        m_provider.write(*m_handle, bytes.data(), static_cast<uint32_t>(bytes.size()), m_user));
    m_writePosition = position + bytes.size();
    return Status::Ok;
}

} // namespace zelto::filelib
