// What only Linux lets a test arrange or count: a disk that fills up, and a process's holdings.

#include "tests/support/deadline.h"
#include "tests/system/in_process.h"

#include <gmock/gmock.h>

#include <malloc.h>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

TEST(FullDisk, InMidStreamOrInTheLastBytesIsAnErrorInEveryContainer)
{
    const TempFolder folder;
    const auto input = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 4 -c:v ffv1 -c:a flac");
    for (const char* profile : {"Portable", "Generic AVI", "Flash Video (FLV)", "90000005"}) {
        const Command encode =
            Program() + kSmall + Command{"--profile", profile, input, folder / "out"};
        ToolOutput(encode);
        const int size = static_cast<int>(fs::file_size(folder / "out"));
        // Within the header that the other muxers write before the media, the file would hold no
        // stream, and is not kept; the MP4 muxer's media follow its first box. Past that, the file
        // holds what was taken.
        constexpr int kWithinHeader = 200;
        const bool mediaFirst = std::string_view(profile) == "Portable";
        for (const int room : {kWithinHeader, size / 2, size - 300}) {
            fs::remove(folder / "out");
            // Past its limit on file sizes a process's writes fail as on a full disk.
            const ToolResult result = RunTool(Command{"env", "--ignore-signal=XFSZ", "prlimit",
                                                      "--fsize=" + std::to_string(room)} +
                                              encode);
            EXPECT_EQ(result.status, 1) << profile << " with room for " << room << " of " << size;
            EXPECT_THAT(result.errors, testing::HasSubstr(": the disk is full (0x80030070)"))
                << profile << " with room for " << room;
            EXPECT_EQ(fs::exists(folder / "out"), room != kWithinHeader || mediaFirst)
                << profile << " with room for " << room;
        }
    }
}

TEST(BrokenDisk, AWriteThatFailsIsNamedAnErrorOfTheDevice)
{
    const TempFolder folder;
    const auto input = MakeClip(folder / "in.mkv", kPictures + kSound + "-t 4 -c:v ffv1 -c:a flac");
    const fs::path output = fs::canonical(folder.Path()) / "out.mp4";
    const Command encode = Program() + kSmall + Command{input, output};
    ToolOutput(encode);
    const auto size = fs::file_size(output);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const Command broken{
        "env", "LD_PRELOAD=" ZELTO_BROKEN_DISK, "ZELTO_BROKEN_FILE=" + output.string(),
        // The sanitizer's library would otherwise have to come first.
        std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":verify_asan_link_order=0"};
    const Bytes written = ReadBytes(output);
    const std::uintmax_t fileType = std::uintmax_t(written.at(2)) << 8 | written.at(3);
    // From the first bytes, from the end of the box that names the file's type, where the media
    // would begin, in mid-stream, and in the movie header at the end. A file that holds nothing of
    // the streams is not kept; one that holds what was taken is.
    const struct {
        std::uintmax_t from;
        const char* reason;
        bool kept;
    } kCases[] = {{0, "cannot start to write", false},
                  {fileType, "encoding failed", false},
                  {size / 2, "encoding failed", true},
                  {size - 300, "cannot finish", true}};
    for (const auto& [from, reason, kept] : kCases) {
        fs::remove(output);
        const ToolResult result =
            RunTool(broken + Command{"ZELTO_BROKEN_FROM=" + std::to_string(from)} + encode);
        EXPECT_EQ(result.status, 1) << from << " of " << size;
        EXPECT_THAT(result.errors,
                    testing::AllOf(testing::HasSubstr(reason),
                                   testing::HasSubstr(
                                       ": an input or output error of the device (0x8007045D)")))
            << from << " of " << size;
        EXPECT_EQ(fs::exists(output), kept) << from << " of " << size;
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
