// DirectX Media Objects, which plug-ins implement.
#pragma once

#include <dshow.h>

// On Windows a type of its own, with the same layout: cast between the two.
using DMO_MEDIA_TYPE = AM_MEDIA_TYPE;

// Asks whether a type would be accepted and leaves the current type as it is.
inline constexpr DWORD DMO_SET_TYPEF_TEST_ONLY = 1;
inline constexpr DWORD DMO_SET_TYPEF_CLEAR = 2;
inline constexpr DWORD DMO_INPUT_DATA_BUFFERF_SYNCPOINT = 1;
// Marks the start argument of ProcessInput as valid; the next flag does so for length. Without
// them the values are to be ignored.
inline constexpr DWORD DMO_INPUT_DATA_BUFFERF_TIME = 2;
inline constexpr DWORD DMO_INPUT_DATA_BUFFERF_TIMELENGTH = 4;
inline constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_TIME = 2;
inline constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_TIMELENGTH = 4;
// More output is ready for the input already given, so call ProcessOutput again before supplying
// new data.
inline constexpr DWORD DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE = 0x0100'0000;
inline constexpr DWORD DMO_INPUT_STATUSF_ACCEPT_DATA = 1;

PLATFORM_IID(IMediaBuffer, 0x59EFF8B9, 0x938C, 0x4A26, 0x82, 0xF2, 0x95, 0xCB, 0x84, 0xCD, 0xC8,
             0x37);
// Separates capacity from content: GetMaxLength gives the bytes that fit, while SetLength records
// how many are valid after writing.
struct IMediaBuffer : IUnknown {
    virtual HRESULT SetLength(DWORD length) = 0;
    virtual HRESULT GetMaxLength(DWORD* length) = 0;
    virtual HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) = 0;
};

// The caller supplies pBuffer, and the object fills in the status and times. The times count only
// if dwStatus has the matching flag.
struct DMO_OUTPUT_DATA_BUFFER {
    IMediaBuffer* pBuffer;
    DWORD dwStatus;
    REFERENCE_TIME rtTimestamp;
    REFERENCE_TIME rtTimelength;
};

PLATFORM_IID(IMediaObject, 0xD8AD0F58, 0x5494, 0x4102, 0x97, 0xC5, 0xEC, 0x79, 0x8E, 0x59, 0xBC,
             0xF4);
// Set the types of the streams first, then alternate ProcessInput and ProcessOutput. Plug-ins
// implement this vtable, so reordering or inserting methods breaks those already built.
struct IMediaObject : IUnknown {
    virtual HRESULT GetStreamCount(DWORD* inputs, DWORD* outputs) = 0;
    virtual HRESULT GetInputStreamInfo(DWORD stream, DWORD* flags) = 0;
    virtual HRESULT GetOutputStreamInfo(DWORD stream, DWORD* flags) = 0;
    // Call with position 0, 1, 2 and so on until DMO_E_NO_MORE_ITEMS. The caller frees the format
    // block of each type received.
    virtual HRESULT GetInputType(DWORD stream, DWORD position, DMO_MEDIA_TYPE* type) = 0;
    virtual HRESULT GetOutputType(DWORD stream, DWORD position, DMO_MEDIA_TYPE* type) = 0;
    virtual HRESULT SetInputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) = 0;
    virtual HRESULT SetOutputType(DWORD stream, const DMO_MEDIA_TYPE* type, DWORD flags) = 0;
    virtual HRESULT GetInputCurrentType(DWORD stream, DMO_MEDIA_TYPE* type) = 0;
    virtual HRESULT GetOutputCurrentType(DWORD stream, DMO_MEDIA_TYPE* type) = 0;
    virtual HRESULT GetInputSizeInfo(DWORD stream, DWORD* size, DWORD* lookahead,
                                     DWORD* alignment) = 0;
    virtual HRESULT GetOutputSizeInfo(DWORD stream, DWORD* size, DWORD* alignment) = 0;
    virtual HRESULT GetInputMaxLatency(DWORD stream, REFERENCE_TIME* latency) = 0;
    virtual HRESULT SetInputMaxLatency(DWORD stream, REFERENCE_TIME latency) = 0;
    virtual HRESULT Flush() = 0;
    // Announces a break in the input, such as its end, while buffered data can still be drained.
    // Flush discards that data instead.
    virtual HRESULT Discontinuity(DWORD stream) = 0;
    virtual HRESULT AllocateStreamingResources() = 0;
    virtual HRESULT FreeStreamingResources() = 0;
    virtual HRESULT GetInputStatus(DWORD stream, DWORD* flags) = 0;
    // The object may keep a reference to the buffer after returning, so do not refill it until
    // that is released. DMO_E_NOTACCEPTING means that output has to be drained first.
    virtual HRESULT ProcessInput(DWORD stream, IMediaBuffer* buffer, DWORD flags,
                                 REFERENCE_TIME start, REFERENCE_TIME length) = 0;
    virtual HRESULT ProcessOutput(DWORD flags, DWORD count, DMO_OUTPUT_DATA_BUFFER* buffers,
                                  DWORD* status) = 0;
    virtual HRESULT Lock(LONG lock) = 0;
};
