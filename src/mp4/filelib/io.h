// An open file behind an I/O provider, read and written at absolute positions.
#pragma once

#include "mp4/filelib/filelib.h"

#include <optional>

namespace zelto::filelib {

class Io {
public:
    Io() = default;
    Io(const Io&) = delete;
    Io& operator=(const Io&) = delete;
    ~Io();

    Status Open(const ZM4F_OpenParams& params, OpenMode mode);
    Status Close();

    Status Tell(uint64_t& position);
    Status Size(uint64_t& size);
    Status Read(uint64_t position, std::span<uint8_t> buffer);
    Status Write(uint64_t position, ByteSpan bytes);

private:
    ZM4F_IoProvider m_provider;
    void* m_user = nullptr;
    std::optional<void*> m_handle;
    // Where a write can follow without a seek; unknown after a read or a failure.
    std::optional<uint64_t> m_writePosition;
};

} // namespace zelto::filelib
