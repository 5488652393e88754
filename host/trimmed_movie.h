// A movie whose header a cut ran through within one of its tracks, as FFmpeg's libraries are to
// read it: the file seen ends before that track, and the header's size says so, so that the tracks
// before the cut are read and the rest left out. Nothing but the few bytes of that size is changed,
// nor is anything copied. The reader that opens the file uses it on its own thread.
#pragma once

#include "host/ffmpeg.h"
#include "host/movie_header.h"
#include "host/sized_file.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace zelto::host {

class TrimmedMovie {
public:
    /// Whether the cut leaves whole tracks, and the media they point to before the header.
    static bool Fits(const MovieLayout& movie);

    TrimmedMovie(const std::string& path, const MovieLayout& movie);
    TrimmedMovie(const TrimmedMovie&) = delete;
    TrimmedMovie& operator=(const TrimmedMovie&) = delete;

    /// For the file's AVFormatContext, which is to be closed before this view goes.
    AVIOContext* Io() const { return m_io.get(); }

private:
    static int Read(void* opaque, uint8_t* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    struct IoFree {
        void operator()(AVIOContext* io) const;
    };

    SizedFile m_file;
    std::uint64_t m_length = 0; // of the file as it is seen
    std::uint64_t m_at = 0;
    std::uint64_t m_sizeAt = 0; // of the header's size field
    std::array<std::uint8_t, sizeof(std::uint64_t)> m_size{};
    std::size_t m_sizeBytes = 0;
    std::unique_ptr<AVIOContext, IoFree> m_io;
};

} // namespace zelto::host
