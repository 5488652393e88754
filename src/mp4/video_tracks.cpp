// The video writers that get one picture in each media sample.

#include "baseclasses/result.h"
#include "core/video_format.h"
#include "mp4/track_kinds.h"
#include "mp4/video_track.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace zelto {

std::optional<VideoFormat> VideoFormat::Of(const AM_MEDIA_TYPE& type)
{
    const auto read = [](const VIDEOINFOHEADER2& header) {
        const auto size = [](int64_t value) { return static_cast<uint32_t>(std::abs(value)); };
        return VideoFormat{size(header.bmiHeader.biWidth), size(header.bmiHeader.biHeight),
                           header.AvgTimePerFrame, header.dwInterlaceFlags, header.dwBitRate};
    };
    if (const CVideoInfoHeader2 header(&type); header.valid)
        return read(header);

    // Without a sequence header the block may end before the record does.
    constexpr size_t kFixedSize = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    const ByteSpan block = FormatBytes(type);
    if (type.formattype != FORMAT_MPEG2Video || block.size() < kFixedSize)
        return std::nullopt;
    MPEG2VIDEOINFO info{};
    std::memcpy(&info, block.data(), kFixedSize);
    if (info.cbSequenceHeader > block.size() - kFixedSize)
        return std::nullopt;
    VideoFormat format = read(info.hdr);
    format.sequenceHeader = block.subspan(kFixedSize, info.cbSequenceHeader);
    format.flags = info.dwFlags;
    return format;
}

std::optional<VideoFormat> CMuxerVideoTrack::TimedFormat(const CMediaType& type, REFGUID formatType)
{
    const auto format = type.formattype == formatType ? VideoFormat::Of(type) : std::nullopt;
    const bool timed =
        format && format->frameTime > 0 && FrameRateFromAvgTimePerFrame(format->frameTime).rate > 0;
    return timed ? format : std::nullopt;
}

uint32_t CMuxerVideoTrack::ReadFrameRate()
{
    const FrameRate frameRate = FrameRateFromAvgTimePerFrame(Format().frameTime);
    m_frameDuration = frameRate.scale;
    return frameRate.rate;
}

HRESULT CMuxerVideoTrack::AddVideoTrack(filelib::CodecDesc codec)
{
    const VideoFormat format = Format();
    return AddTrack({.codec = std::move(codec),
                     .width = format.width,
                     .height = format.height,
                     .timescale = ReadFrameRate()});
}

HRESULT CMuxerVideoTrack::Write(const TrackInput& input)
{
    // A picture without a time is shown in the order of decoding.
    const REFERENCE_TIME inOrder = SamplesWritten() == 0 ? 0 : CurrentTime();
    return EnqueuePicture(input.data, input.start.value_or(inOrder), input.sync);
}

HRESULT CMuxerVideoTrack::EnqueuePicture(ByteSpan data, REFERENCE_TIME time, bool sync, int delay)
{
    if (SamplesWritten() == 0)
        StartAt(m_firstTime = time);
    const int64_t offset =
        NearestTick(time - m_firstTime, m_timescale) + (delay - SamplesWritten()) * m_frameDuration;
    return Enqueue({.data = data,
                    .duration = m_frameDuration,
                    .compositionOffset = static_cast<uint32_t>(offset),
                    .sync = sync});
}

namespace {

class CMuxerMPEG4Track : public CMuxerVideoTrack {
public:
    using CMuxerVideoTrack::CMuxerVideoTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        const auto format = TimedFormat(type, FORMAT_MPEG2Video);
        return format && !format->sequenceHeader.empty();
    }

    HRESULT SetMediaType(const CMediaType& type) override
    {
        const HRESULT hr = AdoptMediaType(type);
        return hr == S_OK ? SetDecoderConfig(ReadFrameRate(), Format().sequenceHeader) : hr;
    }

private:
    HRESULT Begin() override
    {
        return AddVideoTrack(filelib::Mpeg4VideoDesc{Format().sequenceHeader});
    }
};

// The sequence header holds the parameter sets, and the flags the size of the NAL units' lengths.
class CMuxerAVCTrack : public CMuxerVideoTrack {
public:
    using CMuxerVideoTrack::CMuxerVideoTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        return CMuxerMPEG4Track::CheckMediaType(type);
    }

private:
    HRESULT Begin() override
    {
        const VideoFormat format = Format();
        filelib::AvcDesc avc{.lengthSizeMinusOne = static_cast<uint8_t>(format.flags - 1)};
        ByteVector sps, pps;
        ByteSpan rest = format.sequenceHeader;
        while (const auto unit = TakeSized(rest, kParameterSetLengthSize)) {
            const NalType type = unit->empty() ? NalType{} : NalTypeOf(*unit);
            if (type != NalType::Sps && type != NalType::Pps)
                continue;
            AppendSized(type == NalType::Sps ? sps : pps, *unit, kParameterSetLengthSize);
            ++(type == NalType::Sps ? avc.spsCount : avc.ppsCount);
        }
        avc.sps = sps;
        avc.pps = pps;
        return AddVideoTrack(avc);
    }
};

