// SubRip files of many cues, made for tests.
#pragma once

#include <cstdio>
#include <string>

namespace zelto::test {

/// Cues "Line 0", "Line 1" and on, each 10 ms after the one before and all on show until 99:00:00,
/// as many as `count` or as `bytes` hold.
inline std::string OverlappingSubRip(size_t count, size_t bytes = std::string::npos)
{
    std::string file;
    for (size_t i = 0; i < count; ++i) {
        const size_t ms = i * 10;
        char cue[96];
        const int length = std::snprintf(
            cue, sizeof cue, "%zu\n%02zu:%02zu:%02zu,%03zu --> 99:00:00,000\nLine %zu\n\n", i + 1,
            ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60, ms % 1000, i);
        if (file.size() + size_t(length) > bytes)
            break;
        file.append(cue, size_t(length));
    }
    return file;
}

} // namespace zelto::test
