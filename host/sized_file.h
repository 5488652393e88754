// A file opened to be read at its offsets, with its length known, as the host reads the headers
// whose statements FFmpeg's libraries do not pass on.
#pragma once

#include "platform/text.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelto::host {

struct SizedFile {
    /// Not open where the file cannot be read, or its length not learned.
    explicit SizedFile(const std::string& path)
    {
        const std::filesystem::path file = ToPath(FromUtf8(path));
        std::error_code error;
        length = std::filesystem::file_size(file, error);
        if (!error)
            in.open(file, std::ios::binary);
    }

    std::ifstream in;
    std::uint64_t length = 0;
};

} // namespace zelto::host
