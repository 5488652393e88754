// The interfaces of filters, pins, samples and allocators.
#pragma once

#include "formats.h"

// Declared ahead because the structures and enumerators below point to these types before they are
// defined.
struct IBaseFilter;
struct IFilterGraph;
struct IPin;

enum PIN_DIRECTION { PINDIR_INPUT, PINDIR_OUTPUT };
// Paused lies between the other two: a graph passes through it on the way up and on the way down.
enum FILTER_STATE { State_Stopped, State_Paused, State_Running };

// The length includes the closing zero, so a name has at most 127 characters.
inline constexpr int MAX_PIN_NAME = 128;
inline constexpr int MAX_FILTER_NAME = 128;

struct PIN_INFO {
    // Filled with a counted reference that the caller must release; it may be null.
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    // Also a counted reference, and null while the filter is in no graph.
    IFilterGraph* pGraph;
};

PLATFORM_IID(IEnumMediaTypes, 0x89C31040, 0x846B, 0x11CE, 0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59,
             0x5A);
struct IEnumMediaTypes : IUnknown {
    // Each type is allocated for the caller, who frees its format block as well as the structure.
    // S_FALSE means that fewer than `count` were left.
    virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes** copy) = 0;
};

PLATFORM_IID(IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
struct IEnumPins : IUnknown {
    // Each pin comes with a reference for the caller to release. `fetched` may be null when one
    // pin is asked for.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** copy) = 0;
};

PLATFORM_IID(IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
struct IPin : IUnknown {
    // Called on the output pin, which then calls ReceiveConnection on the input. A null type
    // leaves the choice to the pins.
    virtual HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
    // Ends this pin's side alone, so whoever breaks a connection calls it on both pins.
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT ConnectedTo(IPin** peer) = 0;
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
    // The string is allocated for the caller to free, and FindPin on the filter takes it to find
    // the pin again.
    virtual HRESULT QueryId(LPWSTR* id) = 0;
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes** types) = 0;
    virtual HRESULT QueryInternalConnections(IPin** pins, ULONG* count) = 0;
    virtual HRESULT EndOfStream() = 0;
    // Between this and EndFlush an input pin refuses samples and drops queued ones, which frees a
    // streaming thread blocked further down.
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};

PLATFORM_IID(IPinConnection, 0x4A9A62D3, 0x27D4, 0x403D, 0x91, 0xE9, 0x89, 0xF5, 0x40, 0xE5, 0x55,
             0x34);
struct IPinConnection : IUnknown {
    virtual HRESULT DynamicQueryAccept(const AM_MEDIA_TYPE* type) = 0;
    // The event is set when the end of the stream arrives, instead of the end being passed on.
    virtual HRESULT NotifyEndOfStream(HANDLE event) = 0;
    virtual HRESULT IsEndPin() = 0;
    virtual HRESULT DynamicDisconnect() = 0;
};

PLATFORM_IID(IReferenceClock, 0x56A86897, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IReferenceClock : IUnknown {
    virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
};

PLATFORM_IID(IMediaFilter, 0x56A86899, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
// Comes from IPersist, so whatever implements it, the graph included, must answer GetClassID too.
struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    // May return S_FALSE while the change is still under way; GetState can then wait for it to
    // finish.
    virtual HRESULT Pause() = 0;
    // `start` is the clock time that belongs to stream time 0: with a start of 10 s, a sample
    // stamped 2 s is due at 12 s.
    virtual HRESULT Run(REFERENCE_TIME start) = 0;
    virtual HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
    virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;
};

PLATFORM_IID(IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IBaseFilter : IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
    virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
    // A null graph means that the filter leaves. Filters keep the graph pointer without a
    // reference, because the graph holds them and a cycle would keep both alive.
    virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
    virtual HRESULT QueryVendorInfo(LPWSTR* vendor) = 0;
};

PLATFORM_IID(IAMovieSetup, 0xA3D8CEC0, 0x7E5A, 0x11CF, 0xBB, 0xC5, 0x00, 0x80, 0x5F, 0x6C, 0xEF,
             0x20);
struct IAMovieSetup : IUnknown {
    virtual HRESULT Register() = 0;
    virtual HRESULT Unregister() = 0;
};

PLATFORM_IID(IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** data) = 0;
    // The capacity of the buffer; GetActualDataLength tells how much of it holds data and can't be
    // more than this.
    virtual LONG GetSize() = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
    // Times are passed by pointer so that null can say the sample has none.
    virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
    // Answers S_OK for yes and S_FALSE for no. Both pass SUCCEEDED, so compare with S_OK; the
    // other questions of this kind work alike.
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL syncPoint) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL preroll) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG length) = 0;
    // Gives S_FALSE and a null type when the format is the same as for the sample before.
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** type) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* type) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
    // Counts positions in the stream, such as frames, and is independent of the time stamps from
    // GetTime.
    virtual HRESULT GetMediaTime(LONGLONG* start, LONGLONG* stop) = 0;
    virtual HRESULT SetMediaTime(LONGLONG* start, LONGLONG* stop) = 0;
};

