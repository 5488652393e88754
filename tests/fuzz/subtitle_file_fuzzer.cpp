// Any bytes give entries with terminated texts, or an error.

#include "encoders/subtitles/parsers.h"

#include <cstdint>
#include <cstdlib>

using namespace zelto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The slowest rate gives the largest times.
    const double rate = size % 2 ? 23.976 : 0.001;
    for (SubtitleParser* parse : {ParseSrtFile, ParseSubFile}) {
        std::vector<SubtitleEntry> entries;
        parse({reinterpret_cast<const char*>(data), size}, rate, entries);
        for (const SubtitleEntry& entry : entries) {
            if (std::end(entry.text)[-1] != 0)
                std::abort();
        }
    }
    return 0;
}
