/*
 * Checks the colour converter's C interface against itself, against libswscale and against
 * arithmetic written out by hand. Picture owns the memory of an image and lends it out as a
 * ZeColorImage; Converter owns a context and turns one Picture into another of the same size.
 * Tests then compare the planes, whose bytes start as kUntouched so that stores in the wrong
 * place, or missing ones, show up. PlacedTarget replaces the target Picture where the address and
 * the stride matter. The last test covers the separate functions that convert YV12 through a
 * PictureDesc.
 */
#include <gmock/gmock.h>

extern "C" {
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <ranges>

#include "colorconv/color.h"
#include "colorconv/converters.h"
#include "colorconv/picture.h"
#include "simd/pixels.h"
#include "tests/support/sample_planes.h"

namespace zelto::colorconv {
namespace {

using testing::Each;
using testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

// The upper end of iota is left out, hence the 1 added to the last format.
constexpr auto kFormats = std::views::iota(int{kYuy2}, kPalette8 + 1);
constexpr uint8_t kUntouched = 0xA5;

// Each plane is an allocation that ends with its last pixel, so the sanitizer sees any overrun.
struct Picture {
    Picture(int format, int width, int height, int padding = 0)
        : format(format), width(width), height(height), padding(padding)
    {
        // Bits per pixel in the first plane, indexed by the format's number, so a new format needs
        // its entry here. Entry 0 belongs to no format.
        constexpr int kBits[] = {0, 16, 16, 8, 8, 8, 8, 32, 32, 24, 16, 1, 4, 8};
        // Rounds up to whole bytes: three pixels of 4 bits are 12 bits and take 2 bytes.
        AddPlane((width * kBits[format] + 7) / 8, height);
        if (format == kNv12) {
            AddPlane(width, height / 2);
        } else if (kBits[format] == 8 && format != kPalette8) {
            // Chroma sizes round down. A picture of 7x1 gets chroma rows of 3 bytes but no rows,
            // and the last column of an odd width has no chroma of its own.
            AddPlane(width / 2, height / 2);
            AddPlane(width / 2, height / 2);
        }
    }

    void AddPlane(int rowBytes, int rows)
    {
        strides.push_back(rowBytes + padding);
        // The last row goes without its padding, which puts the end of the allocation right behind
        // the last pixel: 3 rows of 4 bytes with padding 3 take 3 * 7 - 3 = 18 bytes. Without rows
        // the size must be 0, as the formula would go negative.
        planes.emplace_back(rows ? rows * strides.back() - padding : 0, kUntouched);
    }

    // The noise depends only on the width, the plane's index and its size, so each run gets the
    // same bytes, which the fixed digest relies on. The palette is the same for every Picture.
    // Padding is filled as well, so PaddingIsUntouched is of use for targets only.
    Picture& Randomise()
    {
        for (size_t i = 0; i < planes.size(); ++i)
            planes[i] = test::NoisePlane(planes[i].size(), 7 * width + i);
        std::memcpy(palette.data(), test::NoisePlane(1024, 1).data(), 4 * palette.size());
        return *this;
    }

    bool PaddingIsUntouched() const
    {
        for (size_t i = 0; i < planes.size(); ++i) {
            for (size_t at = 0; at < planes[i].size(); ++at) {
                // The position within the row tells pixels from padding: with 4 bytes of pixels
                // and 3 of padding, offsets 4 to 6 of every 7 must still hold the fill value.
                if (int(at % strides[i]) >= strides[i] - padding && planes[i][at] != kUntouched)
                    return false;
            }
        }
        return true;
    }

    // Lends pointers into this Picture, which must outlive the job and keep its vectors unchanged
    // in size. The palette can be written through it too, and that is how a result receives one.
    ZeColorImage Image()
    {
        ZeColorImage image{format, {}, {}, flip, palette.data(), int(palette.size())};
        for (size_t i = 0; i < planes.size(); ++i) {
            image.planes[i] = planes[i].data();
            image.strides[i] = strides[i];
        }
        return image;
    }

    int format, width, height, padding;
    bool flip = false;
    std::vector<Bytes> planes;
    std::vector<int> strides;
    // An int does not convert to a PaletteEntry, so the braces call the constructor that takes a
    // count: 256 entries, not one.
    std::vector<PaletteEntry> palette{256};
};

struct Options {
    bool interlaced = false;
    // Left at zero, the first member switches the description off and the other members are not
    // even checked; BadJobsAreRefused shows this.
    ZeColorDesc color{};
    bool flip = false;
};

class Converter {
public:
    // The mask limits the processor features that the context may use: 0 leaves the plain code,
    // and the default allows whatever the machine has.
    explicit Converter(uint32_t mask = ~0u) : m_context(ZeColorCreate(&mask), ZeColorDestroy) {}

    int32_t Run(const ZeColorJob& job) { return ZeColorConvert(m_context.get(), &job); }

    // Takes the source by value because Image() needs a Picture it may write to. The result gets
    // the source's padding, and its flip comes from the options, while the source keeps its own. A
    // failed conversion is reported, and the result is still returned.
    Picture To(int format, Picture source, const Options& options = {})
    {
        Picture result(format, source.width, source.height, source.padding);
        result.flip = options.flip;
        EXPECT_EQ(Run({result.Image(), source.Image(), source.width, source.height,
                       options.interlaced, options.color}),
                  kColorOk);
        return result;
    }

private:
    std::unique_ptr<ZeColorContext, decltype(&ZeColorDestroy)> m_context;
};

int Saturate(int value)
{
    return std::clamp(value, 0, 255);
}

TEST(Color, EveryPairGivesTheSameBytesEverywhereAndStaysInsideItsPlanes)
{
    Converter plain(0), narrow(kFeatureMmx), wide;
    test::Digest digest;
    for (const auto& [width, height] :
         {std::pair{1, 1}, {2, 2}, {7, 1}, {3, 3}, {32, 4}, {47, 6}, {82, 7}, {113, 9}}) {
        for (const int from : kFormats) {
            const Picture source = Picture(from, width, height, 3).Randomise();
            for (const int to : kFormats) {
                for (const bool interlaced : {false, true}) {
                    SCOPED_TRACE(testing::Message() << from << " to " << to << " at " << width
                                                    << "x" << height << (interlaced ? "i" : "p"));
                    // Range and matrix vary with the target and the width instead of adding loops:
                    // width 47 gives matrix 1 + 47 % 7 = 6. The formula stays within 1 to 7, since
                    // 0 and 8 are refused. Pictures wider than 40 get a flipped target.
                    const Options options{
                        interlaced, {1, uint8_t(to % 2), uint8_t(1 + width % 7)}, width > 40};
                    // A new context has no earlier picture in its scratch memory; the others do.
                    const Picture expected = Converter(0).To(to, source, options);
                    ASSERT_TRUE(expected.PaddingIsUntouched());
                    // These three contexts live through the whole test, so a result that depended
                    // on what an earlier picture left behind would differ from `expected`. The
                    // comparison covers the padding as well.
                    for (Converter* converter : {&plain, &narrow, &wide})
                        ASSERT_EQ(converter->To(to, source, options).planes, expected.planes);
                    for (const Bytes& plane : expected.planes)
                        digest.Add(plane);
                }
            }
        }
    }
    // The comparisons above only show that the code paths agree with each other; this number ties
    // them to fixed bytes. It also changes when the sizes, the options or the noise change.
    EXPECT_EQ(digest.Value(), 2604581872u);
}

// A target in one block of memory, each plane starting `shift` bytes past a multiple of 64 and each
// row `slack` bytes longer than a multiple of 16. The rest of the block must stay untouched.
class PlacedTarget {
public:
    PlacedTarget(int format, int width, int height, int slack, int shift)
        : m_format(format), m_start(nullptr)
    {
        constexpr size_t kAlignment = 64;
        const auto roundUp = [](size_t bytes, size_t unit) {
            return (bytes + unit - 1) / unit * unit;
        };
        const Picture shape(format, width, height);
        for (size_t i = 0; i < shape.planes.size(); ++i) {
            // The shape has no padding, so its stride is the number of pixel bytes. It must not be
            // 0, as the number of rows is found by dividing by it.
            const size_t rowBytes = shape.strides[i];
            m_planes.push_back({.offset = roundUp(m_size, kAlignment) + shift,
                                .rows = shape.planes[i].size() / rowBytes,
                                .rowBytes = rowBytes,
                                .stride = int(roundUp(rowBytes, 16)) + slack});
            m_size = m_planes.back().offset + m_planes.back().rows * m_planes.back().stride;
        }
        // The spare 64 bytes leave room to move the start up to the next boundary.
        m_block.assign(m_size + kAlignment, kUntouched);
        // Negating the address and keeping the low six bits gives the distance to the next
        // multiple of 64: for an address ending in 0x50 that is 48, and 0 for one already aligned.
        m_start =
            m_block.data() + (-reinterpret_cast<uintptr_t>(m_block.data()) & (kAlignment - 1));
    }

    ZeColorImage Image()
    {
        ZeColorImage image{m_format};
        for (size_t i = 0; i < m_planes.size(); ++i) {
            image.planes[i] = m_start + m_planes[i].offset;
            image.strides[i] = m_planes[i].stride;
        }
        return image;
    }

    // Each plane's pixels, row after row, after a check that nothing else changed.
    std::vector<Bytes> Planes() const
    {
        // Works on a copy, in which each row is blanked once it has been collected. After that the
        // whole copy must consist of the fill value, and whatever does not was stored outside the
        // pixels. Stride and offset drop out of the result, so targets placed differently can be
        // compared.
        Bytes block(m_start, m_start + m_size);
        std::vector<Bytes> planes;
        for (const Plane& plane : m_planes) {
            planes.emplace_back();
            for (size_t row = 0; row < plane.rows; ++row) {
                const auto start = block.begin() + plane.offset + row * plane.stride;
                planes.back().insert(planes.back().end(), start, start + plane.rowBytes);
                std::fill_n(start, plane.rowBytes, kUntouched);
            }
        }
        EXPECT_EQ(std::ranges::count(block, kUntouched), std::ssize(block))
            << "stores outside the pixels";
        return planes;
    }

private:
    struct Plane {
        size_t offset, rows, rowBytes;
        int stride;
    };

    int m_format;
    std::vector<Plane> m_planes;
    size_t m_size = 0;
    Bytes m_block;
    // Points into m_block, so it holds only as long as that vector is not reallocated.
    uint8_t* m_start;
};

TEST(Color, LargeTargetsGetTheSameBytesAtEveryAlignment)
{
    const std::pair<int, int> pairs[] = {
        {kPlanar420, kYuy2},      {kPlanar420, kUyvy},  {kPlanar420, kArgb32}, {kPlanar420, kRgb24},
        {kPlanar420, kRgb565},    {kPlanar420, kNv12},  {kYuy2, kPlanar420},   {kUyvy, kPlanar420},
        {kRgb32, kPlanar420CrCb}, {kRgb24, kPlanar420}, {kRgb565, kPlanar420}, {kNv12, kPlanar420},
        {kRgb32, kYuy2},          {kRgb565, kUyvy}, // in two stages
    };
    for (const auto& [from, to] : pairs) {
        // An odd width, and one that ends in part of a step; the odd one bottom-up and interlaced.
        for (const int width : {1283, 1282}) {
            // The smallest target, planar 4:2:0, takes 1.5 bytes per pixel, so two thirds of the
            // limit in pixels is enough to reach it. The two extra rows make up for what the
            // divisions round off.
            const int height = int(kStreamingBytes * 2 / 3 / width) + 2;
            Picture source = Picture(from, width, height, 3).Randomise();
            source.flip = width % 2;
            const auto convert = [&](uint32_t mask, int slack, int shift) {
                PlacedTarget target(to, width, height, slack, shift);
                ZeColorJob job{target.Image(), source.Image(), width, height, width % 2};
                job.destination.flip = width % 2;
                // Streamed stores need rows at multiples of 16 bytes; others take ordinary ones.
                EXPECT_EQ(ShouldStream(job), slack == 0 && shift % 16 == 0);
                EXPECT_EQ(Converter(mask).Run(job), kColorOk);
                return target.Planes();
            };
            // The reference is the plain code writing to the first placement.
            const std::vector<Bytes> expected = convert(0, 0, 0);
            // The first two placements allow streaming and the last two do not: 3 bytes of slack
            // push later rows off the multiples of 16, and a shift of 8 does so for the first row
            // already.
            for (const auto& [slack, shift] : {std::pair{0, 0}, {0, 16}, {3, 0}, {0, 8}}) {
                SCOPED_TRACE(testing::Message()
                             << from << " to " << to << " at " << width << "x" << height
                             << ", rows " << slack << " past 16, " << shift << " past 64");
                ASSERT_EQ(convert(kFeatureMmx, slack, shift), expected);
                ASSERT_EQ(convert(~0u, slack, shift), expected);
            }
        }
    }
}

TEST(Color, OnlyLargeTargetsAreStreamed)
{
    PlacedTarget target(kYuy2, 1024, int(kStreamingBytes / 2048), 0, 0);
    // A row is 1024 * 2 = 2048 bytes, so this height just reaches the limit and one row less falls
    // below it. The source has a format but no planes: the job is for ShouldStream only and must
    // not be run.
    ZeColorJob job{target.Image(), {kPlanar420}, 1024, int(kStreamingBytes / 2048)};
    EXPECT_TRUE(ShouldStream(job));
    --job.height;
    EXPECT_FALSE(ShouldStream(job));
}

// Rows wider than the piece that a packed row is read in.
TEST(Color, WidePackedRowsGiveTheirLumaAndTheAverageOfTheirChroma)
{
    constexpr int kWidth = 9001;
    const Picture source = Picture(kYuy2, kWidth, 2).Randomise();
    const auto planar = Converter().To(kPlanar420, source).planes;
    const uint8_t* upper = source.planes[0].data();
    const uint8_t* lower = upper + source.strides[0];
    for (int x = 0; x < kWidth - 1; ++x) {
        ASSERT_EQ(planar[0][x], upper[2 * x]) << x;
        // There is no padding, so the second row of luma starts at kWidth.
        ASSERT_EQ(planar[0][kWidth + x], lower[2 * x]) << x;
    }
    // The width is odd, and the last column, which has no chroma partner, is not stored.
    EXPECT_EQ(planar[0][kWidth - 1], kUntouched);
    for (int pair = 0; pair < kWidth / 2; ++pair) {
        for (const int plane : {1, 2}) {
            // A pair is stored as Y, U, Y, V, so plane 1 reads offset 1 and plane 2 offset 3. The
            // average of the two rows rounds halves up.
            const int at = 4 * pair + 2 * plane - 1;
            ASSERT_EQ(planar[plane][pair], (upper[at] + lower[at] + 1) >> 1) << pair;
        }
    }
}

// Decides which formats are compared with libswscale. The planar formats with Cr first share an
// entry with the ordinary one, because PeerTo swaps their plane pointers.
const std::map<int, AVPixelFormat> kPeerFormats{{kYuy2, AV_PIX_FMT_YUYV422},
                                                {kUyvy, AV_PIX_FMT_UYVY422},
                                                {kPlanar420, AV_PIX_FMT_YUV420P},
                                                {kNv12, AV_PIX_FMT_NV12},
                                                {kPlanar420CrCb, AV_PIX_FMT_YUV420P},
                                                {kPlanar420CrCbAlias, AV_PIX_FMT_YUV420P},
                                                {kRgb32, AV_PIX_FMT_BGR0},
                                                {kArgb32, AV_PIX_FMT_BGRA},
                                                {kRgb24, AV_PIX_FMT_BGR24},
                                                {kRgb565, AV_PIX_FMT_RGB565LE},
                                                {kPalette8, AV_PIX_FMT_PAL8}};

Picture PeerTo(int format, Picture source, int matrix = SWS_CS_ITU601, bool fullRange = false)
{
    // libswscale stores whole vectors at aligned addresses, and a 32-bit heap aligns to eight
    // bytes only: it works in copies of its own allocating.
    using Copy = std::unique_ptr<uint8_t[], decltype(&av_free)>;
    const auto copiesOf = [](const Picture& picture) {
        std::vector<Copy> copies;
        for (const Bytes& plane : picture.planes) {
            // The 256 extra bytes take vector accesses that run past the end of the plane.
            copies.emplace_back(static_cast<uint8_t*>(av_malloc(plane.size() + 256)), &av_free);
            std::ranges::copy(plane, copies.back().get());
        }
        return copies;
    };
    const auto planesOf = [](Picture& picture, const std::vector<Copy>& copies) {
        const auto plane = [&](size_t i) { return i < copies.size() ? copies[i].get() : nullptr; };
        // Finds the plane that holds Cb. With Cr first it is plane 2, and 3 - cb then picks plane
        // 1 for Cr; otherwise the two are 1 and 2.
        const size_t cb =
            picture.format == kPlanar420CrCb || picture.format == kPlanar420CrCbAlias ? 2 : 1;
        std::array<uint8_t*, 4> planes{plane(0), plane(cb), plane(3 - cb)};
        if (picture.format == kPalette8)
            planes[1] = reinterpret_cast<uint8_t*>(picture.palette.data());
        return planes;
    };
    Picture result(format, source.width, source.height, source.padding);
    av_log_set_level(AV_LOG_ERROR);
    SwsContext* context = sws_getContext(
        source.width, source.height, kPeerFormats.at(source.format), source.width, source.height,
        kPeerFormats.at(format), SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    const int* table = sws_getCoefficients(matrix);
    // Brightness 0, with contrast and saturation at 1.0 in 16.16 fixed point, so only the matrix
    // and the range have an effect.
    sws_setColorspaceDetails(context, table, fullRange, table, fullRange, 0, 1 << 16, 1 << 16);
    // libswscale reads four strides, and a Picture has one per plane. The added zeros remain in
    // the returned Picture, which does no harm because Image() goes by the number of planes.
    source.strides.resize(4);
    result.strides.resize(4);
    const std::vector<Copy> from = copiesOf(source), to = copiesOf(result);
    EXPECT_EQ(sws_scale(context, planesOf(source, from).data(), source.strides.data(), 0,
                        source.height, planesOf(result, to).data(), result.strides.data()),
              source.height);
    sws_freeContext(context);
    for (size_t i = 0; i < to.size(); ++i)
        std::copy_n(to[i].get(), result.planes[i].size(), result.planes[i].begin());
    return result;
}

// Colours that change slowly, so that where chroma is sampled matters little.
Picture Scene(int format)
{
    constexpr int kWidth = 128, kHeight = 64;
    Picture rgb(kRgb24, kWidth, kHeight);
    Picture indexed(format, kWidth, kHeight);
    for (int i = 0; i < 256; ++i)
        indexed.palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(40 + i / 2), 255};
    for (int y = 0, at = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x, ++at) {
            // Every value stays within a byte: at most 2 * 127 = 254 for blue, at least 250 - 127
            // - 63 = 60 for green and at most 20 + 3 * 63 = 209 for red. The palette index below
            // ends at 127 + 126 = 253.
            std::ranges::copy(std::array{2 * x, 250 - x - y, 20 + 3 * y}, &rgb.planes[0][3 * at]);
            if (format == kPalette8)
                indexed.planes[0][at] = x + 2 * y;
        }
    }
    return format == kPalette8 ? indexed : PeerTo(format, rgb);
}

// In levels of eight bits, without the byte that 32-bit RGB leaves undefined.
int LargestDifference(const Picture& a, const Picture& b)
{
    // Green straddles the two bytes of a 5:6:5 pixel, so a single step can turn a low byte of 0xE0
    // into 0x00. Expanding both pictures first gives differences that mean something.
    if (a.format == kRgb565)
        return LargestDifference(PeerTo(kRgb24, a), PeerTo(kRgb24, b));
    int largest = 0;
    for (size_t i = 0; i < a.planes.size(); ++i) {
        for (size_t at = 0; at < a.planes[i].size(); ++at) {
            if (a.format != kRgb32 || at % 4 != 3)
                largest = std::max(largest, std::abs(a.planes[i][at] - b.planes[i][at]));
        }
    }
    return largest;
}

TEST(Color, EveryPairLiesCloseToLibswscale)
{
    for (const int from : std::views::keys(kPeerFormats)) {
        const Picture source = Scene(from);
        // Stops before the palette formats, which serve as sources here but not as targets.
        for (int to = kYuy2; to <= kRgb565; ++to) {
            // 5:6:5 has steps of eight levels, which libswscale dithers and we round.
            const int tolerance = to == kRgb565 ? 9 : from == kRgb565 ? 14 : 5;
            // The same format on both sides must come out as a plain copy, so the source itself is
            // what to expect.
            const Picture expected = to == from ? source : PeerTo(to, source);
            EXPECT_LE(LargestDifference(Converter().To(to, source), expected), tolerance)
                << from << " to " << to;
        }
    }
}

TEST(Color, NarrowIndicesConvertLikeWideOnes)
{
    Picture wide = Picture(kPalette8, 4, 2).Randomise();
    wide.planes[0] = {1, 0, 1, 1, 0, 0, 0, 1};
    // The leftmost pixel sits in the highest bits: 1, 0, 1, 1 is 0xB0 with one bit each and 0x10,
    // 0x11 with four.
    for (const auto& [format, indices] :
         {std::pair{kPalette1, Bytes{0xB0, 0x10}}, {kPalette4, Bytes{0x10, 0x11, 0x00, 0x01}}}) {
        // Randomise gives each Picture the same palette, so equal indices must give equal colours.
        Picture narrow = Picture(format, 4, 2).Randomise();
        narrow.planes[0] = indices;
        for (int to = kYuy2; to <= kRgb565; ++to)
            EXPECT_EQ(Converter().To(to, narrow).planes, Converter().To(to, wide).planes)
                << format << " to " << to;
    }
}

TEST(Color, MatricesAndRangesLieCloseToLibswscale)
{
    const Picture source = Scene(kPlanar420);
    // The same number goes to both converters, so this relies on libswscale's constants matching
    // the matrix numbers of ZeColorDesc.
    for (const uint8_t matrix : {SWS_CS_ITU709, SWS_CS_FCC, SWS_CS_ITU601, SWS_CS_SMPTE240M}) {
        for (const bool full : {false, true}) {
            const Picture ours = Converter().To(kRgb24, source, {.color = {1, full, matrix}});
            EXPECT_LE(LargestDifference(ours, PeerTo(kRgb24, source, matrix, full)), 4)
                << int{matrix} << " " << full;
        }
    }
}

TEST(Color, PlanarToRgbIsExact)
{
    const Picture source = Picture(kPlanar420, 4000, 2).Randomise();
    const Bytes rgb32 = Converter().To(kRgb32, source).planes[0];
    const Bytes rgb565 = Converter().To(kRgb565, source).planes[0];
    for (int x = 0; x < source.width; ++x) {
        const int u = (source.planes[1][x / 2] - 128) * 8;
        const int v = (source.planes[2][x / 2] - 128) * 8;
        // The factor is negative so that the shift, which rounds down, makes the subtraction below
        // round up. Luma 17 gives 8 * -9538 >> 16 = -2 and so adds 2, where a positive factor
        // would add 1.
        const int luma = (source.planes[0][x] - 16) * 8 * -9538 >> 16;
        const int r = Saturate((v * 13075 >> 16) - luma);
        // Both green factors are four times as large as the scale of the others, and the shift by
        // 2 takes that back after the sum. Shifting each product by itself would round
        // differently.
        const int g = Saturate((((v * -26638 >> 16) - (u * 12837 >> 16)) >> 2) - luma);
        const int b = Saturate((u * 16525 >> 16) - luma);
        ASSERT_THAT(std::span(&rgb32[4 * x], 4), ElementsAre(b, g, r, 0));
        // Half a step is added before the low bits are cut off, and saturating afterwards keeps
        // 255 + 4 from overflowing five bits. Red 12 becomes 16 >> 3 = 2 rather than 1.
        ASSERT_EQ(rgb565[2 * x] | rgb565[2 * x + 1] << 8,
                  Saturate(r + 4) >> 3 << 11 | Saturate(g + 2) >> 2 << 5 | Saturate(b + 4) >> 3);
    }
}

TEST(Color, RgbToYuvIsExact)
{
    const Picture source = Picture(kRgb32, 4000, 2).Randomise();
    const auto planar = Converter().To(kPlanar420, source).planes;
    const Bytes packed = Converter().To(kYuy2, source).planes[0];
    // Sums the weighted pixels and rounds once, at the end. The shift is 15 for one pixel, and
    // each doubling of the pixels adds one, which makes the result their average. White gives a
    // luma of (28141 * 255 + 16384 >> 15) + 16 = 235.
    const auto weigh = [&](simd::Weights weights, int shift, std::initializer_list<int> pixels) {
        int sum = 1 << (shift - 1);
        for (const int pixel : pixels) {
            const uint8_t* bgr = &source.planes[0][4 * pixel];
            sum += weights.b * bgr[0] + weights.g * bgr[1] + weights.r * bgr[2];
        }
        return Saturate(weights.offset + (sum >> shift));
    };
    constexpr simd::Weights kY{3208, 16519, 8414, 16};
    constexpr simd::Weights kCb{28784, -19070, -9713, 128};
    constexpr simd::Weights kCr{-4680, -24102, 28784, 128};
    // `below` is the index of the pixel under `x`; the rows have no padding, so it starts at the
    // width.
    for (int x = 0, below = source.width; x < source.width; x += 2, below += 2) {
        ASSERT_EQ(planar[0][below], weigh(kY, 15, {below}));
        ASSERT_EQ(planar[1][x / 2], weigh(kCb, 18, {x, x + 1, below, below + 1}));
        ASSERT_EQ(planar[2][x / 2], weigh(kCr, 18, {x, x + 1, below, below + 1}));
        ASSERT_THAT(std::span(&packed[2 * x], 4),
                    ElementsAre(weigh(kY, 15, {x}), weigh(kCb, 17, {x, x + 1}),
                                weigh(kY, 15, {x + 1}), weigh(kCr, 17, {x, x + 1})));
    }
}

TEST(Color, TheReservedMatrixInFullRangeTakesGreenForLuma)
{
    Picture source(kRgb24, 2, 2);
    // Each pixel is 9, green, 9. Green must come through unchanged at 0 and 255 too, so there is
    // neither an offset nor a scale, and blue and red must not count.
    source.planes[0] = {9, 0, 9, 9, 1, 9, 9, 200, 9, 9, 255, 9};
    EXPECT_THAT(Converter().To(kPlanar420, source, {.color = {1, 1, 3}}).planes[0],
                ElementsAre(0, 1, 200, 255));
}

TEST(Color, EachRowReadsTheChromaRowOfItsField)
{
    const auto chromaRows = [](int height, bool interlaced) {
        Picture source(kPlanar420, 2, height);
        // Each chroma row holds its own number, and the first byte of a UYVY row then tells which
        // one it was read from.
        std::iota(source.planes[1].begin(), source.planes[1].end(), 0);
        const Bytes packed = Converter().To(kUyvy, source, {interlaced}).planes[0];
        Bytes rows;
        for (int y = 0; y < height; ++y)
            rows.push_back(packed[4 * y]);
        return rows;
    };
    // Five rows have two chroma rows, so the last row reuses row 1 instead of reading past the
    // plane.
    EXPECT_THAT(chromaRows(5, false), ElementsAre(0, 0, 1, 1, 1));
    // Chroma rows alternate between the fields: rows 0 and 2 read chroma row 0, while rows 1 and 3
    // read row 1.
    EXPECT_THAT(chromaRows(8, true), ElementsAre(0, 1, 0, 1, 2, 3, 2, 3));
    // With three chroma rows, row 5 would need number 3 and falls back to 1, the last one of its
    // field. The seventh row is not stored.
    EXPECT_THAT(chromaRows(7, true), ElementsAre(0, 1, 0, 1, 2, 1, kUntouched));
}

TEST(Color, ChromaIsAveragedWithinAField)
{
    Picture source(kYuy2, 2, 4);
    source.planes[0] = {1, 10, 2, 0, 3, 21, 4, 0, 5, 31, 6, 0, 7, 40, 8, 0};
    // Neighbouring rows are averaged: (10 + 21 + 1) / 2 = 16 and (31 + 40 + 1) / 2 = 36.
    EXPECT_THAT(Converter().To(kPlanar420, source).planes[1], ElementsAre(16, 36));
    // Rows two apart are averaged: (10 + 31 + 1) / 2 = 21 and (21 + 40 + 1) / 2 = 31. Cr comes
    // first in this format, so these land in the last plane.
    EXPECT_THAT(Converter().To(kPlanar420CrCb, source, {.interlaced = true}).planes,
                ElementsAre(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, Bytes{0, 0}, Bytes{21, 31}));
}

TEST(Color, OnlyRgbPicturesAreStoredBottomUp)
{
    for (const int from : {kYuy2, kPlanar420, kRgb32, kRgb565, kPalette4}) {
        for (const int to : {kUyvy, kPlanar420, kRgb32, kRgb565}) {
            Picture source = Picture(from, 6, 4).Randomise();
            Picture expected = Converter().To(to, source);
            // Both sides are flagged below. Two RGB pictures cancel out and two YUV ones ignore
            // the flag, so only a mixed pair turns upside down. The comparison relies on the
            // palette formats being numbered above kRgb32.
            if ((from >= kRgb32) != (to >= kRgb32)) {
                for (size_t i = 0; i < expected.planes.size(); ++i) {
                    Bytes& plane = expected.planes[i];
                    // Reversing the plane and then each row leaves the rows intact in opposite
                    // order: AB CD becomes DCBA and then CD AB. This needs planes without padding.
                    std::ranges::reverse(plane);
                    for (auto row = plane.begin(); row != plane.end(); row += expected.strides[i])
                        std::reverse(row, row + expected.strides[i]);
                }
            }
            source.flip = true;
            EXPECT_EQ(Converter().To(to, source, {.flip = true}).planes, expected.planes)
                << from << " to " << to;
        }
    }
    Picture column(kPalette8, 1, 3);
    column.planes[0] = {1, 2, 3};
    EXPECT_THAT(Converter().To(kPalette8, column, {.flip = true}).planes[0], ElementsAre(3, 2, 1));
}

TEST(Color, TheFourthByteDependsOnThePair)
{
    // The sources keep their fill value, so a fourth byte of kUntouched means that it was copied
    // from the source.
    for (const auto& [from, to, alpha] : {std::tuple{kPlanar420, kArgb32, 255},
                                          {kRgb32, kArgb32, 255},
                                          {kArgb32, kRgb32, 255},
                                          {kRgb24, kRgb32, 0},
                                          {kPalette8, kRgb32, 0},
                                          {kPalette1, kArgb32, 255},
                                          {kArgb32, kArgb32, kUntouched}})
        EXPECT_EQ(Converter().To(to, Picture(from, 2, 2)).planes[0][3], alpha)
            << from << " to " << to;
}

TEST(Color, PalettesAreReadCopiedAndBlanked)
{
    Picture source(kPalette4, 3, 1);
    // Three indices of four bits, 1, 0 and 9; the last half byte is beyond the width.
    source.planes[0] = {0x10, 0x90};
    // Leaves two entries, and Image() passes on that size. Index 9 lies past the end and must come
    // out black.
    source.palette = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_THAT(Converter().To(kRgb24, source).planes[0], ElementsAre(4, 5, 6, 1, 2, 3, 0, 0, 0));
    EXPECT_EQ(Converter().To(kPalette4, source).palette[1].r, 6);

    Picture target = Picture(kPalette8, 3, 1).Randomise();
    ASSERT_EQ(Converter().Run({target.Image(), source.Image(), 3, 1}), kColorOk);
    // One palette format is not converted into another: the call succeeds, but the target and its
    // palette are cleared.
    EXPECT_THAT(target.planes[0], Each(0));
    EXPECT_EQ(std::bit_cast<uint32_t>(target.palette[0]), 0u);
}

TEST(Color, BadJobsAreRefused)
{
    Picture picture(kRgb32, 2, 2), other(kRgb565, 2, 2);
    const ZeColorJob good{other.Image(), picture.Image(), 2, 2};
    // Changes one thing in a job that is otherwise valid, so the code returned belongs to that
    // change.
    const auto run = [&](auto change) {
        ZeColorJob job = good;
        change(job);
        return Converter().Run(job);
    };
    EXPECT_EQ(ZeColorConvert(nullptr, &good), -1);
    // The matrix must lie within 1 to 7 and the range must be 0 or 1; each of these breaks one of
    // the two limits.
    for (const ZeColorDesc color : {ZeColorDesc{1, 0, 0}, {1, 0, 8}, {1, 2, 1}})
        EXPECT_EQ(run([&](auto& job) { job.color = color; }), -2);
    EXPECT_EQ(run([](auto& job) { job.color = {0, 9, 9}; }), 0);
    EXPECT_EQ(run([](auto& job) { job.source.format = 0; }), -4);
    EXPECT_EQ(run([](auto& job) { job.destination.format = 14; }), -4);
    // Rows of this width would overflow an int when counted in bytes, so the job must be refused
    // before any pixel is touched.
    EXPECT_EQ(run([](auto& job) { job.width = INT32_MAX; }), -5);
}

TEST(Picture, Yv12HasCrBeforeCbAndEachSideItsOwnStride)
{
    // Two luma rows of stride 4, then Cr 240 and Cb 90 in rows of half that stride. The zeros are
    // padding.
    Bytes yv12{81, 81, 0, 0, 81, 81, 0, 0, 240, 0, 90, 0}; // red
    const PictureDesc source{.width = 2, .height = 2, .stride = 4, .data = yv12.data()};
    const auto convert = [&](auto function, int stride, size_t size) {
        // The fill of 7 shows whether the bytes between the width and the stride are left alone.
        // The destination states no size, so the function has to take it from the source.
        Bytes bytes(size, 7);
        const PictureDesc destination{.stride = stride, .data = bytes.data()};
        EXPECT_FALSE(function(nullptr, &source) || function(&destination, nullptr));
        EXPECT_TRUE(function(&destination, &source));
        return bytes;
    };
    // NV12 puts Cb before Cr, so 90 precedes 240, the reverse of their order in the source.
    EXPECT_THAT(convert(ConvertYV12ToNV12, 3, 8), ElementsAre(81, 81, 7, 81, 81, 7, 90, 240));
    // Full red is 31 << 11 = 0xF800, stored low byte first as 0, 248.
    EXPECT_THAT(convert(ConvertYV12ToRGB565, 4, 8), ElementsAre(0, 248, 0, 248, 0, 248, 0, 248));
    // Red comes out as 254, once for each of the four pixels.
    EXPECT_THAT(convert(ConvertYV12ToRGB32, 8, 16), testing::Contains(254).Times(4));
}

} // namespace
} // namespace zelto::colorconv
