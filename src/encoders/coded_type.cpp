#include "encoders/coded_type.h"

#include <zelto/foreign/media_subtypes.h>

#include <algorithm>

namespace zelto {
namespace {

template <class Header>
Header HeaderOf(const CodedVideo& video, DWORD compression)
{
    const RECT picture{0, 0, video.width, video.height};
    return {.rcSource = picture,
            .rcTarget = picture,
            .dwBitRate = video.bitRate,
            .AvgTimePerFrame = video.frameRate.scale * kUnitsPerSecond / video.frameRate.rate,
            .bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                          .biWidth = video.width,
                          .biHeight = video.height,
                          .biPlanes = 1,
                          .biBitCount = 24,
                          .biCompression = compression}};
}

CMediaType TypeWithoutFormat(REFGUID subtype)
{
    CMediaType type(MEDIATYPE_Video, subtype);
    type.SetSampleSize(0);
    type.bTemporalCompression = TRUE;
    return type;
}

// Whole macroblocks, also of two fields that each round their height up.
std::uint64_t Macroblocks(const BITMAPINFOHEADER& input)
{
    const std::uint64_t width = std::abs(std::int64_t{input.biWidth});
    const std::uint64_t height = std::abs(std::int64_t{input.biHeight});
    return (width + 15) / 16 * ((height + 31) / 32 * 2);
}

// For picture, slice and parameter set headers, supplemental data and the stream headers that a
// key frame may carry.
constexpr std::uint64_t kUnitHeaders = 64 * 1024;

} // namespace

// ITU-T H.264 (A.3.1) holds a macroblock to 128 bits above its raw 3072. Its NAL unit may escape
// one byte in three, and stuffing (7.4.2.10) adds no more than 3 bytes for every 32 raw bits.
std::uint64_t LargestAvcUnit(const BITMAPINFOHEADER& input)
{
    constexpr std::uint64_t kMacroblockBytes = (128 + 3072) / 8 * 3 / 2 + 3072 / 32 * 3;
    return Macroblocks(input) * kMacroblockBytes + kUnitHeaders;
}

// Nothing in MPEG-4 Visual or H.263 bounds a macroblock, beyond its 384 coefficients: each may take
// the longest escape (33 bits with the extended levels of H.263), and the macroblock's header and
// up to four vectors in each direction fit in 400 bits.
std::uint64_t LargestMpeg4Unit(const BITMAPINFOHEADER& input)
{
    constexpr std::uint64_t kMacroblockBytes = (384 * 33 + 400 + 7) / 8;
    return Macroblocks(input) * kMacroblockBytes + kUnitHeaders;
}

CMediaType VideoInfoType(REFGUID subtype, DWORD compression, const CodedVideo& video)
{
    CMediaType type = TypeWithoutFormat(subtype);
    type.SetFormat(FORMAT_VideoInfo, HeaderOf<VIDEOINFOHEADER>(video, compression));
    return type;
}

CMediaType Mpeg2VideoType(REFGUID subtype, DWORD compression, const CodedVideo& video,
                          std::span<const BYTE> headers, std::size_t room)
{
    MPEG2VIDEOINFO info{.hdr = HeaderOf<VIDEOINFOHEADER2>(video, compression),
                        .cbSequenceHeader = static_cast<DWORD>(headers.size())};
    info.hdr.dwPictAspectRatioX = video.displayAspect.x;
    info.hdr.dwPictAspectRatioY = video.displayAspect.y;
    CMediaType type = TypeWithoutFormat(subtype);
    type.SetFormat(FORMAT_MPEG2Video, info, std::vector<BYTE>(room));
    std::ranges::copy(headers, type.pbFormat + offsetof(MPEG2VIDEOINFO, dwSequenceHeader));
    return type;
}

HRESULT MakeAvcType(const CodedVideo& video, std::span<const BYTE> parameterSets, CMediaType& type)
{
    // After the SPS's length and its NAL header (ITU-T H.264, 7.3.2.1.1).
    constexpr std::size_t kProfile = 3, kConstraints = 4, kLevel = 5;
    constexpr DWORD kNalLengthSize = 4;
    if (parameterSets.size() <= kLevel || parameterSets.size() > kAvcHeaderRoom)
        return E_FAIL;
    type = Mpeg2VideoType(kSubtypeAVC1, MAKEFOURCC('a', 'v', 'c', '1'), video, parameterSets,
                          kAvcHeaderRoom);
    auto& info = *FormatAs<MPEG2VIDEOINFO>(type, FORMAT_MPEG2Video);
    info.dwProfile = parameterSets[kProfile] | parameterSets[kConstraints] << 8;
    info.dwLevel = parameterSets[kLevel];
    info.dwFlags = kNalLengthSize;
    return S_OK;
}

void Relabel(CMediaType& type, DWORD fourcc)
{
    type.subtype = FourccSubtype(fourcc);
    if (auto* info = FormatAs<MPEG2VIDEOINFO>(type, FORMAT_MPEG2Video))
        info->hdr.bmiHeader.biCompression = fourcc;
    if (auto* info = FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo))
        info->bmiHeader.biCompression = fourcc;
}

} // namespace zelto
