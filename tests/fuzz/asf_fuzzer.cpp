// Reads any bytes as the header of an ASF file.

#include "tests/mp4/filelib/memory_file.h"

using namespace zelto::filelib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile memory{{data, data + size}};
    FilePtr file;
    static_cast<void>(memory.Open(file, OpenMode::ReadHeaders));
    return 0;
}
