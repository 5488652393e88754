/*
 * Rates a video stream against tables of codec levels and derives missing rate limits from the
 * level found. Demand turns picture size and frame rate into macroblock figures, and LowestLevel
 * walks a table until Fits accepts them. The index it returns is what the lookup methods take, and
 * they answer 0 for an index outside the table. The AdjustRateLimits methods do both steps for the
 * first stream, using the values stored in the parameter set.
 */
#include "profilemodel/codec_levels.h"

#include "core/params.h"

#include <algorithm>

namespace zelto {
namespace {

// Serves both as a row of limits and as a stream's demand. A bit rate of 0 means "no limit" in a
// row, and in a demand it passes every row.
struct Level {
    ULONG macroblockRate;
    ULONG frameSize;   // in macroblocks
    ULONG bitrate = 0; // 0: no limit
    ULONG vbvBufferSize = 0;
};

// ITU-T H.264, table A-1.
constexpr Level kAvcLevels[] = {
    {1485, 99, 64'000},           // 1
    {1485, 99, 128'000},          // 1b
    {3000, 396, 192'000},         // 1.1
    {6000, 396, 384'000},         // 1.2
    {11880, 396, 768'000},        // 1.3
    {11880, 396, 2'000'000},      // 2
    {19800, 792, 4'000'000},      // 2.1
    {20250, 1620, 4'000'000},     // 2.2
    {40500, 1620, 10'000'000},    // 3
    {108000, 3600, 14'000'000},   // 3.1
    {216000, 5120, 20'000'000},   // 3.2
    {245760, 8192, 20'000'000},   // 4
    {245760, 8192, 50'000'000},   // 4.1
    {522240, 8704, 50'000'000},   // 4.2
    {589824, 22080, 135'000'000}, // 5
    {983040, 36864, 240'000'000}, // 5.1
};

// Callers hold indices into this table, so inserting a row shifts the meaning of all that follow.
// The rows from index 13 leave out the last two fields, which makes them accept any bit rate.
constexpr Level kMpeg4Levels[] = {
    {1485, 99, 64'000, 163840},        // simple 0
    {1485, 99, 64'000, 163840},        // 1
    {5940, 396, 128'000, 655360},      // 2
    {11880, 396, 384'000, 655360},     // 3
    {36000, 1200, 4'000'000, 1310720}, // 4a
    {40500, 1620, 8'000'000, 1835008}, // 5
    {2970, 99, 128'000, 163840},       // advanced simple 0
    {2970, 99, 128'000, 163840},       // 1
    {5940, 396, 384'000, 655360},      // 2
    {11880, 396, 768'000, 655360},     // 3
    {11880, 396, 1'500'000, 1064960},  // 3b
    {23760, 792, 3'000'000, 1310720},  // 4
    {48600, 1620, 8'000'000, 1835008}, // 5
    {108000, 3600},                    // as H.264's 3.1
    {216000, 5120},                    // 3.2
    {245760, 8192},                    // 4
    {245760, 8192},                    // 4.1
    {522240, 8704},                    // 4.2
    {589824, 22080},                   // 5
    {983040, 36864},                   // 5.1
};
// Must stay in step with the table: the row just before this index has to be the largest simple
// level, because GetLevelIndex tests that row alone to decide whether a simple level will do.
constexpr int kFirstAdvancedSimpleLevel = 6;

constexpr Level kDefaultLevels[] = {{1485, 99},     {3000, 396},     {6000, 396},    {11880, 396},
                                    {19800, 792},   {20250, 1620},   {48600, 1620},  {108000, 3600},
                                    {153600, 5120}, {183600, 6120},  {244800, 8160}, {245760, 8192},
                                    {522240, 8704}, {589824, 22080}, {983040, 36864}};

// The encoders' rate-control modes that have no use for a peak rate.
constexpr int kAvcModeWithoutPeak = 2;
constexpr int kMpeg4ModeWithoutPeak = 3;
constexpr int kMpeg4ModeWithoutLimits = 1;

// Both groups belong to stream 0, so the rate limits and the MPEG-4 tool check ignore further
// streams.
constexpr char kAvcGroup[] = "avcenc.0";
constexpr char kMpeg4Group[] = "mpeg4enc.0";

// What a stream asks of a decoder.
Level Demand(ULONG width, ULONG height, int timeIncrement, int timeResolution, bool interlaced,
             ULONG bitrate)
{
    const auto blocks = [](std::uint64_t pixels, unsigned size) {
        return (pixels + size - 1) / size;
    };
    // Interlaced pictures are counted in pairs of macroblock rows, one row for each field. A
    // height of 720 gives 45 rows when progressive, but 2 * 23 = 46 when interlaced.
    const std::uint64_t rows = interlaced ? 2 * blocks(height, 32) : blocks(height, 16);
    // The product is formed in 64 bits and capped, because MulDiv takes signed 32-bit numbers. For
    // 1280x720 at 30/1 it is 80 * 45 = 3600 macroblocks, and MulDiv makes that 108000 per second.
    const auto frameSize =
        static_cast<int>(std::min<std::uint64_t>(blocks(width, 16) * rows, INT32_MAX));
    // MulDiv's failure, -1, exceeds every level.
    return {static_cast<ULONG>(MulDiv(frameSize, timeResolution, timeIncrement)),
            static_cast<ULONG>(frameSize), bitrate};
}

// Limits are inclusive: a stream that exactly reaches a level's figures still fits it.
bool Fits(const Level& demand, const Level& level)
{
    return demand.frameSize <= level.frameSize && demand.macroblockRate <= level.macroblockRate &&
           (level.bitrate == 0 || demand.bitrate <= level.bitrate);
}

// The last row is returned without being tested, so the result is a valid index even for a stream
// that exceeds every level. A caller who must know whether the stream fits has to compare the
// limits itself.
int LowestLevel(std::span<const Level> levels, const Level& demand, int first = 0)
{
    int index = first;
    while (index + 1 < std::ssize(levels) && !Fits(demand, levels[index]))
        ++index;
    return index;
}

// An index out of range, negative ones included, yields a row of zeros instead of a read past the
// table.
Level At(std::span<const Level> levels, int index)
{
    return index >= 0 && index < std::ssize(levels) ? levels[index] : Level{};
}

// The size is the one set for the resizer and the rate the one set for the frame rate filter, so
// the level describes the picture after those two.
int LevelOfFirstStream(const CCodecLevel& levels, IZDParamSet* set, int interlaced, ULONG bitrate)
{
    return levels.GetLevelIndex(GetParamUI4(set, "video.size.width", "resizer.0"),
                                GetParamUI4(set, "video.size.height", "resizer.0"),
                                GetParamUI4(set, "video.time.increment", "frame_rate.0"),
                                GetParamUI4(set, "video.time.resolution", "frame_rate.0"),
                                interlaced, bitrate);
}

} // namespace

ULONG CAVCLevels::GetMaxMacroblockRate(int level) const
{
    return At(kAvcLevels, level).macroblockRate;
}

int CAVCLevels::GetLevelIndex(ULONG width, ULONG height, int timeIncrement, int timeResolution,
                              int interlaced, ULONG bitrate) const
{
    return LowestLevel(kAvcLevels,
                       Demand(width, height, timeIncrement, timeResolution, interlaced, bitrate));
}

void CAVCLevels::AdjustRateLimits(int mode, ULONG& peakBitrate) const
{
    // Everything is read before anything is decided, as a read enters a missing key into the set.
    const int interlaced = GetParamInt(m_set, "avc.features.mbaff", kAvcGroup);
    const ULONG ceiling = GetParamUI4(m_set, "video.bitrate.peak", "constraints.avc");
    const ULONG bitrate = GetParamUI4(m_set, "video.bitrate", kAvcGroup);
    const int level = LevelOfFirstStream(*this, m_set, interlaced, bitrate);
    // A peak that is set and not below the bit rate is kept. With a peak of 0, 1280x720
    // progressive at 30 frames and 5'000'000 bit/s lands on index 9, so the peak becomes
    // 14'000'000 or the ceiling, whichever is lower.
    if (mode == kAvcModeWithoutPeak || (peakBitrate != 0 && peakBitrate >= bitrate))
        return;
    peakBitrate = std::min(kAvcLevels[level].bitrate, ceiling);
}

ULONG CMpeg4Levels::GetMaxMacroblockRate(int level) const
{
    return At(kMpeg4Levels, level).macroblockRate;
}

int CMpeg4Levels::GetLevelIndex(ULONG width, ULONG height, int timeIncrement, int timeResolution,
                                int interlaced, ULONG bitrate) const
{
    const Level demand = Demand(width, height, timeIncrement, timeResolution, interlaced, bitrate);
    // Without advanced tools, 640x480 at 30 frames and 3'000'000 bit/s (1200 macroblocks, 36000
    // per second) gets index 4. With one of the tools on, the search starts at 6 and ends at 12.
    // At 10'000'000 bit/s no row with a bit rate limit fits, and the result is 13 either way.
    const bool simple =
        !UsesAdvancedSimpleTools() && Fits(demand, kMpeg4Levels[kFirstAdvancedSimpleLevel - 1]);
    return LowestLevel(kMpeg4Levels, demand, simple ? 0 : kFirstAdvancedSimpleLevel);
}

bool CMpeg4Levels::UsesAdvancedSimpleTools() const
{
    constexpr const char* kTools[] = {
        "mpeg4.features.bi_prediction", "mpeg4.features.quarter_pixel", "mpeg4.mpeg_quantization",
        "mpeg4.features.global_motion_compensation", "mpeg4.features.DctAff"};
    // One tool that is not 0 is enough to rule out the simple levels.
    return std::ranges::any_of(
        kTools, [&](const char* tool) { return GetParamInt(m_set, tool, kMpeg4Group) != 0; });
}

ULONG CMpeg4Levels::GetMaxBitrate(int level) const
{
    return At(kMpeg4Levels, level).bitrate;
}

ULONG CMpeg4Levels::GetVbvBufferSize(int level) const
{
    return At(kMpeg4Levels, level).vbvBufferSize;
}

void CMpeg4Levels::AdjustRateLimits(int mode, ULONG& peakBitrate, ULONG& vbvBufferSize) const
{
    const ULONG ceiling = GetParamUI4(m_set, "video.bitrate.peak", "constraints.mpeg4");
    const ULONG bitrate = GetParamUI4(m_set, "video.bitrate", kMpeg4Group);
    // Interlacing is not taken into account here, unlike for AVC.
    const int level = LevelOfFirstStream(*this, m_set, FALSE, bitrate);
    if (mode == kMpeg4ModeWithoutLimits)
        return;
    // Mode 3 skips the peak but still gets a buffer size below. From index 13 on the table holds 0
    // for both values, so a replaced peak becomes 0 and an empty buffer size stays 0.
    if (mode != kMpeg4ModeWithoutPeak && (peakBitrate == 0 || peakBitrate < bitrate))
        peakBitrate = std::min(GetMaxBitrate(level), ceiling);
    if (vbvBufferSize == 0)
        vbvBufferSize = GetVbvBufferSize(level);
}

ULONG CDefaultLevels::GetMaxMacroblockRate(int level) const
{
    return At(kDefaultLevels, level).macroblockRate;
}

int CDefaultLevels::GetLevelIndex(ULONG width, ULONG height, int timeIncrement, int timeResolution,
                                  int interlaced, ULONG bitrate) const
{
    // This table has no bit rates, so the bitrate argument does not affect the result. 1920x1080
    // at 25 frames needs 8160 macroblocks and 204000 per second, which gives index 10.
    return LowestLevel(kDefaultLevels,
                       Demand(width, height, timeIncrement, timeResolution, interlaced, bitrate));
}

} // namespace zelto
