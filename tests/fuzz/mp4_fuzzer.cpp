// Reads any bytes as a movie. One that is accepted for appending must also be readable afterwards.

#include "tests/mp4/filelib/memory_file.h"

#include <cstdlib>

using namespace zelto::filelib;

namespace {

// Tries both origins with both targets on every track. The results are dropped, as a refused
// position is a fair outcome here.
void MoveAround(ZM4F_File& file)
{
    for (const Track& track : file.movie.tracks) {
        for (const auto origin : {SeekOrigin::AfterSample, SeekOrigin::Time}) {
            for (const auto target : {SeekTarget::AnySample, SeekTarget::SyncAtOrBefore}) {
                // Built anew for each combination, so that nothing a call leaves in it reaches the
                // next.
                ReadCursor cursor{.sample = track.tables.SampleCount() - 1, .time = 1000};
                static_cast<void>(
                    ZM4F_PositionCursor(&file, track.tkhd.id, origin, target, cursor));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile memory{{data, data + size}};
    FilePtr file;
    for (const auto mode : {OpenMode::ReadHeaders, OpenMode::Read}) {
        if (memory.Open(file, mode) == Status::Ok)
            MoveAround(*file);
    }
    // A file refused for appending must be left as it was, byte for byte.
    if (memory.Open(file, OpenMode::Append) != Status::Ok) {
        if (!std::ranges::equal(memory.bytes, ByteSpan{data, size}))
            std::abort();
        return 0;
    }

    const ZM4F_Sample sample{.data = {data, 4}, .duration = 2, .compositionOffset = 1};
    for (const Track& track : file->movie.tracks)
        static_cast<void>(ZM4F_WriteSample(file.get(), track.tkhd.id, &sample));
    // release() gives up ownership before the close, and the order of the two tests has the file
    // closed before it is read back.
    if (ZM4F_Close(file.release()) != Status::Ok || memory.Open(file, OpenMode::Read) != Status::Ok)
        std::abort();
    return 0;
}
