// What registration says about each filter: its merit, its pins and their media types.
#pragma once

#include "platform/filter_registry.h"

#include <zelto/foreign/media_subtypes.h>

namespace zelto {
namespace setup {

using Types = AMOVIESETUP_MEDIATYPE[];
using Pins = AMOVIESETUP_PIN[];

// A value-initialised GUID equals GUID_NULL, which DirectShow reads as "any" in registered pin
// types. The lists below hold its address, so it needs static storage.
inline constexpr GUID kAny{};

// Wildcard for both the major type and the subtype; the two lists after it leave only the subtype
// open.
inline constexpr Types kAnything = {{&kAny, &kAny}};
inline constexpr Types kAnyVideo = {{&MEDIATYPE_Video, &kAny}};
inline constexpr Types kAnyStream = {{&MEDIATYPE_Stream, &kAny}};
inline constexpr Types kYv12 = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YV12}};
// Both are planar 4:2:0 and differ in the order of the chroma planes: YV12 has V before U, I420
// has U before V.
inline constexpr Types kPlanar = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
                                  {&MEDIATYPE_Video, &kSubtypeI420}};
inline constexpr Types kAvc = {{&MEDIATYPE_Video, &kSubtypeAVC1}};
inline constexpr Types kMpeg4 = {{&MEDIATYPE_Video, &kSubtypeMP4V}};
inline constexpr Types kMjpeg = {{&MEDIATYPE_Video, &MEDIASUBTYPE_MJPG}};
inline constexpr Types kSubpicture = {{&MEDIATYPE_Video, &MEDIASUBTYPE_DVD_SUBPICTURE}};
// Also holds PCM audio and DVD subpictures, because the renderer has a single pin entry for all
// its kinds of stream.
inline constexpr Types kUncompressed = {{&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_IYUV},
                                        {&MEDIATYPE_Video, &kSubtypeI420},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_YVYU},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_UYVY},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12},
                                        {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM},
                                        {&MEDIATYPE_Video, &MEDIASUBTYPE_DVD_SUBPICTURE}};
// One coding can come under several subtypes, as AC-3 does with three entries here. Each needs its
// own row, since registered types are matched by GUID.
inline constexpr Types kCoded = {
    {&MEDIATYPE_Video, &kSubtypeAVC1},    {&MEDIATYPE_Video, &kSubtypeH264},
    {&MEDIATYPE_Video, &kSubtypeMP4V},    {&MEDIATYPE_Audio, &kSubtypeMP4A},
    {&MEDIATYPE_Audio, &kSubtypeWaveAac}, {&MEDIATYPE_Audio, &MEDIASUBTYPE_DOLBY_AC3},
    {&MEDIATYPE_Audio, &kSubtypeWaveAc3}, {&MEDIATYPE_Audio, &kSubtypeOtherAc3},
    {&MEDIATYPE_Audio, &kSubtypeWaveMp3}};

// The pin only refers to `types` and copies nothing, so a constexpr table can be built only from
// lists with static storage, like those above.
constexpr AMOVIESETUP_PIN In(std::span<const AMOVIESETUP_MEDIATYPE> types)
{
    return {.name = L"Input", .types = types};
}

// A filter with several outputs passes a name for the further ones, so that they can be told
// apart.
constexpr AMOVIESETUP_PIN Out(std::span<const AMOVIESETUP_MEDIATYPE> types,
                              const wchar_t* name = L"Output")
{
    return {.name = name, .types = types, .output = true};
}

// One entry stands for any number of input pins, as `many` says.
inline constexpr Pins kRendererPins = {{.name = L"Input", .types = kUncompressed, .many = true}};
// `optional` and `many` together: the muxer may have no input or several, and they all end in one
// byte stream.
inline constexpr Pins kMuxerPins = {
    {.name = L"Input", .types = kCoded, .optional = true, .many = true}, Out(kAnyStream)};
inline constexpr Pins kAvcPins = {In(kPlanar), Out(kAvc)};
inline constexpr Pins kMpeg4Pins = {In(kPlanar), Out(kMpeg4)};
inline constexpr Pins kMjpegPins = {In(kPlanar), Out(kMjpeg)};
// One input and three outputs: the video, then two subpicture streams that share a type and differ
// only by name.
inline constexpr Pins kSubpicturePins = {In(kAnyVideo), Out(kAnyVideo),
                                         Out(kSubpicture, L"Subpicture 0"),
                                         Out(kSubpicture, L"Subpicture 1")};
// I420 is registered for the input only; what leaves the filter is YV12.
inline constexpr Pins kWatermarkPins = {In(kPlanar), Out(kYv12)};
inline constexpr Pins kTeePins = {In(kPlanar), Out(kPlanar), Out(kPlanar, L"Preview")};
// Shared by the media type adjuster and the DMO wrapper, neither of which names a type in advance.
inline constexpr Pins kAnyTypePins = {In(kAnything), Out(kAnything)};
// No output pin: this filter ends its branch of the graph.
inline constexpr Pins kPreviewPins = {In(kYv12)};

} // namespace setup

// MERIT_SW_COMPRESSOR lies below MERIT_DO_NOT_USE, so automatic graph building passes over the
// filter and an application has to add it itself. The muxer and the encoders below have the same
// merit.
inline constexpr AMOVIESETUP_FILTER kRendererSetup{MERIT_SW_COMPRESSOR, setup::kRendererPins};
inline constexpr AMOVIESETUP_FILTER kMuxerSetup{MERIT_SW_COMPRESSOR, setup::kMuxerPins};
// The software, NVIDIA and Intel encoders alike.
inline constexpr AMOVIESETUP_FILTER kAvcEncoderSetup{MERIT_SW_COMPRESSOR, setup::kAvcPins};
inline constexpr AMOVIESETUP_FILTER kMpeg4EncoderSetup{MERIT_SW_COMPRESSOR, setup::kMpeg4Pins};
inline constexpr AMOVIESETUP_FILTER kMjpegEncoderSetup{MERIT_SW_COMPRESSOR, setup::kMjpegPins};
inline constexpr AMOVIESETUP_FILTER kSubpicEncoderSetup{MERIT_SW_COMPRESSOR,
                                                        setup::kSubpicturePins};
// Automatic graph building skips this merit too. That matters most for the two filters with
// wildcard pins, which would otherwise match any connection being tried.
inline constexpr AMOVIESETUP_FILTER kWatermarkSetup{MERIT_DO_NOT_USE, setup::kWatermarkPins};
inline constexpr AMOVIESETUP_FILTER kVideoTeeSetup{MERIT_DO_NOT_USE, setup::kTeePins};
inline constexpr AMOVIESETUP_FILTER kMediaTypeAdjSetup{MERIT_DO_NOT_USE, setup::kAnyTypePins};
inline constexpr AMOVIESETUP_FILTER kDmoWrapperSetup{MERIT_DO_NOT_USE, setup::kAnyTypePins};
// The one merit here above MERIT_DO_NOT_USE: graph building may choose this renderer, but only
// after candidates of higher merit.
inline constexpr AMOVIESETUP_FILTER kPreviewRendererSetup{MERIT_UNLIKELY, setup::kPreviewPins};

} // namespace zelto
