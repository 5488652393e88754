// What an ASF file's header states of the whole file. FFmpeg's libraries keep it to themselves
// once the file is shorter than the header says, which is just when a reader needs it.
#pragma once

#include <dshow.h>

#include <cstdint>
#include <string>

namespace zelto::host {

struct AsfStatement {
    REFERENCE_TIME length = 0; // of the content, without the preroll
    std::uint64_t bytes = 0;
};

/// Zeros where the file is no ASF file, or is a broadcast, which states neither.
AsfStatement ReadAsfStatement(const std::string& path);

} // namespace zelto::host
