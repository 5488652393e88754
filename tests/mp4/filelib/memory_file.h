// A file in memory behind the file library's I/O callbacks, for tests, fuzzers and benchmarks.
#pragma once

#include "mp4/filelib/file.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace zelto::filelib {

// The deleter drops the status of the close. Code that needs it releases the pointer and calls
// ZM4F_Close itself, as OpenMovie::Close does.
struct FileCloser {
    void operator()(ZM4F_File* file) const { static_cast<void>(ZM4F_Close(file)); }
};
using FilePtr = std::unique_ptr<ZM4F_File, FileCloser>;

struct MemoryFile {
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

    ByteVector bytes;
    uint64_t badByte = kNever; // a transfer stops and fails there
    uint64_t position = 0;
    int openHandles = 0;

    // Whatever the caller put in io and user is replaced. The callbacks get the address of this
    // object, so it must neither move nor die while the file is open.
    Status Open(FilePtr& file, OpenMode mode, ZM4F_OpenParams params = {})
    {
        params.io = {OnOpen, OnClose, OnSeek, OnTell, OnSize, OnRead, OnWrite};
        params.user = this;
        ZM4F_File* opened = nullptr;
        const Status status = ZM4F_Open(&opened, &params, mode);
        file.reset(opened);
        return status;
    }

    static MemoryFile& Self(void* user) { return *static_cast<MemoryFile*>(user); }

    // Returns how many of the next count bytes lie before badByte. With badByte 100, position 90
    // and count 16 that is 10, and at position 100 it is 0. From a position beyond badByte the
    // unsigned difference wraps round and the whole count is granted.
    uint32_t GoodBytes(uint32_t count) const
    {
        return badByte - position < count ? static_cast<uint32_t>(badByte - position) : count;
    }

    static Status OnOpen(const void*, void**, OpenMode, void* user)
    {
        ++Self(user).openHandles;
        // The bytes stay whatever the mode, even for OpenMode::Create. Only the position goes back
        // to the start.
        Self(user).position = 0;
        return Status::Ok;
    }

    static Status OnClose(void*, void* user)
    {
        --Self(user).openHandles;
        return Status::Ok;
    }

    static Status OnSeek(void*, const uint64_t* position, void* user)
    {
        Self(user).position = *position;
        return Status::Ok;
    }

    static Status OnTell(void*, uint64_t* position, void* user)
    {
        *position = Self(user).position;
        return Status::Ok;
    }

    static Status OnSize(void*, uint64_t* size, void* user)
    {
        *size = Self(user).bytes.size();
        return Status::Ok;
    }

    // All or nothing: a read that crosses the end or badByte copies nothing and leaves the
    // position where it was.
    static Status OnRead(void*, void* buffer, uint32_t count, void* user)
    {
        MemoryFile& self = Self(user);
        if (self.position + count > self.bytes.size() || self.GoodBytes(count) != count)
            return Status::IoError;
        std::copy_n(self.bytes.data() + self.position, count, static_cast<uint8_t*>(buffer));
        self.position += count;
        return Status::Ok;
    }

    // Unlike a read, a failing write stores the bytes before badByte and moves past them.
    static Status OnWrite(void*, const void* buffer, uint32_t count, void* user)
    {
        MemoryFile& self = Self(user);
        const uint32_t good = self.GoodBytes(count);
        // The maximum keeps the tail when a write lands in the middle. A write beyond the end
        // fills the gap with zeros.
        self.bytes.resize(std::max<size_t>(self.bytes.size(), self.position + good));
        std::copy_n(static_cast<const uint8_t*>(buffer), good, self.bytes.data() + self.position);
        self.position += good;
        return good == count ? Status::Ok : Status::IoError;
    }
};

} // namespace zelto::filelib