enum {
    // The flags combine: a sync point with a valid start and stop has 0x01 + 0x10 + 0x100 = 0x111.
    AM_SAMPLE_SPLICEPOINT = 0x01,
    AM_SAMPLE_PREROLL = 0x02,
    AM_SAMPLE_DATADISCONTINUITY = 0x04,
    AM_SAMPLE_TYPECHANGED = 0x08,
    AM_SAMPLE_TIMEVALID = 0x10,
    AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
    AM_SAMPLE_STOPVALID = 0x100,
    // Not a flag but a value for dwStreamId, which marks ordinary media data.
    AM_STREAM_MEDIA = 0,
};
inline constexpr DWORD AM_VIDEO_FLAG_WEAVE = 8;

struct AM_SAMPLE2_PROPERTIES {
    DWORD cbData;
    // Depends on the media type; for video it takes flags such as AM_VIDEO_FLAG_WEAVE.
    DWORD dwTypeSpecificFlags;
    DWORD dwSampleFlags;
    LONG lActual;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwStreamId;
    AM_MEDIA_TYPE* pMediaType;
    BYTE* pbBuffer;
    LONG cbBuffer;
};

PLATFORM_IID(IMediaSample2, 0x36B73884, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF,
             0x60);
struct IMediaSample2 : IMediaSample {
    // `size` allows a partial copy from the front of AM_SAMPLE2_PROPERTIES: 16 bytes cover the
    // fields up to lActual.
    virtual HRESULT GetProperties(DWORD size, BYTE* properties) = 0;
    virtual HRESULT SetProperties(DWORD size, const BYTE* properties) = 0;
};

struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    // Bytes kept free in front of each buffer, which cbBuffer doesn't include.
    LONG cbPrefix;
};

inline constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
inline constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
// Makes GetBuffer return at once with an error instead of waiting for a free buffer.
inline constexpr DWORD AM_GBF_NOWAIT = 4;

PLATFORM_IID(IMemAllocator, 0x56A8689C, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IMemAllocator : IUnknown {
    // The allocator may settle on other values than requested, so callers must check `actual`
    // before they rely on a size.
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) = 0;
    virtual HRESULT Commit() = 0;
    // Also makes a waiting GetBuffer fail, which lets a streaming thread leave when its filter
    // stops.
    virtual HRESULT Decommit() = 0;
    virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                              DWORD flags) = 0;
    // Called by a sample whose last reference is gone, to put it back among the free ones.
    virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;
};

PLATFORM_IID(IMemInputPin, 0x56A8689D, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IMemInputPin : IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
    // A true `readOnly` tells the receiver not to change the samples in place, as someone else may
    // still read them.
    virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) = 0;
    // S_OK asks for more; S_FALSE or a failure tells the sender to stop. The call may block, which
    // is how a slow filter holds back its source.
    virtual HRESULT Receive(IMediaSample* sample) = 0;
    virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
    virtual HRESULT ReceiveCanBlock() = 0;
};

enum QualityMessageType { Famine, Flood };

struct Quality {
    QualityMessageType Type;
    // In thousandths of the present rate: 800 asks for 80 percent of the data, 1000 for no change.
    LONG Proportion;
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
};

