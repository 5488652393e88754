// How much memory the subtitle engine takes for a file. The program counts every allocation, so it
// has no other tests.

#include "encoders/subtitles/engine.h"
#include "encoders/subtitles/parsers.h"
#include "platform/text.h"
#include "tests/support/check.h"
#include "tests/support/counted_allocations.h"
#include "tests/support/files.h"
#include "tests/support/subtitle_files.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zelto::test {
namespace {

TEST(SubtitleMemory, ReadingAFileTakesAtMostSevenTimesItsSize)
{
    constexpr int64_t kMostTimesTheFile = 7;
    const TempFolder folder;
    const struct {
        const char* name;
        std::string text;
    } files[] = {
        {"stacked.srt", OverlappingSubRip(80'000)},
        {"shortest.sub",
         [] {
             std::string text;
             for (int frame = 0; frame < 400'000; frame += 2)
                 text += '{' + std::to_string(frame) + "}{" + std::to_string(frame + 1) + "}ab\n";
             return text;
         }()},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        WriteText(folder / name, text);
        const auto engine = MakeObject<CSubpic>();
        const int64_t before = StartPeak();
        ASSERT_OK(engine->LoadFile(FromPath(folder / name).c_str(), 25));
        LONG count = 0;
        ASSERT_OK(engine->GetCount(&count));
        SubtitleEntry entry;
        ASSERT_OK(engine->GetEntry(count - 1, &entry));
        const int64_t taken = PeakBytes() - before;
        std::printf("%s took %.1f times its size\n", name, double(taken) / double(text.size()));
        EXPECT_LE(taken, kMostTimesTheFile * int64_t(text.size()))
            << double(taken) / double(text.size()) << " times the file";
    }
}

} // namespace
} // namespace zelto::test
