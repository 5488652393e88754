// What a profile can produce, what its encoders take, and which filters may stand in for its own.
#pragma once

#include <zelto/profile.h>
#include <zelto/system.h>

// One allowed combination of codec, mode, layout and bit rate. Of "ac3" and "dts", which are passed
// through, only the name is filled in.
struct ZDAudioCapability {
    ULONG channels;     // a ChannelLayout
    ULONG samplingRate; // the default
    // From bit 0: 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000
    ULONG samplingRates;
    ULONG bitrate;
    ULONG isDefault; // whether this is the layout's default bit rate
    char codec[256];
    char mode[256];
};
static_assert(sizeof(ZDAudioCapability) == 532);

ZELTO_INTERFACE_ID(IZDEnumAudioCapabilities, A8E25D3D, 6E1E, 4198, B1CB, 98FA86F02466);
struct IZDEnumAudioCapabilities : IUnknown {
    // Give *records to CoTaskMemFree, also when there are none.
    virtual HRESULT STDMETHODCALLTYPE GetAudioCapabilities(ULONG* count,
                                                           ZDAudioCapability** records) = 0;
};

// The input subtypes of a stream's encoder. `kind` is a ZDStreamKind.
ZELTO_INTERFACE_ID(IZDEnumMediaSubtypes, 847D73E8, 1966, 4E4C, B92C, FBFC53150A9A);
struct IZDEnumMediaSubtypes : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetMediaSubtypeCount(int kind, ULONG stream,
                                                           ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaSubtype(int kind, ULONG stream, ULONG index,
                                                      GUID* subtype) = 0;
};

struct ZDCompatibleFilter {
    GUID guid;
    IZDEnumSystemProperties* systemProperties; // what the filter needs; the receiver releases it
};
static_assert(sizeof(void*) != 4 || sizeof(ZDCompatibleFilter) == 20);

ZELTO_INTERFACE_ID(IZDEnumCompatibleFilters, 6D498FD0, 352C, 4B72, ABDF, E265597547C2);
struct IZDEnumCompatibleFilters : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(IZDEnumCompatibleFilters** enumerator) = 0;
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, ZDCompatibleFilter* records,
                                           ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
};

// The roles are "video." with "encoder", "encoder.proxy", "colorspace", "deinterlace", "resize",
// "framerate", "mediatype", "watermark" or "preview"; "audio.encoder" and "audio.soundproc";
// "muxer" and "filewriter". The system object is created through COM.
ZELTO_INTERFACE_ID(IZDCompatibleFilters, 2B3AD5C5, 7C5E, 4F2E, B5A3, F8711E0EEEE8);
struct IZDCompatibleFilters : IUnknown {
    // A role without alternatives gives its own filter.
    virtual HRESULT STDMETHODCALLTYPE
    EnumCompatibleFilters(LPCWSTR role, ULONG stream, IZDEnumCompatibleFilters** enumerator) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFilterClsid(LPCWSTR role, ULONG stream,
                                                     const CLSID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFilterClsid(LPCWSTR role, ULONG stream, CLSID* clsid) = 0;
    // Finds, then sets. S_FALSE when nothing was found.
    virtual HRESULT STDMETHODCALLTYPE SelectCompatibleFilter(
        LPCWSTR role, ULONG stream, ULONG count, const ZDSystemProperty* properties) = 0;
    // The first filter whose needs begin with these properties. E_INVALIDARG when there is none,
    // or when the machine lacks one of them.
    virtual HRESULT STDMETHODCALLTYPE FindCompatibleFilter(LPCWSTR role, ULONG stream, ULONG count,
                                                           const ZDSystemProperty* properties,
                                                           CLSID* clsid) = 0;
    // SelectCompatibleFilter for every role of every stream.
    virtual HRESULT STDMETHODCALLTYPE ApplySystemProperties(ULONG count,
                                                            const ZDSystemProperty* properties) = 0;
};