PLATFORM_IID(IQualityControl, 0x56A868A5, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IQualityControl : IUnknown {
    // Messages travel upstream, from the renderer towards the source, against the flow of samples.
    virtual HRESULT Notify(IBaseFilter* sender, Quality quality) = 0;
    virtual HRESULT SetSink(IQualityControl* sink) = 0;
};

enum AM_SEEKING_SEEKING_FLAGS {
    AM_SEEKING_NoPositioning = 0,
    AM_SEEKING_AbsolutePositioning = 1,
    AM_SEEKING_RelativePositioning = 2,
    AM_SEEKING_IncrementalPositioning = 3,
    // The lowest two bits form one number, not two flags: 3 means incremental, not absolute and
    // relative together. Mask before comparing, since 9, absolute with ReturnTime, gives 1.
    AM_SEEKING_PositioningBitsMask = 3,
    AM_SEEKING_ReturnTime = 8,
};

enum AM_SEEKING_SEEKING_CAPABILITIES {
    AM_SEEKING_CanSeekAbsolute = 0x01,
    AM_SEEKING_CanSeekForwards = 0x02,
    AM_SEEKING_CanSeekBackwards = 0x04,
    AM_SEEKING_CanGetCurrentPos = 0x08,
    AM_SEEKING_CanGetStopPos = 0x10,
    AM_SEEKING_CanGetDuration = 0x20,
};

PLATFORM_IID(IMediaSeeking, 0x36B73880, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF,
             0x60);
struct IMediaSeeking : IUnknown {
    virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
    // Takes the wanted flags and leaves those that are available in their place.
    virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
    virtual HRESULT IsFormatSupported(const GUID* format) = 0;
    virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
    virtual HRESULT GetTimeFormat(GUID* format) = 0;
    virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
    virtual HRESULT SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
    virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                      const GUID* sourceFormat) = 0;
    // The flags say how each position is meant. With AM_SEEKING_ReturnTime the resulting time is
    // written back, so the pointers are outputs too.
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                 DWORD stopFlags) = 0;
    virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
    virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;
    virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;
};

using REFTIME = double;

PLATFORM_IID(IMediaPosition, 0x56A868B2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
             0x70);
struct IMediaPosition : IDispatch {
    virtual HRESULT get_Duration(REFTIME* duration) = 0;
    virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
    virtual HRESULT get_StopTime(REFTIME* time) = 0;
    virtual HRESULT put_StopTime(REFTIME time) = 0;
    virtual HRESULT get_PrerollTime(REFTIME* time) = 0;
    virtual HRESULT put_PrerollTime(REFTIME time) = 0;
    virtual HRESULT put_Rate(double rate) = 0;
    virtual HRESULT get_Rate(double* rate) = 0;
    virtual HRESULT CanSeekForward(LONG* can) = 0;
    virtual HRESULT CanSeekBackward(LONG* can) = 0;
};

enum { AM_FILTER_MISC_FLAGS_IS_RENDERER = 1, AM_FILTER_MISC_FLAGS_IS_SOURCE = 2 };

PLATFORM_IID(IAMFilterMiscFlags, 0x2DD74950, 0xA890, 0x11D1, 0xAB, 0xE8, 0x00, 0xA0, 0xC9, 0x05,
             0xF3, 0x75);
struct IAMFilterMiscFlags : IUnknown {
    // Returns the flags themselves and not an HRESULT, so testing it with SUCCEEDED would be
    // wrong.
    virtual ULONG GetMiscFlags() = 0;
};

PLATFORM_IID(IFileSinkFilter, 0xA2104830, 0x7C70, 0x11CF, 0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1,
             0xA6);
struct IFileSinkFilter : IUnknown {
    virtual HRESULT SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* type) = 0;
    // The name is allocated for the caller to free.
    virtual HRESULT GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* type) = 0;
};

enum { AM_FILE_OVERWRITE = 1 };

PLATFORM_IID(IFileSinkFilter2, 0x00855B90, 0xCE1B, 0x11D0, 0xBD, 0x4F, 0x00, 0xA0, 0xC9, 0x11, 0xCE,
             0x86);
struct IFileSinkFilter2 : IFileSinkFilter {
    // AM_FILE_OVERWRITE makes the filter start an existing file afresh.
    virtual HRESULT SetMode(DWORD flags) = 0;
    virtual HRESULT GetMode(DWORD* flags) = 0;
};

inline constexpr DWORD KSPROPERTY_SUPPORT_SET = 2;

PLATFORM_IID(IKsPropertySet, 0x31EFAC30, 0x515C, 0x11D0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE,
             0x93);
struct IKsPropertySet : IUnknown {
    // The set and the id together name a property; `instance` carries extra data for properties
    // that need it.
    virtual HRESULT Set(REFGUID set, DWORD id, void* instance, DWORD instanceSize, void* data,
                        DWORD dataSize) = 0;
    virtual HRESULT Get(REFGUID set, DWORD id, void* instance, DWORD instanceSize, void* data,
                        DWORD dataSize, DWORD* returned) = 0;
    // Fills in bits, so test for KSPROPERTY_SUPPORT_SET with a mask.
    virtual HRESULT QuerySupported(REFGUID set, DWORD id, DWORD* support) = 0;
};

enum {
    // DirectShow prefers higher merits and doesn't pick filters at MERIT_DO_NOT_USE or below by
    // itself. MERIT_SW_COMPRESSOR, at 0x100000, falls below that line.
    MERIT_SW_COMPRESSOR = 0x100000,
    MERIT_DO_NOT_USE = 0x200000,
    MERIT_UNLIKELY = 0x400000,
    MERIT_NORMAL = 0x600000,
};
