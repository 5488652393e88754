/*
 * Encodes whole pictures through the public interface and checks the bytes, or what ffmpeg and
 * djpeg make of them. Source builds the input planes and a frame that points into them, Encoder
 * owns a handle and copies out each result, and Decode and ExpectScene take the result back to
 * samples and hold them against SceneAt. The other tests look at segments, index entries, buffer
 * limits, identical output across CPU flags, and refused arguments. The decoding tests need both
 * tools on the machine.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "mjpeg/mjpeg.h"
#include "tests/support/files.h"
#include "tests/support/sample_planes.h"
#include "tests/support/tool.h"

namespace zelto::mjpeg {
namespace {

using namespace std::string_literals;
using test::Bytes;
using testing::ElementsAre;

struct Coding {
    MJPG_Format format;
    MJPG_Sampling sampling;
};

// The order matters: the digest in EveryFlagWordAndEveryTargetGivesTheSameBytes is taken over the
// frames in this sequence.
constexpr Coding kCodings[] = {
    {MJPG_FORMAT_PLANAR420, MJPG_SAMPLING_420},      {MJPG_FORMAT_PLANAR420, MJPG_SAMPLING_422},
    {MJPG_FORMAT_PLANAR420, MJPG_SAMPLING_422_TALL}, {MJPG_FORMAT_YUYV, MJPG_SAMPLING_422},
    {MJPG_FORMAT_RGB24, MJPG_SAMPLING_422},          {MJPG_FORMAT_RGB32, MJPG_SAMPLING_AUTO}};

// Noise at first. Rows are unaligned, and each plane's allocation ends with its last sample.
struct Source {
    Source(MJPG_Format format, int width, int height, bool interlaced = false)
        : frame{.format = format, .interlaced = interlaced, .width = width, .height = height}
    {
        // The stride is one byte more than a row, and the last row lacks that byte: a luma plane
        // of 53 by 43 has stride 54 and 43 * 54 - 1 = 2321 bytes. Without the test for zero rows
        // the size would come out as -1.
        const auto add = [](Bytes& plane, int rowBytes, int rows, int seed) {
            plane = test::NoisePlane(rows ? rows * (rowBytes + 1) - 1 : 0, seed);
            return std::pair{plane.data(), rowBytes + 1};
        };
        // YUYV stores two pixels in four bytes, so an odd width is rounded up to a whole pair: 53
        // pixels take 27 * 4 = 108 bytes.
        const int rowBytes = format == MJPG_FORMAT_YUYV ? (width + 1) / 2 * 4 : width * PixelSize();
        std::tie(frame.planeY, frame.strideY) = add(y, rowBytes, height, 1);
        std::tie(frame.planeU, frame.strideU) = add(cb, width / 2, height / 2, 2);
        std::tie(frame.planeV, frame.strideV) = add(cr, width / 2, height / 2, 3);
    }

    // Bytes per pixel in planeY. This leans on the numbering of the format constants, which must
    // give 3 for RGB24 and 4 for RGB32.
    int PixelSize() const { return frame.format == MJPG_FORMAT_PLANAR420 ? 1 : 5 - frame.format; }

    Bytes y, cb, cr;
    // Points into y, cb and cr, so a copy of a Source would still refer to the planes of the one
    // it was copied from.
    MJPG_Frame frame;
};

class Encoder {
public:
    Encoder() = default;
    // Fails the test when the settings are refused. To check a refusal, start from Encoder() and
    // call Set.
    explicit Encoder(const MJPG_Settings& settings) { EXPECT_EQ(Set(settings), 0); }

    int32_t Set(const MJPG_Settings& settings) { return MJPG_setParams(m_handle.get(), &settings); }

    // Passes the caller's output pointer and size straight through; both are read and written by
    // the call. Returns its result code, 0 for success.
    int32_t Into(uint8_t*& output, int32_t& size, const MJPG_Frame& frame)
    {
        return MJPG_encodeFrame(m_handle.get(), &output, &size, &frame);
    }

    std::string Encode(const MJPG_Frame& frame)
    {
        // A null output with size 0 leaves it to the library to supply the memory. The bytes are
        // copied into the returned string, so they outlive even a temporary Encoder.
        uint8_t* output = nullptr;
        int32_t size = 0;
        EXPECT_EQ(Into(output, size, frame), 0);
        return {output, output + size};
    }

private:
    std::unique_ptr<MJPG_Handle, decltype(&MJPG_destroy)> m_handle{MJPG_create(), MJPG_destroy};
};

MJPG_Settings Settings(int mode, int sampling = MJPG_SAMPLING_AUTO, int quality = 300)
{
    MJPG_Settings settings;
    MJPG_getDefaults(&settings);
    settings.quality = quality;
    settings.mode = mode;
    settings.sampling = sampling;
    return settings;
}

// Components that each rise or fall their own way, with the odd rows set apart from the even.
int SceneAt(int component, int x, int y)
{
    return std::array{40 + 2 * x + y + y % 2 * 12, 100 + x, 160 - y}[component];
}

// As YCbCr, or for RGB formats as B, G, R.
void PaintScene(Source& source)
{
    const MJPG_Frame& frame = source.frame;
    for (int y = 0; y < frame.height; ++y) {
        uint8_t* row = &source.y[y * frame.strideY];
        // YUYV gets one pixel more, to complete the last pair. At width 53 x reaches 53 and fills
        // bytes 106 and 107 of the 108 in a row.
        for (int x = 0; x < frame.width + (frame.format == MJPG_FORMAT_YUYV); ++x) {
            if (frame.format == MJPG_FORMAT_YUYV) {
                row[2 * x] = SceneAt(0, x, y);
                row[2 * x + 1] = SceneAt(1 + x % 2, x, y);
                continue;
            }
            for (int component = 0; component < std::min(source.PixelSize(), 3); ++component)
                row[x * source.PixelSize() + component] = SceneAt(component, x, y);
            // Four pixels share a chroma sample and the last one written stays, the lower right of
            // each 2 by 2 square. At width 53 the column x = 52 has no chroma sample, since 52 / 2
            // is not below 26.
            if (x / 2 < frame.width / 2 && y / 2 < frame.height / 2) {
                source.cb[y / 2 * frame.strideU + x / 2] = SceneAt(1, x, y);
                source.cr[y / 2 * frame.strideV + x / 2] = SceneAt(2, x, y);
            }
        }
    }
}

size_t BigEndian(std::string_view bytes, size_t at, int size = 4)
{
    size_t value = 0;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed. The bytes
    // 01 2C give 300.
    for (const char byte : bytes.substr(at, size))
        value = value << 8 | static_cast<uint8_t>(byte);
    return value;
}

// For each field packed B, G, R, or three whole planes with the range that the file has.
std::string Decode(const std::string& frame, int mode, bool rgb)
{
    const test::TempFolder folder;
    // Format B has no markers to search for, so the split comes from its index, where bytes 12 to
    // 15 hold the padded size of the first field. In the other modes the first field ends with the
    // marker FF D9. A split at the end of the frame means a single picture.
    const size_t split =
        mode == MJPG_MODE_FORMAT_B ? BigEndian(frame, 12) : frame.find("\xFF\xD9") + 2;
    test::WriteText(folder / "field1", frame.substr(0, split));
    if (split < frame.size())
        test::WriteText(folder / "field2", frame.substr(split));
    // The options -xerror and explode turn damage that ffmpeg would otherwise conceal into an
    // error. The pattern field%d reads field1 and then field2, so the raw output has the fields in
    // that order.
    return test::ToolOutput({"ffmpeg", "-v", "error", "-xerror", "-err_detect", "explode", "-f",
                             "image2", "-c:v", mode == MJPG_MODE_FORMAT_B ? "mjpegb" : "mjpeg",
                             "-i", folder / "field%d", "-f", "rawvideo", "-pix_fmt",
                             rgb ? "bgr24" : "yuvj444p", "-"});
}

// Holds one field, or a whole picture, against the scene.
void ExpectScene(const std::string& decoded, const MJPG_Frame& frame, bool rgb, int field)
{
    const int fields = frame.interlaced ? 2 : 1;
    // An odd last row belongs to neither field: 43 rows give 21 to each, and two fields of 53 by
    // 21 decode to 6678 bytes.
    const int pixels = frame.width * (frame.height / fields);
    ASSERT_EQ(decoded.size(), 3u * pixels * fields);
    const auto* samples = reinterpret_cast<const uint8_t*>(&decoded[3 * pixels * field]);
    for (int component = 0; component < 3; ++component) {
        double sum = 0;
        double largest = 0;
        for (int i = 0; i < pixels; ++i) {
            // Row r of a field is row 2 * r + field of the scene; in a whole picture the rows are
            // the same.
            double level = SceneAt(component, i % frame.width, i / frame.width * fields + field);
            // A luma of 40 is expected as 128 - 88 * 256 / 219 - 2.9, about 22.2, and a chroma of
            // 100 as 128 - 28 * 256 / 224 = 96. RGB pictures come back with the levels they went
            // in with.
            if (!rgb) // stretched to the full range, and darkened by the DC correction
                level = 128 + (level - 128) * 256 / (component ? 224 : 219) - (component ? 0 : 2.9);
            const double error = samples[rgb ? 3 * i + component : component * pixels + i] - level;
            sum += error;
            largest = std::max(largest, std::abs(error));
        }
        // The mean is held tighter than single samples: a shift of the whole plane shows here,
        // while coding loss at single pixels may reach 9.
        EXPECT_NEAR(sum / pixels, 0, 2) << "component " << component;
        EXPECT_LE(largest, 9) << "component " << component;
    }
}

class Decoding : public testing::TestWithParam<MJPG_Mode> {};

TEST_P(Decoding, FfmpegFindsTheSceneInEveryCodingAtOddSizes)
{
    for (const auto& [format, sampling] : kCodings) {
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << format << " " << sampling << " " << interlaced);
            Source source(format, 53, 43, interlaced);
            PaintScene(source);
            const std::string frame = Encoder(Settings(GetParam(), sampling)).Encode(source.frame);
            const bool rgb = source.PixelSize() > 2;
            const std::string decoded = Decode(frame, GetParam(), rgb);
            for (int field = 0; field <= interlaced; ++field)
                ExpectScene(decoded, source.frame, rgb, field);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Decoding,
                         testing::Values(MJPG_MODE_CUSTOM, MJPG_MODE_JFIF, MJPG_MODE_AVI,
                                         MJPG_MODE_FORMAT_A, MJPG_MODE_FORMAT_B));

// A decoder falls back on the standard's tables when a frame has none.
TEST(Frame, DjpegReadsNoiseAlikeWithAndWithoutOurHuffmanTables)
{
    const Source source(MJPG_FORMAT_YUYV, 160, 96);
    const test::TempFolder folder;
    // Both modes code the same samples with the same quality, so the decoded pictures agree when
    // the tables written in the JFIF frame match the ones that djpeg assumes for the AVI frame.
    // Qualities 0 and 2500 are the ends of the accepted range.
    const auto decode = [&](int mode, int quality) {
        test::WriteText(folder / "a.jpg", Encoder(Settings(mode, 0, quality)).Encode(source.frame));
        return test::ToolOutput({"djpeg", "-strict", folder / "a.jpg"});
    };
    for (const int quality : {0, 2500})
        EXPECT_TRUE(decode(MJPG_MODE_JFIF, quality) == decode(MJPG_MODE_AVI, quality)) << quality;
}

// Runs 4 sizes, 6 codings and 2 variants, 48 frames in all, each coded once with the default flags
// and then with all 32 flag words. The variant switches interlacing, Format B and keepRange
// together. Width 1 leaves planar chroma without a single sample.
TEST(Frame, EveryFlagWordAndEveryTargetGivesTheSameBytes)
{
    test::Digest digest;
    for (const auto& [width, height, quality] :
         {std::array{1, 2, 50}, {17, 33, 0}, {71, 38, 120}, {96, 32, 2500}}) {
        for (const auto& [format, sampling] : kCodings) {
            for (const bool variant : {false, true}) {
                const Source source(format, width, height, variant);
                MJPG_Settings settings =
                    Settings(variant ? MJPG_MODE_FORMAT_B : MJPG_MODE_JFIF, sampling, quality);
                settings.keepRange = variant;
                const std::string expected = Encoder(settings).Encode(source.frame);
                digest.Add(Bytes(expected.begin(), expected.end()));
                for (settings.cpuFlags = 0; settings.cpuFlags < 0x20; ++settings.cpuFlags) {
                    ASSERT_TRUE(Encoder(settings).Encode(source.frame) == expected)
                        << width << " " << format << " " << sampling << " " << settings.cpuFlags;
                }
            }
        }
    }
    // Pins the bytes themselves, where the loop above only compares kernels with each other. A
    // change to the sizes, the codings, the noise or the output of the encoder changes this
    // number.
    EXPECT_EQ(digest.Value(), 236883704u);
}

TEST(Frame, TheModeAndTheMarkerWordsChooseTheSegments)
{
    const Source source(MJPG_FORMAT_PLANAR420, 16, 16);
    const auto segments = [&](int mode, int markerWords) {
        MJPG_Settings settings = Settings(mode);
        settings.avi1Marker = settings.jfifMarker = settings.formatAMarker = settings.omitDht =
            markerWords;
        const std::string frame = Encoder(settings).Encode(source.frame);
        std::vector<size_t> lengths;
        // Starts behind the two bytes of the start marker. A segment's length field counts itself
        // but not its marker, hence the 2 added, and the walk ends at the scan header FF DA. If
        // that were absent, substr would throw once past the end.
        for (size_t at = 2; BigEndian(frame, at, 2) != 0xFFDA; at += lengths.back())
            lengths.push_back(2 + BigEndian(frame, at + 2, 2));
        return lengths;
    };
    // Whole segment sizes with the marker. kMjpg is 2 + 2 + 40: a marker, a length, and the index
    // of four zero bytes, a tag and eight entries.
    enum : size_t { kAvi1 = 14, kJfif = 18, kMjpg = 44, kDqt = 134, kDht = 420, kSof = 19 };
    EXPECT_THAT(segments(MJPG_MODE_CUSTOM, 0), ElementsAre(kDqt, kDht, kSof));
    // The same words do not count alike in each mode: omitDht drops the Huffman tables here and
    // for AVI, but not for JFIF or Format A.
    EXPECT_THAT(segments(MJPG_MODE_CUSTOM, 1), ElementsAre(kAvi1, kMjpg, kDqt, kSof));
    EXPECT_THAT(segments(MJPG_MODE_JFIF, 0), ElementsAre(kJfif, kDqt, kDht, kSof));
    EXPECT_THAT(segments(MJPG_MODE_JFIF, 1), ElementsAre(kJfif, kMjpg, kDqt, kDht, kSof));
    EXPECT_THAT(segments(MJPG_MODE_AVI, 1), ElementsAre(kAvi1, kDqt, kSof));
    EXPECT_THAT(segments(MJPG_MODE_FORMAT_A, 0), ElementsAre(kMjpg, kDqt, kDht, kSof));
    EXPECT_THAT(segments(MJPG_MODE_FORMAT_A, 1), ElementsAre(kJfif, kMjpg, kDqt, kDht, kSof));
}

TEST(Frame, FieldHeadersSayWhereEverythingIs)
{
    Source source(MJPG_FORMAT_PLANAR420, 16, 32, true);
    source.frame.densityX = -5;
    source.frame.densityY = 300;
    // The entries are the field's size, its padded size, the distance to the next field or 0, and
    // then the offsets of quantization tables, Huffman tables, frame header, scan header and scan
    // data.
    const auto index = [](const std::string& frame, size_t at) {
        EXPECT_EQ(frame.substr(at, 8), "\0\0\0\0mjpg"s);
        std::array<size_t, 8> entries;
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i] = BigEndian(frame, at + 8 + 4 * i);
        return entries;
    };

    const std::string a = Encoder(Settings(MJPG_MODE_FORMAT_A)).Encode(source.frame);
    const size_t first = a.find("\xFF\xD9") + 2;
    const size_t second = a.size() - first;
    // The density of -5 is replaced by 72, or 0x48, while 300 is written as 01 2C. The literal
    // needs its s suffix, or it would end at the first zero byte.
    EXPECT_EQ(a.substr(6, 14), "JFIF\0\1\2\1\0\x48\1\x2C\0\0"s);
    // Index 24 is behind the start marker (2), the JFIF segment (18) and the marker and length of
    // the next (4). The offsets add up from the segment sizes: 2 + 18 + 44 = 64, then 64 + 134 =
    // 198 and 198 + 420 = 618.
    EXPECT_THAT(index(a, 24), ElementsAre(first, first, first, 64, 198, 618, 637, 651));
    EXPECT_THAT(index(a, first + 24), ElementsAre(second, second, 0, 64, 198, 618, 637, 651));

    const std::string b = Encoder(Settings(MJPG_MODE_FORMAT_B)).Encode(source.frame);
    const size_t size = index(b, 0)[0];
    // Format B pads each field to a multiple of 16, so a size of 650 would be followed by the next
    // field at 656. The true size of the second field is not known here, which is why its entry is
    // left open.
    const size_t padded = (size + 15) / 16 * 16;
    EXPECT_THAT(index(b, 0), ElementsAre(size, padded, padded, 48, 192, 610, 627, 640));
    EXPECT_THAT(index(b, padded),
                ElementsAre(testing::_, b.size() - padded, 0, 48, 192, 610, 627, 640));

    const std::string avi = Encoder(Settings(MJPG_MODE_AVI)).Encode(source.frame);
    EXPECT_EQ(avi.substr(6, 5), "AVI1\1");
    EXPECT_EQ(avi.substr(avi.find("\xFF\xD9") + 8, 5), "AVI1\2");
}

TEST(Frame, EitherFitsWholeOrFails)
{
    const Source source(MJPG_FORMAT_YUYV, 64, 64, true);
    for (const int mode : {MJPG_MODE_FORMAT_A, MJPG_MODE_FORMAT_B}) {
        Encoder encoder(Settings(mode));
        const std::string whole = encoder.Encode(source.frame);
        const int length = whole.size();
        // Tries each of the last 20 capacities below the full length, where closing bytes and
        // padding are written, and then goes down in steps of 37. The buffer has exactly that
        // capacity, so a memory checker sees any write beyond it.
        for (int capacity = length; capacity > 0; capacity -= capacity > length - 20 ? 1 : 37) {
            Bytes buffer(capacity, 0xEE);
            uint8_t* output = buffer.data();
            int32_t size = capacity;
            const bool fits = capacity == length;
            ASSERT_EQ(encoder.Into(output, size, source.frame), fits ? 0 : -3) << capacity;
            ASSERT_TRUE(std::string(output, output + size) == (fits ? whole : "")) << capacity;
        }
    }
}

// Builds the same picture twice: once as it is, and once stored from the bottom row up with column
// 32 copied into column 33.
TEST(Frame, RgbOfOddWidthRepeatsItsLastPixelAlsoBottomUp)
{
    Source odd(MJPG_FORMAT_RGB24, 33, 9);
    Source even(MJPG_FORMAT_RGB24, 34, 9);
    for (int y = 0; y < 9; ++y) {
        uint8_t* row = &even.y[(8 - y) * even.frame.strideY];
        std::copy_n(&odd.y[y * odd.frame.strideY], 3 * 33, row);
        std::copy_n(row + 3 * 32, 3, row + 3 * 33);
    }
    // The plane pointer moves to the last row in memory, which is the top of the picture, and the
    // negative stride walks back from there.
    even.frame.planeY += 8 * even.frame.strideY;
    even.frame.strideY *= -1;
    Encoder encoder(Settings(MJPG_MODE_AVI));
    const auto scan = [&](const Source& source) {
        const std::string frame = encoder.Encode(source.frame);
        // Compares from the scan header on, because the headers before it hold the differing
        // widths 33 and 34.
        return frame.substr(frame.find("\xFF\xDA"));
    };
    const std::string before = scan(odd);
    EXPECT_TRUE(before == scan(even));
}

// A handle without settings codes like JFIF, automatic sampling and quality 50. The RGB picture in
// between needs tables without the stretched range, so the last comparison fails if the handle
// keeps them for the planar one.
TEST(Frame, TheTablesFollowTheFormatOfEachPicture)
{
    const Source planar(MJPG_FORMAT_PLANAR420, 16, 16);
    const Source rgb(MJPG_FORMAT_RGB32, 16, 16);
    const std::string unconfigured = Encoder().Encode(planar.frame);
    Encoder encoder(Settings(MJPG_MODE_JFIF, MJPG_SAMPLING_AUTO, 50));
    EXPECT_TRUE(encoder.Encode(planar.frame) == unconfigured);
    encoder.Encode(rgb.frame);
    EXPECT_TRUE(encoder.Encode(planar.frame) == unconfigured);
}

TEST(Interface, DefaultsAndRefusedSettings)
{
    MJPG_Settings settings;
    MJPG_getDefaults(nullptr);
    MJPG_getDefaults(&settings);
    // The cast compiles only while the settings take exactly 40 bytes, so it also guards the
    // layout that clients rely on.
    EXPECT_THAT((std::bit_cast<std::array<uint32_t, 10>>(settings)),
                ElementsAre(75, 1, 0, 0, 0, 1, 1, 0, 0x80000000, 0));
    EXPECT_EQ(MJPG_setParams(nullptr, &settings), -1);
    EXPECT_EQ(MJPG_destroy(nullptr), -1);
    for (const auto& [mode, quality] : {std::pair{1, -1}, {1, 2501}, {5, 75}, {-1, 75}})
        EXPECT_EQ(Encoder().Set(Settings(mode, 0, quality)), -1) << mode << " " << quality;
}

// Samplings 4 and -1 pass setParams, which the Encoder constructor checks, and are refused only
// when a frame is coded. Result -1 sets the size to 0, but the unknown format 4 gives -5 and
// leaves the size at 5000. Width 65536 is one more than the 16-bit field of a JPEG header can
// hold.
TEST(Interface, FramesThatCannotBeCodedAreRefused)
{
    const Source source(MJPG_FORMAT_RGB32, 16, 16);
    Bytes buffer(5000);
    for (const auto& [format, sampling, width, result, sizeAfter] : {std::array{6, 4, 16, -1, 0},
                                                                     {6, -1, 16, -1, 0},
                                                                     {3, 3, 16, -1, 0},
                                                                     {1, 2, 16, -1, 0},
                                                                     {6, 0, 0, -1, 0},
                                                                     {6, 0, 65536, -1, 0},
                                                                     {4, 0, 16, -5, 5000}}) {
        MJPG_Frame frame = source.frame;
        frame.format = format;
        frame.width = width;
        uint8_t* output = buffer.data();
        int32_t size = buffer.size();
        EXPECT_EQ(Encoder(Settings(MJPG_MODE_JFIF, sampling)).Into(output, size, frame), result)
            << format << " " << sampling << " " << width;
        EXPECT_EQ(size, sizeAfter);
    }
}

} // namespace
} // namespace zelto::mjpeg
