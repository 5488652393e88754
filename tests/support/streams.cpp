/*
 * Makes streams whose packets are computed from their index alone, or copied from a given list.
 * Pictures and Tone build the media types and leave a function in the stream that makes packet N
 * on request, so a stream can be endless without storing anything and gives the same bytes in each
 * run. Draw and Component produce the pixels, Sound the audio samples. The buffer size in each
 * stream covers its largest packet.
 */
#include "tests/support/streams.h"

#include <dvdmedia.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zelto::test {
namespace {

// The first letter goes into the lowest byte, as in a FOURCC.
constexpr GUID Fourcc(const char (&code)[5])
{
    return FourccSubtype(code[0] | code[1] << 8 | code[2] << 16 | code[3] << 24);
}

enum class Packing { Planar, PixelPairs, Rgb };

struct Layout {
    GUID subtype;
    Packing packing;
    WORD bitCount;
    std::string_view order; // of the planes or of the bytes; Y, U and V stand for G, B and R too
};

// The table is static, so the reference stays valid. Pictures calls this for each subtype asked
// for, so an unknown one throws while the stream is being made, not while it plays.
const Layout& LayoutOf(REFGUID subtype)
{
    static const Layout layouts[] = {
        {Fourcc("YV12"), Packing::Planar, 12, "YVU"},
        {Fourcc("I420"), Packing::Planar, 12, "YUV"},
        {Fourcc("IYUV"), Packing::Planar, 12, "YUV"},
        {Fourcc("YUY2"), Packing::PixelPairs, 16, "YUYV"},
        {Fourcc("YVYU"), Packing::PixelPairs, 16, "YVYU"},
        {Fourcc("UYVY"), Packing::PixelPairs, 16, "UYVY"},
        {MEDIASUBTYPE_RGB24, Packing::Rgb, 24, "UYV"},
        {MEDIASUBTYPE_RGB32, Packing::Rgb, 32, "UYVY"},
    };
    for (const Layout& layout : layouts) {
        if (layout.subtype == subtype)
            return layout;
    }
    throw std::invalid_argument("no pictures of this subtype");
}

// The value of one component at a place in the full-size picture, whatever the layout, which is
// what makes layouts comparable. Each wave is a triangle between 0 and its height, so luma stays
// within 32 to 212 and the others within 98 to 158. In frame 0 luma is 32 + 120 + 60 = 212 at the
// top left, and 92 at x = 40, where the first wave reaches 0.
BYTE Component(char name, int x, int y, int frame)
{
    const auto wave = [](int phase, int height) { return std::abs(phase % (2 * height) - height); };
    // Keeps 6 * frame within an int in an endless stream.
    frame %= 1 << 20;
    if (name == 'Y')
        return static_cast<BYTE>(32 + wave(3 * x + 6 * frame, 120) + wave(2 * y + 2 * frame, 60));
    return static_cast<BYTE>(98 + wave((name == 'U' ? x : y) + frame, 60));
}

Bytes Draw(const Layout& layout, int width, int height, int frame)
{
    Bytes picture;
    if (layout.packing == Packing::Planar) {
        for (const char plane : layout.order) {
            // Chroma planes take the top left pixel of each 2x2 block. A 64x48 picture has 3072 +
            // 768 + 768 = 4608 bytes.
            const int step = plane == 'Y' ? 1 : 2;
            for (int y = 0; y < height; y += step) {
                for (int x = 0; x < width; x += step)
                    picture.push_back(Component(plane, x, y, frame));
            }
        }
        return picture;
    }
    const bool rgb = layout.packing == Packing::Rgb;
    for (int row = 0; row < height; ++row) {
        // RGB with a positive biHeight is stored bottom row first.
        const int y = rgb ? height - 1 - row : row;
        for (int x = 0; x < width; x += rgb ? 1 : 2) {
            for (int i = 0; i < std::ssize(layout.order); ++i) {
                // The later Y of a pixel pair belongs to the pixel on the right: index 2 in YUYV,
                // 3 in UYVY. In RGB32 the fourth byte just repeats the green of the same pixel.
                const bool secondLuma = !rgb && layout.order[i] == 'Y' && i >= 2;
                picture.push_back(Component(layout.order[i], x + secondLuma, y, frame));
            }
        }
        // Rows of a DIB fill whole groups of four bytes. Three RGB24 pixels take 9 bytes and are
        // padded to 12.
        picture.resize((picture.size() + 3) / 4 * 4);
    }
    return picture;
}

CMediaType PictureType(const PictureOptions& options, const Layout& layout)
{
    // Measured on a drawn picture, so the size in the type includes the row padding and cannot
    // drift from what Draw returns.
    const auto size = static_cast<DWORD>(Draw(layout, options.width, options.height, 0).size());
    const BITMAPINFOHEADER bitmap{
        .biSize = sizeof bitmap,
        .biWidth = options.width,
        .biHeight = options.height,
        .biPlanes = 1,
        .biBitCount = layout.bitCount,
        .biCompression = layout.packing == Packing::Rgb ? DWORD{BI_RGB} : layout.subtype.Data1,
        .biSizeImage = size};
    CMediaType type(MEDIATYPE_Video, layout.subtype);
    type.SetSampleSize(size);
    if (options.aspectX == 0) {
        type.SetFormat(FORMAT_VideoInfo,
                       VIDEOINFOHEADER{.AvgTimePerFrame = options.frameTime, .bmiHeader = bitmap});
    } else {
        type.SetFormat(FORMAT_VideoInfo2,
                       VIDEOINFOHEADER2{.AvgTimePerFrame = options.frameTime,
                                        .dwInterlaceFlags = options.interlaceFlags,
                                        .dwPictAspectRatioX = options.aspectX,
                                        .dwPictAspectRatioY = options.aspectY,
                                        .bmiHeader = bitmap});
    }
    return type;
}

// Interleaved 16-bit samples, low byte first. The phase comes from the frame's number in the whole
// stream, so the wave runs on without a click from one packet to the next.
Bytes Sound(const ToneOptions& options, LONGLONG firstFrame)
{
    constexpr double kAmplitude = 16'000;
    const double step = 2 * std::numbers::pi * options.frequency / options.rate;
    Bytes data;
    for (LONGLONG frame = firstFrame; frame < firstFrame + options.framesPerPacket; ++frame) {
        for (int channel = 1; channel <= options.channels; ++channel) {
            const auto value = std::lround(kAmplitude * std::sin(step * channel * frame));
            data.push_back(static_cast<BYTE>(value));
            data.push_back(static_cast<BYTE>(value >> 8));
        }
    }
    return data;
}

} // namespace

