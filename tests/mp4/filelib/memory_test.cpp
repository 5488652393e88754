// How much memory the writer keeps for each sample. The program counts every allocation, so it has
// no other tests.

#include "tests/mp4/filelib/memory_file.h"
#include "tests/support/counted_allocations.h"

#include <gtest/gtest.h>

namespace zelto::filelib {
namespace {

// Keeps nothing of what is written but its size.
struct DiscardingFile : MemoryFile {
    uint64_t size = 0;

    // The user value points to the base, as the base's callbacks expect.
    static DiscardingFile& Self(void* user)
    {
        return static_cast<DiscardingFile&>(MemoryFile::Self(user));
    }

    static Status OnSize(void*, uint64_t* size, void* user)
    {
        *size = Self(user).size;
        return Status::Ok;
    }

    static Status OnWrite(void*, const void*, uint32_t count, void* user)
    {
        DiscardingFile& self = Self(user);
        self.position += count;
        self.size = std::max<uint64_t>(self.size, self.position);
        return Status::Ok;
    }

    static constexpr ZM4F_IoProvider kProvider{OnOpen, OnClose, OnSeek, OnTell,
                                               OnSize, OnRead,  OnWrite};
};

TEST(WriterMemory, StaysWithin32BytesForEachSampleAndClosesInLittleMore)
{
    constexpr uint32_t kSamples = 1'000'000;
    constexpr int64_t kMostBytesForEach = 32;
    constexpr uint32_t kDuration = 1024;
    constexpr uint8_t kAacConfig[] = {0x11, 0x90};
    static constexpr uint8_t kBytes[64] = {};

    DiscardingFile sink;
    ZM4F_OpenParams params{.io = DiscardingFile::kProvider,
                           .majorBrand = "mp42",
                           .movieTimescale = 90000,
                           .user = static_cast<MemoryFile*>(&sink)};
    ZM4F_File* file = nullptr;
    ASSERT_EQ(ZM4F_Open(&file, &params, OpenMode::Create), Status::Ok);
    const ZM4F_TrackDesc video{
        .codec = Mpeg4VideoDesc{}, .width = 640, .height = 480, .timescale = 48000};
    const ZM4F_TrackDesc sound{.codec = AacDesc{0, kAacConfig}, .channels = 2, .timescale = 48000};
    const uint32_t tracks[] = {ZM4F_AddTrack(file, &video), ZM4F_AddTrack(file, &sound)};
    const int64_t before = test::StartPeak();

    // Video with reordered pictures of many sizes, and sound, alternating.
    constexpr uint32_t kDelays[] = {1, 3, 0, 0};
    for (uint32_t i = 0; i < kSamples; ++i) {
        const bool isVideo = i % 2 == 0;
        const ZM4F_Sample sample{.data = {kBytes, 16 + i % 47},
                                 .duration = kDuration,
                                 .compositionOffset = isVideo ? kDelays[i / 2 % 4] * kDuration : 0,
                                 .sync = !isVideo || i % 96 == 0};
        ASSERT_EQ(ZM4F_WriteSample(file, tracks[i % 2], &sample), Status::Ok) << i;
    }
    const int64_t written = test::PeakBytes() - before;
    ASSERT_EQ(ZM4F_Close(file), Status::Ok);
    const int64_t closed = test::PeakBytes() - before;

    const int64_t samples = kSamples;
    EXPECT_LE(written, kMostBytesForEach * samples) << written / samples << " bytes while writing";
    EXPECT_LE(closed, kMostBytesForEach * samples) << closed / samples << " bytes at the close";
    // The tables go out in blocks: the header never stands in memory beside them.
    constexpr int64_t kMostBytesToClose = 1 << 20;
    EXPECT_LE(closed - written, kMostBytesToClose) << closed - written << " more bytes to close";
}

} // namespace
} // namespace zelto::filelib
