// What only Linux lets a test arrange or count: a disk that fills up, and a process's holdings.

#include "tests/support/deadline.h"
#include "tests/system/in_process.h"

#include <malloc.h>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

TEST(FullDisk, InMidStreamOrInTheLastBytesIsAnErrorInEveryContainer)
{
    const TempFolder folder;
    const auto input = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 4 -c:v ffv1 -c:a flac");
    for (const char* profile : {"Portable", "Generic AVI", "Flash Video (FLV)", "AVC MKV"}) {
        const Command encode =
            Program() + kSmall + Command{"--profile", profile, input, folder / "out"};
        ToolOutput(encode);
        const int size = static_cast<int>(fs::file_size(folder / "out"));
        for (const int room : {size / 2, size - 300}) {
            // Past its limit on file sizes a process's writes fail as on a full disk.
            const ToolResult result = RunTool(Command{"env", "--ignore-signal=XFSZ", "prlimit",
                                                      "--fsize=" + std::to_string(room)} +
                                              encode);
            EXPECT_EQ(result.status, 1) << profile << " with room for " << room << " of " << size;
        }
    }
}

std::ptrdiff_t CountOf(const char* what)
{
    return std::distance(fs::directory_iterator(fs::path("/proc/self") / what), {});
}

// The asan build also finds every block that is lost.
TEST_F(InProcess, TwoHundredRunsLeaveNoMemoryHandleOrThreadBehind)
{
    input =
        MakeClip(folder / "in.nut", kPictures + kSound + "-t 0.08 -c:v rawvideo -c:a pcm_s16le");
    for (int number = 0; number < 8; ++number)
        Encode(number);
    const auto handles = CountOf("fd"), threads = CountOf("task");
    const size_t memory = mallinfo2().uordblks;
    for (int number = 0; number < 200; ++number)
        Encode(number);
    EXPECT_EQ(CountOf("fd"), handles);
    EXPECT_TRUE(WaitUntil([&] { return CountOf("task") <= threads; }));
    EXPECT_LT(mallinfo2().uordblks, memory + 256 * 1024);
}

} // namespace
} // namespace zelto::test