// The levels of ITU-T H.263 Annex X, from the one that asks least of a player (so 45, which is 10
// at twice the bit rate, comes before 20), as far as a baseline stream can use them. A level takes
// pictures up to its size at a rate of its own, smaller ones faster in proportion up to the fastest
// rate that it allows, and bit rates up to its own.
struct H263Level {
    uint8_t level;
    Extent largest;
    FrameRate rateOfLargest;
    FrameRate fastest;
    uint32_t bitRate;
};

constexpr FrameRate kHalfPictureClock{15000, 1001};
constexpr FrameRate kPictureClock{30000, 1001};
constexpr FrameRate kFiftyHertz{50, 1};
constexpr FrameRate kDoublePictureClock{60000, 1001};
constexpr Extent kQcif{176, 144}, kCif{352, 288};

constexpr H263Level kH263Levels[] = {
    {10, kQcif, kHalfPictureClock, kHalfPictureClock, 64'000},
    {45, kQcif, kHalfPictureClock, kHalfPictureClock, 128'000},
    {20, kCif, kHalfPictureClock, kPictureClock, 128'000},
    {30, kCif, kPictureClock, kPictureClock, 384'000},
    {40, kCif, kPictureClock, kPictureClock, 2'048'000},
    {50, kCif, kFiftyHertz, kDoublePictureClock, 4'096'000},
    {60, {720, 288}, kFiftyHertz, kDoublePictureClock, 8'192'000},
    {70, {720, 576}, kFiftyHertz, kDoublePictureClock, 16'384'000},
};

uint64_t Macroblocks(Extent size)
{
    return uint64_t{(size.width + 15) / 16} * ((size.height + 15) / 16);
}

// x * y * z, or nothing where that passes 64 bits.
std::optional<uint64_t> Product(uint64_t x, uint64_t y, uint64_t z)
{
    uint64_t xy = 0, xyz = 0;
    if (__builtin_mul_overflow(x, y, &xy) || __builtin_mul_overflow(xy, z, &xyz))
        return std::nullopt;
    return xyz;
}

// Whether `a` pictures of `blocks` macroblocks take longer than `b` of `bBlocks`. Exact wherever
// the products fit 64 bits, as they do for every rate and size that a level names.
bool IsFaster(FrameRate a, uint64_t blocks, FrameRate b, uint64_t bBlocks)
{
    const auto left = Product(a.rate, blocks, b.scale), right = Product(b.rate, bBlocks, a.scale);
    if (left && right)
        return *left > *right;
    using Real = long double;
    return Real(a.rate) * Real(blocks) * Real(b.scale) >
           Real(b.rate) * Real(bBlocks) * Real(a.scale);
}

} // namespace

uint8_t H263LevelOf(Extent size, FrameRate rate, uint32_t bitRate)
{
    const auto admits = [&](const H263Level& level) {
        return size.width <= level.largest.width && size.height <= level.largest.height &&
               !IsFaster(rate, 1, level.fastest, 1) &&
               !IsFaster(rate, Macroblocks(size), level.rateOfLargest,
                         Macroblocks(level.largest)) &&
               bitRate <= level.bitRate;
    };
    const auto found = std::ranges::find_if(kH263Levels, admits);
    // Nothing admits a larger stream; the highest level comes nearest.
    return found != std::end(kH263Levels) ? found->level : std::rbegin(kH263Levels)->level;
}

namespace {

class CMuxerH263Track : public CMuxerVideoTrack {
public:
    using CMuxerVideoTrack::CMuxerVideoTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        return TimedFormat(type, FORMAT_VideoInfo).has_value();
    }

private:
    HRESULT Begin() override
    {
        const VideoFormat format = Format();
        const uint8_t level =
            H263LevelOf({format.width, format.height},
                        FrameRateFromAvgTimePerFrame(format.frameTime), format.bitRate);
        return AddVideoTrack(filelib::H263Desc{.vendor = "ZLTO", .level = level});
    }
};

class CMuxerMJPGTrack : public CMuxerVideoTrack {
public:
    using CMuxerVideoTrack::CMuxerVideoTrack;

    static bool CheckMediaType(const CMediaType& type)
    {
        return TimedFormat(type, FORMAT_VideoInfo2).has_value();
    }

    HRESULT Write(const TrackInput& input) override
    {
        return CMuxerVideoTrack::Write({input.data, input.start, true});
    }

private:
    HRESULT Begin() override
    {
        const DWORD flags = Format().interlaceFlags;
        const bool twoFields =
            (flags & AMINTERLACE_IsInterlaced) && !(flags & AMINTERLACE_1FieldPerSample);
        const bool topShownFirst = flags & AMINTERLACE_Field1First;
        constexpr bool kTopStoredFirst = true;
        return AddVideoTrack(filelib::MjpegDesc{
            filelib::MjpegVariant::FormatA, twoFields, {topShownFirst, kTopStoredFirst}});
    }
};

} // namespace

constexpr TrackClass kAvcTrack = TrackClass::Of<CMuxerAVCTrack>();
constexpr TrackClass kMpeg4Track = TrackClass::Of<CMuxerMPEG4Track>();
constexpr TrackClass kH263Track = TrackClass::Of<CMuxerH263Track>();
constexpr TrackClass kMjpegTrack = TrackClass::Of<CMuxerMJPGTrack>();

} // namespace zelto