// Holds the whole stream in memory, so it is not for a count of kEndless.
std::vector<Packet> Stream::AllPackets() const
{
    std::vector<Packet> packets;
    for (int index = 0; index < count; ++index)
        packets.push_back(packet(index, types.at(0)));
    return packets;
}

Stream Pictures(const PictureOptions& options)
{
    Stream stream{.count = options.count, .duration = options.count * options.frameTime};
    for (const GUID& subtype : options.subtypes) {
        const CMediaType& type = stream.types.emplace_back(PictureType(options, LayoutOf(subtype)));
        stream.buffers.cbBuffer = std::max<LONG>(stream.buffers.cbBuffer, type.lSampleSize);
    }
    // The options are captured by value because the function outlives this call. It draws for the
    // connected type, which need not be the first one proposed.
    stream.packet = [options](int index, const CMediaType& type) {
        return Packet{Draw(LayoutOf(type.subtype), options.width, options.height, index),
                      index * options.frameTime, (index + 1) * options.frameTime};
    };
    return stream;
}

Stream Tone(const ToneOptions& options)
{
    const auto frameSize = static_cast<WORD>(2 * options.channels);
    CMediaType type(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    type.SetSampleSize(frameSize);
    type.SetFormat(FORMAT_WaveFormatEx,
                   WAVEFORMATEX{.wFormatTag = WAVE_FORMAT_PCM,
                                .nChannels = static_cast<WORD>(options.channels),
                                .nSamplesPerSec = static_cast<DWORD>(options.rate),
                                .nAvgBytesPerSec = static_cast<DWORD>(options.rate * frameSize),
                                .nBlockAlign = frameSize,
                                .wBitsPerSample = 16});
    // Whole seconds and the rest are scaled apart, which keeps the products small. Packet 30 of
    // 1920 frames at 48000 Hz starts at frame 57600: one second and 9600 frames, so 1.2 s. A
    // packet's stop is computed like the next one's start, so rounding leaves no gaps.
    const auto timeOf = [options](LONGLONG index) {
        const auto frames = std::lldiv(index * options.framesPerPacket, options.rate);
        return frames.quot * kUnitsPerSecond + frames.rem * kUnitsPerSecond / options.rate;
    };
    Stream stream{.types = {type}, .count = options.count, .duration = timeOf(options.count)};
    stream.buffers.cbBuffer = options.framesPerPacket * frameSize;
    stream.packet = [=](LONGLONG index, const CMediaType&) {
        return Packet{Sound(options, index * options.framesPerPacket), timeOf(index),
                      timeOf(index + 1)};
    };
    return stream;
}

// The duration is the latest stop; packets without one do not extend it. Sizes are taken before
// the list moves into the function.
Stream Packets(const CMediaType& type, std::vector<Packet> packets)
{
    Stream stream{.types = {type}, .count = static_cast<int>(packets.size())};
    for (const Packet& packet : packets) {
        stream.duration = std::max(stream.duration, packet.stop.value_or(0));
        stream.buffers.cbBuffer =
            std::max(stream.buffers.cbBuffer, static_cast<LONG>(packet.data.size()));
    }
    stream.packet = [packets = std::move(packets)](int index, const CMediaType&) {
        return packets[index];
    };
    return stream;
}

} // namespace zelto::test
