/*
 * Serves a shortened, patched view of a file to FFmpeg through a custom AVIOContext. The
 * constructor works out the visible length and the replacement size bytes, relying on the
 * conditions that Fits tests. Read and Seek are callbacks on the same object and share the
 * position m_at, which Seek moves without touching the file.
 */
#include "host/trimmed_movie.h"

#include <algorithm>
#include <limits>

namespace zelto::host {
namespace {

constexpr int kBufferSize = 64 * 1024;
constexpr std::uint64_t kSizeFieldSize = 4;
constexpr std::uint64_t kLargeSizeAt = 8; // after the 32-bit size of 1 and the type

} // namespace

// The size field is overwritten in place and cannot grow, so without a 64-bit field the new size
// must fit in 32 bits.
bool TrimmedMovie::Fits(const MovieLayout& movie)
{
    return movie.cut == MovieLayout::Cut::InHeader && movie.mediaFirst && movie.wholeTracks > 0 &&
           movie.cutAt > movie.headerAt &&
           (movie.largeHeader ||
            movie.cutAt - movie.headerAt <= std::numeric_limits<std::uint32_t>::max());
}

TrimmedMovie::TrimmedMovie(const std::string& path, const MovieLayout& movie)
    : m_file(path), m_length(std::min(movie.cutAt, m_file.length)),
      m_sizeAt(movie.largeHeader ? movie.headerAt + kLargeSizeAt : movie.headerAt),
      m_sizeBytes(movie.largeHeader ? sizeof(std::uint64_t) : kSizeFieldSize)
{
    // Stored big-endian, filled from the last byte back: 0x1234 in four bytes becomes 00 00 12 34.
    std::uint64_t size = movie.cutAt - movie.headerAt;
    for (std::size_t i = m_sizeBytes; i-- > 0; size >>= 8)
        m_size[i] = static_cast<std::uint8_t>(size);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        throw std::bad_alloc();
    m_io.reset(avio_alloc_context(buffer, kBufferSize, 0, this, Read, nullptr, Seek));
    if (!m_io) {
        av_free(buffer);
        throw std::bad_alloc();
    }
}

void TrimmedMovie::IoFree::operator()(AVIOContext* io) const
{
    // FFmpeg may have replaced the buffer first given, and freeing the context does not free it,
    // so the current one goes first.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

// Reads may start inside the size field: with four bytes at 100, a read at 102 patches buffer[0]
// and buffer[1] from m_size[2] and m_size[3].
int TrimmedMovie::Read(void* opaque, uint8_t* buffer, int size)
{
    auto& self = *static_cast<TrimmedMovie*>(opaque);
    if (self.m_at >= self.m_length || size <= 0)
        return AVERROR_EOF;
    const auto wanted = static_cast<std::streamsize>(
        std::min<std::uint64_t>(std::uint64_t(size), self.m_length - self.m_at));
    // An earlier short read leaves failbit set, which would make seekg fail.
    self.m_file.in.clear();
    if (!self.m_file.in.seekg(static_cast<std::streamoff>(self.m_at)))
        return AVERROR(EIO);
    self.m_file.in.read(reinterpret_cast<char*>(buffer), wanted);
    const auto got = static_cast<std::uint64_t>(self.m_file.in.gcount());
    if (got == 0)
        return AVERROR(EIO);
    // The header's size, where the bytes read hold some of it.
    for (std::uint64_t at = std::max(self.m_at, self.m_sizeAt);
         at < std::min(self.m_at + got, self.m_sizeAt + self.m_sizeBytes); ++at)
        buffer[at - self.m_at] = self.m_size[at - self.m_sizeAt];
    self.m_at += got;
    return static_cast<int>(got);
}

int64_t TrimmedMovie::Seek(void* opaque, int64_t offset, int whence)
{
    auto& self = *static_cast<TrimmedMovie*>(opaque);
    const auto length = static_cast<int64_t>(self.m_length);
    int64_t to = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return length;
    case SEEK_SET:
        to = offset;
        break;
    case SEEK_CUR:
        to = av_sat_add64(static_cast<int64_t>(self.m_at), offset);
        break;
    case SEEK_END:
        to = av_sat_add64(length, offset);
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (to < 0)
        return AVERROR(EINVAL);
    // A position past the end is accepted; the next Read then reports the end of the file.
    self.m_at = static_cast<std::uint64_t>(to);
    return to;
}

} // namespace zelto::host
