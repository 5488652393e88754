// A profile's video and audio values, stream by stream, and its calculator. With `write` an
// operation stores what it chose in the profile; without, it only fills its results.
#pragma once

#include <zelto/calculation.h>

// A setter gives E_INVALIDARG for a value outside the constraints, unless `clamp` brings it to the
// nearest bound; and S_FALSE when the stored value is not the one asked for, because it was clamped
// (but for the frame rate) or the profile is locked.
ZELTO_INTERFACE_ID(IZDProfileVideo, 4DEDDACA, 56D7, 41E9, AEAE, B94486ED0266);
struct IZDProfileVideo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDeinterlace(int* value, ULONG stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSize(ULONG* width, ULONG* height, ULONG stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBitrate(ULONG* bitrate, ULONG stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFramerate(ULONG* timeIncrement, ULONG* timeResolution,
                                                   ULONG stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDar(ULONG* width, ULONG* height, ULONG stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPar(ULONG* width, ULONG* height, ULONG stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDeinterlace(int value, ULONG stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULONG width, ULONG height, ULONG stream,
                                              BOOL clamp) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBitrate(ULONG bitrate, ULONG stream, BOOL clamp) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFramerate(ULONG timeIncrement, ULONG timeResolution,
                                                   ULONG stream, BOOL clamp) = 0;
    // E_FAIL when the profile allows square pixels only.
    virtual HRESULT STDMETHODCALLTYPE SetPar(ULONG width, ULONG height, ULONG stream) = 0;
    // The largest picture that *bitrate (0: the profile's) can carry, in a frame of the given
    // aspects and rate (null or 0: the source's). S_FALSE when *bitrate was changed.
    virtual HRESULT STDMETHODCALLTYPE OptimizeToBitrate(const ZDVideoFormat* source, ULONG* bitrate,
                                                        const ZDRatio* dar, const ZDRatio* par,
                                                        ULONG timeIncrement, ULONG timeResolution,
                                                        ZDVideoFormat* result, ULONG stream,
                                                        BOOL write) = 0;
    // The picture that fills the target's frame, and the bit rate that it needs.
    virtual HRESULT STDMETHODCALLTYPE OptimizeToSize(const ZDVideoFormat* source,
                                                     const ZDVideoFormat* target,
                                                     ZDVideoFormat* result, ULONG* bitrate,
                                                     ULONG stream, BOOL write) = 0;
    // What the profile's picture size and frame rate need.
    virtual HRESULT STDMETHODCALLTYPE GetEstimatedBitrate(ULONG stream, ULONG* bitrate) = 0;
};

ZELTO_INTERFACE_ID(IZDProfileVideo2, 12A4B893, 7AFD, 455C, 9D11, 03379F4C66B2);
struct IZDProfileVideo2 : IUnknown {
    // Derives each value by its ZDCalcType. Read the outcome from the profile: *result is only
    // cleared, and *bitrate is left alone.
    virtual HRESULT STDMETHODCALLTYPE Optimize(const ZDVideoFormat* source, ZDVideoFormat* result,
                                               ULONG* bitrate, ULONG stream, BOOL write) = 0;
};

ZELTO_INTERFACE_ID(IZDVideoBounderies, 85319B92, 6FC4, 4D69, 9AA4, BCD2E4EBFD15);
struct IZDVideoBounderies : IUnknown {
    // The range of bit rates that is worth offering for such a picture.
    virtual HRESULT STDMETHODCALLTYPE GetRecommendedBitrateBounderies(
        ULONG width, ULONG height, ULONG timeIncrement, ULONG timeResolution, BOOL interlaced,
        ULONG* minimum, ULONG* maximum, ULONG* recommended, ULONG stream) = 0;
};

ZELTO_INTERFACE_ID(IZDProfileAudio, 56754046, E130, 4A62, 8976, A28793982EAA);
struct IZDProfileAudio : IUnknown {
    // Settings for the source's sampling rate and layout and the target's bit rate (0: the
    // default). Does nothing for a stream whose "auto.automatic" is off.
    virtual HRESULT STDMETHODCALLTYPE OptimizeModeToBitrate(BSTR mode, const ZDSourceAudio* source,
                                                            const ZDAudioFormat* target,
                                                            ZDAudioFormat* result, ULONG stream,
                                                            BOOL write) = 0;
    // The same with the stream's own mode.
    virtual HRESULT STDMETHODCALLTYPE OptimizeToBitrate(const ZDSourceAudio* source,
                                                        const ZDAudioFormat* target,
                                                        ZDAudioFormat* result, ULONG stream,
                                                        BOOL write) = 0;
    // `sourceBitrate` is the answer for a stream that is passed through. E_FAIL when unknown.
    virtual HRESULT STDMETHODCALLTYPE GetEstimatedBitrate(ULONG stream, ULONG* bitrate,
                                                          ULONG sourceBitrate) = 0;
};

ZELTO_INTERFACE_ID(IZDProfileAudio2, C437C57B, BAE4, 480A, 8210, 4817CA689904);
struct IZDProfileAudio2 : IUnknown {
    // Derives mode, sampling rate, bit rate and layout, each by its ZDCalcType.
    virtual HRESULT STDMETHODCALLTYPE Optimize(const ZDSourceAudio* source, ZDAudioFormat* result,
                                               ULONG stream, BOOL write) = 0;
};

// The views' operations over all streams of a source. A method works on the source that was set,
// and its "WithSource" form on the one given. A count above kZDMaxStreams gives E_INVALIDARG.
ZELTO_INTERFACE_ID(IZDProfileCalculator, 2FF1B682, C89F, 44B6, A026, CA8657E07D99);
struct IZDProfileCalculator : IUnknown {
    // A record of zeros clears the source.
    virtual HRESULT STDMETHODCALLTYPE SetSource(const ZDSource* source) = 0;
    // A copy, for CoTaskMemFree. S_FALSE, with *source untouched, when there is none.
    virtual HRESULT STDMETHODCALLTYPE GetSource(ZDSource** source) = 0;
    // To a file size in bytes (S_FALSE when it cannot be kept), or with 0 to the target's rates.
    virtual HRESULT STDMETHODCALLTYPE OptimizeBitrate(const ZDTarget* target, LONGLONG fileSize,
                                                      ZDTarget* result, BOOL write) = 0;
    virtual HRESULT STDMETHODCALLTYPE OptimizeBitrateWithSource(const ZDSource* source,
                                                                const ZDTarget* target,
                                                                LONGLONG fileSize, ZDTarget* result,
                                                                BOOL write) = 0;
    // To the target's frame sizes and audio bit rates.
    virtual HRESULT STDMETHODCALLTYPE OptimizeToTarget(const ZDTarget* target, ZDTarget* result,
                                                       BOOL write) = 0;
    virtual HRESULT STDMETHODCALLTYPE OptimizeToTargetWithSource(const ZDSource* source,
                                                                 const ZDTarget* target,
                                                                 ZDTarget* result, BOOL write) = 0;
    // Two switches that the profile keeps for the host.
    virtual HRESULT STDMETHODCALLTYPE SetAutomatic(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAutoResize(BOOL value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutomatic(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoResize(BOOL* value) = 0;
    // By the profile's own calculation types.
    virtual HRESULT STDMETHODCALLTYPE Optimize(ZDTarget* result, BOOL write) = 0;
    virtual HRESULT STDMETHODCALLTYPE OptimizeWithSource(const ZDSource* source, ZDTarget* result,
                                                         BOOL write) = 0;
    // In bytes.
    virtual HRESULT STDMETHODCALLTYPE GetEstimatedSizes(LONGLONG* video, LONGLONG* audio,
                                                        LONGLONG* subpicture,
                                                        LONGLONG* overhead) = 0;
};

// The same for a source given as media types, of which the first video stream and the first two
// audio streams count. The target is all zeros.
ZELTO_INTERFACE_ID(IZDProfileCalculator2, 4B91147B, 4963, 4111, 8AF6, 357819DE6F6A);
struct IZDProfileCalculator2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetSource(DSSourceInfo** sources, LONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE OptimizeBitrate(DSSourceInfo** sources, LONG count,
                                                      LONGLONG fileSize, ZDTarget* result,
                                                      BOOL write) = 0;
    virtual HRESULT STDMETHODCALLTYPE OptimizeToTarget(DSSourceInfo** sources, LONG count,
                                                       ZDTarget* result, BOOL write) = 0;
    virtual HRESULT STDMETHODCALLTYPE Optimize(DSSourceInfo** sources, LONG count, ZDTarget* result,
                                               BOOL write) = 0;
};
