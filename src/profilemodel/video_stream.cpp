#include "profilemodel/video_stream.h"

#include "core/trace.h"

#include <algorithm>

namespace zelto {
namespace {

// Two keys of one group that only make sense together.
struct PairKeys {
    const char* role;
    const char* first;
    const char* second;
};

constexpr PairKeys kSizeKeys{kResizerRole, "video.size.width", "video.size.height"};
constexpr PairKeys kParKeys{kResizerRole, "video.par.width", "video.par.height"};
constexpr PairKeys kRateKeys{kFrameRateRole, "video.time.resolution", "video.time.increment"};
constexpr char kBitrateKey[] = "video.bitrate";
constexpr char kDeinterlaceKey[] = "video.deinterlace";

constexpr std::pair<const char*, LONG RECT::*> kCropKeys[] = {
    {"video.crop.rect.left", &RECT::left},
    {"video.crop.rect.right", &RECT::right},
    {"video.crop.rect.top", &RECT::top},
    {"video.crop.rect.bottom", &RECT::bottom}};

template <class Pair>
Pair ReadPair(const ProfileStream& stream, const PairKeys& keys)
{
    const std::string group = stream.Group(keys.role);
    return {GetParamUI4(stream.Set(), keys.first, group),
            GetParamUI4(stream.Set(), keys.second, group)};
}

HRESULT WritePair(const ProfileStream& stream, const PairKeys& keys, ULONG first, ULONG second)
{
    const std::string group = stream.Group(keys.role);
    const ULONG before = GetParamUI4(stream.Set(), keys.first, group);
    if (FAILED(SetParamUI4(stream.Set(), first, keys.first, group)))
        return E_FAIL;
    if (SUCCEEDED(SetParamUI4(stream.Set(), second, keys.second, group)))
        return S_OK;
    SetParamUI4(stream.Set(), before, keys.first, group);
    return E_FAIL;
}

HRESULT CompareSizes(PictureSize actual, PictureSize wanted)
{
    if (actual == wanted)
        return S_OK;
    kProfileLog.Warning("CProfileVideo::_setSize: values written are not the intended");
    return S_FALSE;
}

} // namespace

bool IsFaster(FrameRate a, FrameRate b)
{
    return std::uint64_t{a.rate} * b.scale > std::uint64_t{b.rate} * a.scale;
}

HRESULT VideoConstraints::FitSize(PictureSize& size, OutOfRange outOfRange) const
{
    kProfileLog.Progress("CProfileVideo::_setSize: %d x %d %d", size.width, size.height, stream);
    const PictureSize fitted = outOfRange == OutOfRange::Clamp
                                   ? PictureSize{width.Clamp(size.width), height.Clamp(size.height)}
                                   : size;
    if (!width.Contains(fitted.width) || !height.Contains(fitted.height))
        return kProfileLog.Fail(E_INVALIDARG,
                                "CProfileVideo::_setSize: check constraints failed: value to set: "
                                "%d x %d, min %d x %d, max %d x %d",
                                fitted.width, fitted.height, width.min, height.min, width.max,
                                height.max);
    size = fitted;
    return S_OK;
}

HRESULT VideoConstraints::ClampSize(PictureSize& size) const
{
    const PictureSize wanted = size;
    RETURN_IF_FAILED(FitSize(size, OutOfRange::Clamp));
    return CompareSizes(size, wanted);
}

HRESULT VideoConstraints::FitFramerate(FrameRate& rate, OutOfRange outOfRange) const
{
    kProfileLog.Progress("CProfileVideo::_setFramerate: %d x %d %d", rate.scale, rate.rate, stream);
    if (rate.rate == 0)
        return E_INVALIDARG;
    const auto fits = [&] { return !IsFaster(lowestRate, rate) && !IsFaster(rate, highestRate); };
    if (outOfRange == OutOfRange::Clamp && !fits())
        rate = IsFaster(rate, highestRate) ? highestRate : lowestRate;
    if (fits())
        return S_OK;
    return kProfileLog.Fail(E_INVALIDARG,
                            "CProfileVideo::_setFramerate: check constraints failed: value to set: "
                            "%d x %d, min %d x %d, max %d x %d",
                            rate.scale, rate.rate, lowestRate.scale, lowestRate.rate,
                            highestRate.scale, highestRate.rate);
}

HRESULT VideoConstraints::FitPar(AspectRatio& par, OutOfRange outOfRange) const
{
    const BOOL write = outOfRange == OutOfRange::Refuse; // the setter never clamps
    kProfileLog.Progress("CProfileVideo::_setPar: %d x %d %d %d", par.x, par.y, stream, write);
    if (par.x == 0 || par.y == 0)
        return E_INVALIDARG;
    if (squarePixel && outOfRange == OutOfRange::Clamp)
        par = {1, 1};
    return squarePixel && par.x != par.y ? E_FAIL : S_OK;
}

HRESULT VideoConstraints::FitBitrate(ULONG& value, OutOfRange outOfRange) const
{
    kProfileLog.Progress("CProfileVideo::_setBitrate: %d %d", value, stream);
    if (outOfRange == OutOfRange::Clamp)
        value = bitrate.Clamp(value);
    if (bitrate.Contains(value))
        return S_OK;
    return kProfileLog.Fail(
        E_INVALIDARG,
        "CProfileVideo::_setBitrate: check constraints failed: value to set: %d, min %d, max %d",
        value, bitrate.min, bitrate.max);
}

HRESULT VideoConstraints::EstimateBitrate(LONGLONG pictureWidth, LONGLONG pictureHeight,
                                          FrameRate rate, ULONG& estimate) const
{
    constexpr double kNoEstimate = -1;
    if (pictureWidth == 0 || pictureHeight == 0 || rate.rate == 0 || rate.scale == 0)
        return E_INVALIDARG;
    if (bitsPerPixel == kNoEstimate)
        return E_FAIL;
    const double pixels = static_cast<double>(pictureWidth) * static_cast<double>(pictureHeight);
    estimate = Saturate(pixels * (static_cast<double>(rate.rate) / rate.scale) * bitsPerPixel);
    return S_OK;
}

VideoConstraints VideoStream::GetConstraints() const
{
    const std::string object = Constraints();
    const auto read = [&](ParamName key) { return GetParamUI4(Set(), key, object); };
    const auto bounds = [&](const char* key) {
        return Bounds{read(MakeName(key, "min")), read(MakeName(key, "max"))};
    };
    const Bounds resolution = bounds(kRateKeys.first), increment = bounds(kRateKeys.second);
    return {.stream = Index(),
            .width = bounds(kSizeKeys.first),
            .height = bounds(kSizeKeys.second),
            .alignment = {std::max<ULONG>(read("video.width.align"), 1),
                          std::max<ULONG>(read("video.height.align"), 1)},
            .lowestRate = {resolution.min, increment.min},
            .highestRate = {resolution.max, increment.max},
            .bitrate = bounds(kBitrateKey),
            .squarePixel = GetParamInt(Set(), "video.square_pixel", object),
            .bitsPerPixel = GetParamDouble(Set(), "video.bits_per_pixel", object)};
}

PictureSize VideoStream::GetSize() const
{
    return ReadPair<PictureSize>(*this, kSizeKeys);
}

AspectRatio VideoStream::GetPar() const
{
    return ReadPair<AspectRatio>(*this, kParKeys);
}

FrameRate VideoStream::GetFramerate() const
{
    return ReadPair<FrameRate>(*this, kRateKeys);
}

ULONG VideoStream::GetBitrate() const
{
    return GetParamUI4(Set(), kBitrateKey, Group(kVideoEncoderRole));
}

int VideoStream::GetDeinterlace() const
{
    return GetParamInt(Set(), kDeinterlaceKey, Group(kDeinterlacerRole));
}

ZDVideoFormat VideoStream::GetPicture() const
{
    const PictureSize size = GetSize();
    const AspectRatio par = GetPar();
    return {ZDAspectPixel, size.width, size.height, par.x, par.y};
}

RECT VideoStream::GetCrop(const RECT& fallback) const
{
    const std::string group = Group(kMediaTypeRole);
    RECT crop{};
    for (const auto& [key, side] : kCropKeys)
        crop.*side = GetParamUI4(Set(), key, group, fallback.*side);
    return crop;
}

HRESULT VideoStream::SetSize(PictureSize size, OutOfRange outOfRange) const
{
    PictureSize fitted = size;
    RETURN_IF_FAILED(GetConstraints().FitSize(fitted, outOfRange));
    RETURN_IF_FAILED(WritePair(*this, kSizeKeys, fitted.width, fitted.height));
    return CompareSizes(GetSize(), size);
}

HRESULT VideoStream::SetPar(AspectRatio par) const
{
    RETURN_IF_FAILED(GetConstraints().FitPar(par, OutOfRange::Refuse));
    RETURN_IF_FAILED(WritePair(*this, kParKeys, par.x, par.y));
    return GetPar() == par ? S_OK : S_FALSE;
}

HRESULT VideoStream::SetFramerate(FrameRate rate, OutOfRange outOfRange) const
{
    RETURN_IF_FAILED(GetConstraints().FitFramerate(rate, outOfRange));
    RETURN_IF_FAILED(WritePair(*this, kRateKeys, rate.rate, rate.scale));
    return GetFramerate() == rate ? S_OK : S_FALSE;
}

HRESULT VideoStream::SetBitrate(ULONG bitrate, OutOfRange outOfRange) const
{
    ULONG fitted = bitrate;
    RETURN_IF_FAILED(GetConstraints().FitBitrate(fitted, outOfRange));
    const std::string group = Group(kVideoEncoderRole);
    if (FAILED(SetParamUI4(Set(), fitted, kBitrateKey, group)))
        return kProfileLog.Fail(
            E_FAIL, "CProfileVideo::_setBitrate: SetVal failed: value to set: %d, group %s", fitted,
            group);
    return GetBitrate() == bitrate ? S_OK : S_FALSE;
}

HRESULT VideoStream::SetDeinterlace(int value) const
{
    kProfileLog.Progress("CProfileVideo::_setDeinterlace: %d %d", value, Index());
    return IgnoreRefusal(SetParamInt(Set(), value, kDeinterlaceKey, Group(kDeinterlacerRole)));
}

HRESULT VideoStream::SetCrop(const RECT& crop) const
{
    const std::string group = Group(kMediaTypeRole);
    for (const auto& [key, side] : kCropKeys)
        RETURN_IF_FAILED(SetParamUI4(Set(), crop.*side, key, group));
    return S_OK;
}

} // namespace zelto
