// Reads any bytes as an AVI file: its headers, by its indexes, and by scanning.

#include "tests/mp4/filelib/memory_file.h"

using namespace zelto::filelib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile memory{{data, data + size}};
    FilePtr file;
    static_cast<void>(memory.Open(file, OpenMode::ReadHeaders));
    for (const bool scan : {false, true})
        static_cast<void>(memory.Open(file, OpenMode::Read, {.avi = {.scan = scan}}));
    return 0;
}
