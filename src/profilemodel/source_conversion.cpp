/*
 * Converts DirectShow media types into the calculator's source record. DSSource2ZDSource walks the
 * list in order, gives each accepted stream the next free entry, and lets ConvertAudio or
 * ConvertVideo fill in its format. The first failure ends the walk, so the record is complete only
 * when the call succeeds.
 */
#include "profilemodel/source_conversion.h"

#include "core/trace.h"
#include "profilemodel/audio_rates.h"
#include "profilemodel/video_stream.h"

#include <zelto/foreign/media_subtypes.h>

#include <mmreg.h>

#include <algorithm>

namespace zelto {
namespace {

constexpr ULONG kMaxVideoSources = 1;
constexpr ULONG kMaxAudioSources = 2;

HRESULT ConvertAudio(const AM_MEDIA_TYPE& type, ZDAudioFormat& format)
{
    const GUID subtypes[] = {MEDIASUBTYPE_PCM, MEDIASUBTYPE_IEEE_FLOAT, MEDIASUBTYPE_DOLBY_AC3,
                             kSubtypeWaveAc3,  kSubtypeOtherAc3,        MEDIASUBTYPE_DTS,
                             kSubtypeWaveDts};
    if (std::ranges::find(subtypes, type.subtype) == std::end(subtypes))
        return kProfileLog.Fail(VFW_E_TYPE_NOT_ACCEPTED,
                                "CProfileCalculator::DSSource2ZDSource: MEDIASUBTYPE_PCM != "
                                "ppDSSourceInfo[i]->mediaType.subtype && MEDIASUBTYPE_IEEE_FLOAT "
                                "!= ppDSSourceInfo[i]->mediaType.subtype");
    const auto* wave = FormatAs<WAVEFORMATEX>(type, FORMAT_WaveFormatEx);
    const bool isExtensible = wave && wave->wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    const auto* extensible = FormatAs<WAVEFORMATEXTENSIBLE>(type, FORMAT_WaveFormatEx);
    // The block is viewed as both the short and the long structure. A tag that announces the long
    // form is refused if the block cannot hold it, since SubFormat would lie beyond its end.
    if (!wave || (isExtensible && !extensible))
        return kProfileLog.Fail(VFW_E_TYPE_NOT_ACCEPTED,
                                "CProfileCalculator::DSSource2ZDSource: NULL == "
                                "ppDSSourceInfo[i]->mediaType.pbFormat || FORMAT_WaveFormatEx != "
                                "ppDSSourceInfo[i]->mediaType.formattype");
    // A channel count that yields no layout is treated as stereo, so the format never carries an
    // empty layout.
    const ULONG layout = LayoutFromChannelCount(wave->nChannels);
    format = {.samplingRate = wave->nSamplesPerSec,
              .channelLayout = layout ? layout : ZDLayoutStereo,
              .bitDepth = wave->wBitsPerSample,
              .isFloat = isExtensible && GUID{extensible->SubFormat} == MEDIASUBTYPE_IEEE_FLOAT};
    return S_OK;
}

HRESULT ConvertVideo(const AM_MEDIA_TYPE& type, ZDVideoFormat& format)
{
    const CVideoInfoHeader2 info(&type);
    // For the two video header formats an unreadable block is an error. Other format types are not
    // refused here.
    if (!info.valid &&
        (type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_VideoInfo2))
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The height may be negative, which marks a bitmap stored top-down; only its size matters
    // here. Widening it first keeps the absolute value of the lowest 32-bit number from
    // overflowing.
    format = {.aspectKind = ZDAspectDisplay,
              .width = Saturate(LONGLONG{info.bmiHeader.biWidth}),
              .height = Saturate(std::abs(LONGLONG{info.bmiHeader.biHeight})),
              .aspectWidth = info.dwPictAspectRatioX,
              .aspectHeight = info.dwPictAspectRatioY};
    // The time is in units of 100 ns, so 400000 stands for 25 frames per second. A negative time
    // is treated as zero.
    SetFrameRateOf(format,
                   FrameRateFromAvgTimePerFrame(std::max<LONGLONG>(info.AvgTimePerFrame, 0)));
    return S_OK;
}

} // namespace

HRESULT DSSource2ZDSource(const DSSourceInfo* const* sources, LONG count, ZDSource& result)
{
    if (!sources)
        return E_POINTER;
    // Must come before the span, whose length is unsigned: -1 would become a huge count.
    if (count < 0)
        return E_INVALIDARG;
    result = {};
    for (const DSSourceInfo* source : std::span(sources, count)) {
        if (!source)
            return E_POINTER;
        const AM_MEDIA_TYPE& type = source->mediaType;
        // The limit is tested before the entry is taken, so the index stays at 0 or 1. A third
        // audio stream is skipped without a look at its format.
        if (type.majortype == MEDIATYPE_Audio && result.audioCount < kMaxAudioSources) {
            ZDSourceAudio& entry = result.audio[result.audioCount++];
            entry.duration = source->duration;
            RETURN_IF_FAILED(ConvertAudio(type, entry.format));
        } else if (type.majortype == MEDIATYPE_Video && result.videoCount < kMaxVideoSources) {
            ZDSourceVideo& entry = result.video[result.videoCount++];
            entry.duration = source->duration;
            RETURN_IF_FAILED(ConvertVideo(type, entry.format));
        }
    }
    return S_OK;
}

} // namespace zelto
