/*
 * Hosts a DirectX Media Object inside a DirectShow transform filter. The object is held as a plain
 * IUnknown and asked afresh for IMediaObject at each step. While the pins connect, it judges the
 * input type, offers output types and names its buffer size. While streaming, each input sample is
 * fed to it and its output is drained downstream, starting in a buffer taken beforehand. The times
 * of the last output are shared state under the receive lock, from which pictures without an input
 * of their own get theirs. A parameter set is kept once the object has accepted it, and later
 * changes to the filter's own values are written into it.
 */
#include "encoders/dmo_wrapper.h"

#include "baseclasses/allocator.h"
#include "baseclasses/transform_filter.h"
#include "core/logged_creation.h"
#include "core/params.h"
#include "core/video_format.h"

#include <zelto/classes.h>
#include <zelto/dmo_wrapper.h>
#include <zelto/plugins.h>

#include <mediaobj.h>

namespace zelto {
namespace {

constexpr const ComponentLog& kLog = kDmoWrapperLog;
// The filter handles one input and one output stream, both with this index, so ProcessOutput is
// given a single buffer.
constexpr DWORD kStream = 0;

// Shows a media sample to the object as an IMediaBuffer without copying: the object reads and
// writes the sample's own memory, and SetLength sets the sample's data length, which Drain checks
// later. The reference held here keeps the sample alive for as long as the object keeps the
// buffer.
class CMediaBuffer final : public ComObject<IMediaBuffer> {
public:
    explicit CMediaBuffer(IMediaSample* sample) : m_sample(sample) {}

    STDMETHODIMP SetLength(DWORD length) override
    {
        return m_sample->SetActualDataLength(static_cast<LONG>(length));
    }
    STDMETHODIMP GetMaxLength(DWORD* length) override
    {
        return SetOut(length, m_sample->GetSize());
    }
    STDMETHODIMP GetBufferAndLength(BYTE** buffer, DWORD* length) override
    {
        // A caller may ask for the length alone by passing no buffer, or for the buffer alone by
        // passing no length.
        if (!buffer)
            return SetOut(length, m_sample->GetActualDataLength());
        if (length)
            *length = m_sample->GetActualDataLength();
        return m_sample->GetPointer(buffer);
    }

private:
    const ComPtr<IMediaSample> m_sample;
};

// Both structures have the same layout, so the type can be passed on without a copy.
const DMO_MEDIA_TYPE* AsDmoType(const AM_MEDIA_TYPE& type)
{
    return reinterpret_cast<const DMO_MEDIA_TYPE*>(&type);
}

/// Zero for a type that is not video.
std::pair<LONGLONG, LONGLONG> PictureSize(const CMediaType& type)
{
    const CVideoInfoHeader2 format(&type);
    const RECT& target = format.rcTarget;
    // An empty or reversed target rectangle says nothing about the picture, so the bitmap's size
    // counts instead. A target from 8 to 712 gives a width of 704; an all-zero target with a
    // bitmap of 720 by -576 gives 720 by 576.
    if (target.right > target.left && target.bottom > target.top)
        return {LONGLONG{target.right} - target.left, LONGLONG{target.bottom} - target.top};
    // Widened before abs, because the lowest LONG has no positive counterpart in 32 bits.
    return {format.bmiHeader.biWidth, std::abs(LONGLONG{format.bmiHeader.biHeight})};
}

class CZDDmoWrapper final
    : public Implements<CTransformFilter, IZDDmoWrapper, IZDObjectParamSet, IZDDmoStatus> {
public:
    explicit CZDDmoWrapper(IUnknown* outer) : Implements(outer, CLSID_ZDDMOWrapper)
    {
        m_input = std::make_unique<CTransformInputPin>(*this, L"XForm In");
        m_output = std::make_unique<CTransformOutputPin>(*this, L"XForm Out");
        kLog.Progress("CZDDmoWrapper::CZDDmoWrapper (name=%s)", "Zelto Digital DMO Wrapper");
    }
    ~CZDDmoWrapper() override
    {
        kLog.Progress("CZDDmoWrapper::~CZDDmoWrapper");
        // Released here, while the pins and the other members still exist, since an aggregated
        // object may call its outer object as it goes.
        m_dmo.Reset();
    }

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** object) override;

    STDMETHODIMP SetDMO(IUnknown* dmo) override;
    STDMETHODIMP CreateDMOFromFactory(IClassFactory* factory) override;
    STDMETHODIMP CreateDMO(REFCLSID clsid) override;
    STDMETHODIMP ReleaseDMO() override;

    STDMETHODIMP SetParamSet(IZDParamSet* set, const char* object) override;
    STDMETHODIMP GetParamSet(IZDParamSet** set, const char*) override
    {
        // Before any set has been accepted the copy is null, and that is reported as E_FAIL.
        RETURN_IF_FAILED(m_paramSet.CopyTo(set));
        return *set ? S_OK : E_FAIL;
    }

    STDMETHODIMP GetEnabled(LONG* enabled) override { return SetOut(enabled, m_enabled); }
    STDMETHODIMP SetEnabled(LONG value) override { return Note(m_enabled = value, "dmo.enabled"); }
    STDMETHODIMP GetIndex(LONG* index) override { return SetOut(index, m_index); }
    STDMETHODIMP SetIndex(LONG value) override { return Note(m_index = value, "dmo.index"); }

private:
    HRESULT CheckInputType(const CMediaType& type) override;
    HRESULT CheckTransform(const CMediaType& input, const CMediaType& output) override;
    HRESULT GetMediaType(int position, CMediaType& type) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType& type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;

    /// Never kept: an interface of an aggregated object counts as a reference to this filter.
    ComPtr<IMediaObject> MediaObject() const { return Query<IMediaObject>(m_dmo); }
    HRESULT Note(LONG value, const char* key);
    HRESULT AbortIfFailed(HRESULT hr) { return FAILED(hr) ? AbortStreaming(hr) : hr; }

    HRESULT NewOutput(ComPtr<IMediaSample>& output);
    HRESULT FollowingOutput(ComPtr<IMediaSample>& output);
    HRESULT Feed(IMediaObject& dmo, IMediaSample* input);
    std::optional<HRESULT> Drain(IMediaObject& dmo, ComPtr<IMediaSample> output);
    HRESULT Stamp(IMediaSample* output, const DMO_OUTPUT_DATA_BUFFER& result);

    ComPtr<IZDParamSet> m_paramSet;
    ComPtr<IUnknown> m_dmo;
    LONG m_enabled = 0;
    LONG m_index = -1;
    std::string m_object;
    // Of the last output, under the receive lock.
    REFERENCE_TIME m_lastStart = 0;
    REFERENCE_TIME m_lastStop = 0;
};

HRESULT CZDDmoWrapper::NonDelegatingQueryInterface(REFIID iid, void** object)
{
    const HRESULT hr = Implements::NonDelegatingQueryInterface(iid, object);
    // The filter's own interfaces come first, and only what it lacks is asked of the object.
    // IPersistStream is held back, or the object would answer for the saved state of the whole
    // filter.
    if (SUCCEEDED(hr) || !object || !m_dmo || iid == __uuidof(IPersistStream))
        return hr;
    kLog.Progress(
        "CZDDmoWrapper::NonDelegatingQueryInterface: pDMO->QueryInterface (previously: %s)",
        HResultText(hr));
    return m_dmo->QueryInterface(iid, object);
}

STDMETHODIMP CZDDmoWrapper::SetDMO(IUnknown* dmo)
{
    if (!dmo)
        return E_POINTER;
    m_dmo = dmo;
    return S_OK;
}

STDMETHODIMP CZDDmoWrapper::CreateDMOFromFactory(IClassFactory* factory)
{
    if (!factory)
        return E_POINTER;
    // Refuses while a pin is connected or the filter is not stopped. Having had no object gives
    // S_FALSE, which is no failure. If creation then fails, the filter is left without an object.
    RETURN_IF_FAILED(ReleaseDMO());
    return factory->CreateInstance(GetOwner(), __uuidof(IUnknown), m_dmo.PutVoid());
}

STDMETHODIMP CZDDmoWrapper::CreateDMO(REFCLSID clsid)
{
    RETURN_IF_FAILED(ReleaseDMO());
    return CreateInstance(clsid, m_dmo, GetOwner());
}

STDMETHODIMP CZDDmoWrapper::ReleaseDMO()
{
    // The lock spans both checks and the release, so the filter cannot start in between. Connected
    // pins forbid the release because their types were agreed with this very object.
    CAutoLock lock(StateLock());
    if (m_input->IsConnected() || m_output->IsConnected())
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped())
        return VFW_E_WRONG_STATE;
    // The member is already null when the old object goes: the temporary lets go of it at the end
    // of this statement, still under the lock.
    return std::exchange(m_dmo, nullptr) ? S_OK : S_FALSE;
}

STDMETHODIMP CZDDmoWrapper::SetParamSet(IZDParamSet* set, const char* object)
{
    if (!set)
        return E_POINTER;
    const auto settings = Query<IZDObjectParamSet>(m_dmo);
    if (!settings || !Query<IZDPlugin>(m_dmo))
        return E_NOINTERFACE;
    return Guarded([&] {
        m_object = object ? object : "";
        RETURN_IF_FAILED(settings->SetParamSet(set, object));
        // Kept only after the object has accepted it, because Note writes into whatever set is
        // kept here.
        m_paramSet = set;
        return S_OK;
    });
}

HRESULT CZDDmoWrapper::Note(LONG value, const char* key)
{
    if (m_paramSet)
        Guarded([&] { return SetParamInt(m_paramSet, value, key, m_object); });
    return S_OK;
}

HRESULT CZDDmoWrapper::CheckInputType(const CMediaType& type)
{
    const auto dmo = MediaObject();
    if (!dmo)
        return E_UNEXPECTED;
    // The test flag asks the object without changing its current type, so trying several types
    // leaves no trace. Only S_OK counts as a yes; the format is compared first, so the object is
    // asked about YV12 alone.
    const bool accepted =
        type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_YV12 &&
        dmo->SetInputType(kStream, AsDmoType(type), DMO_SET_TYPEF_TEST_ONLY) == S_OK;
    return accepted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CZDDmoWrapper::CheckTransform(const CMediaType& input, const CMediaType& output)
{
    const auto size = PictureSize(input);
    // Zero sizes are refused by name, since two types without a picture would otherwise compare as
    // equal. An output whose biWidth grew to 768 for its stride still matches a 720 wide input if
    // its target rectangle stays 720 wide.
    const bool alike = input.majortype == output.majortype && input.subtype == output.subtype &&
                       size.first != 0 && size.second != 0 && size == PictureSize(output);
    return alike ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CZDDmoWrapper::GetMediaType(int position, CMediaType& type)
{
    const auto dmo = MediaObject();
    // An object commonly cannot name its output types until its input type is set, which happens
    // when the input connects.
    if (!dmo || !m_input->IsConnected())
        return kLog.Fail(E_UNEXPECTED,
                         "CZDDmoWrapper::GetMediaType: input not connected or no DMO");
    return dmo->GetOutputType(kStream, position, reinterpret_cast<DMO_MEDIA_TYPE*>(type.Put()));
}

HRESULT CZDDmoWrapper::SetMediaType(PIN_DIRECTION direction, const CMediaType& type)
{
    const auto dmo = MediaObject();
    if (!dmo)
        return E_UNEXPECTED;
    // Flags of 0 really set the type, unlike the test in CheckInputType.
    return direction == PINDIR_INPUT ? dmo->SetInputType(kStream, AsDmoType(type), 0)
                                     : dmo->SetOutputType(kStream, AsDmoType(type), 0);
}

HRESULT CZDDmoWrapper::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES& request)
{
    const auto dmo = MediaObject();
    if (!dmo || !m_input->IsConnected())
        return kLog.Fail(E_UNEXPECTED,
                         "CZDDmoWrapper::DecideBufferSize: input not connected or no DMO");
    DWORD size = 0, alignment = 0;
    if (const HRESULT hr = dmo->GetOutputSizeInfo(kStream, &size, &alignment); hr != S_OK)
        return kLog.Fail(E_FAIL,
                         "CZDDmoWrapper::DecideBufferSize: pDMO->GetOutputSizeInfo returned %s",
                         HResultText(hr));
    // With a single buffer, whoever asks for the next must have let go of the last one, or the
    // request would wait on itself. Drain depends on this.
    request = {.cBuffers = 1,
               .cbBuffer = static_cast<LONG>(size),
               .cbAlign = static_cast<LONG>(alignment)};
    return kLog.Check(RequireBuffers(allocator, request),
                      "CZDDmoWrapper::DecideBufferSize: pAlloc->SetProperties returned %s");
}

HRESULT CZDDmoWrapper::StartStreaming()
{
    // Otherwise a picture without an input of its own could continue from the times of the
    // previous run.
    m_lastStart = m_lastStop = 0;
    const auto dmo = MediaObject();
    return dmo ? dmo->AllocateStreamingResources() : S_OK;
}

HRESULT CZDDmoWrapper::StopStreaming()
{
    const auto dmo = MediaObject();
    if (!dmo)
        return S_OK;
    // What it still holds would come out in the next run.
    dmo->Flush();
    return dmo->FreeStreamingResources();
}

HRESULT CZDDmoWrapper::Receive(IMediaSample* sample)
{
    // Samples of other streams, such as control data, are not pictures and go downstream
    // untouched.
    if (m_input->SampleProps().dwStreamId != AM_STREAM_MEDIA)
        return m_output->Deliver(sample);
    const auto dmo = MediaObject();
    if (!dmo)
        return kLog.Fail(E_UNEXPECTED, "CZDDmoWrapper::Transform: no DMO");
    ComPtr<IMediaSample> output;
    // Taken before the input is fed, so that failing to get a buffer leaves the object as it was.
    RETURN_IF_FAILED(NewOutput(output));
    // S_FALSE from ProcessInput means that there is no output to fetch, so the drain is passed
    // over. Only a real failure aborts streaming.
    if (const HRESULT hr = Feed(*dmo, sample); hr != S_OK)
        return DeliverOrSkip(AbortIfFailed(hr), output);
    const std::optional<HRESULT> drained = Drain(*dmo, std::move(output));
    // No result means that the object took the picture but has nothing to give yet, which counts
    // as a skipped output and not as an error.
    return drained ? *drained : DeliverOrSkip(S_FALSE, nullptr);
}

HRESULT CZDDmoWrapper::EndOfStream()
{
    const auto dmo = MediaObject();
    if (!dmo)
        return kLog.Fail(E_UNEXPECTED, "CZDDmoWrapper::EndOfStream: no DMO");
    // The discontinuity tells the object that no more input follows, so it gives up what it holds.
    // Those pictures must go out before the base class passes on the end of the stream.
    RETURN_IF_FAILED(AbortIfFailed(dmo->Discontinuity(kStream)));
    ComPtr<IMediaSample> output;
    RETURN_IF_FAILED(FollowingOutput(output));
    RETURN_IF_FAILED(Drain(*dmo, std::move(output)).value_or(S_OK));
    return CTransformFilter::EndOfStream();
}

HRESULT CZDDmoWrapper::BeginFlush()
{
    // First, because it frees a streaming thread that waits downstream with the receive lock.
    const HRESULT hr = CTransformFilter::BeginFlush();
    // Waits until a running Receive has returned, so the object is not flushed in the middle of
    // its work.
    CAutoLock lock(ReceiveLock());
    const auto dmo = MediaObject();
    return dmo ? dmo->Flush() : hr;
}

/// An empty buffer with the times and flags of the last input.
HRESULT CZDDmoWrapper::NewOutput(ComPtr<IMediaSample>& output)
{
    RETURN_IF_FAILED(InitializeOutputSample(output));
    // A renderer names its stride so. An object that refuses it keeps the type that was agreed.
    if (const auto type = SampleType(output))
        m_output->SetMediaType(*type);
    // Drain takes a length of 0 to mean that the object wrote nothing, so no older length may
    // remain.
    return output->SetActualDataLength(0);
}

/// An empty buffer for a picture that has no input of its own, and so follows the last output.
HRESULT CZDDmoWrapper::FollowingOutput(ComPtr<IMediaSample>& output)
{
    RETURN_IF_FAILED(NewOutput(output));
    // The picture begins where the last one ended and lasts as long: after 400000 to 800000 comes
    // 800000 to 1200000.
    REFERENCE_TIME start = m_lastStop, stop = start + (m_lastStop - m_lastStart);
    // The new buffer carries the flags of the last input, which would mark a break again at a
    // picture that follows on directly.
    RETURN_IF_FAILED(output->SetDiscontinuity(FALSE));
    return output->SetTime(&start, &stop);
}

HRESULT CZDDmoWrapper::Feed(IMediaObject& dmo, IMediaSample* input)
{
    if (input->IsDiscontinuity() == S_OK)
        dmo.Discontinuity(kStream);
    REFERENCE_TIME start = 0, stop = 0;
    // S_OK means both times, another success means a start without a stop, and a failure means no
    // time at all. A sample from 400000 to 800000 sets both time flags with a length of 400000;
    // without a stop only the start is flagged and the length is 0.
    const HRESULT timed = input->GetTime(&start, &stop);
    DWORD flags = 0;
    if (SUCCEEDED(timed))
        flags |= DMO_INPUT_DATA_BUFFERF_TIME;
    if (timed == S_OK)
        flags |= DMO_INPUT_DATA_BUFFERF_TIMELENGTH;
    if (input->IsSyncPoint() == S_OK)
        flags |= DMO_INPUT_DATA_BUFFERF_SYNCPOINT;
    const HRESULT hr = dmo.ProcessInput(kStream, MakeObject<CMediaBuffer>(input), flags, start,
                                        timed == S_OK ? stop - start : 0);
    if (hr != S_OK)
        kLog.Error("CZDDmoWrapper::Transform: pDMO->ProcessInput returned %s", HResultText(hr));
    return hr;
}

/// Delivers all that the object has ready, starting in `output`. No result if it had nothing.
std::optional<HRESULT> CZDDmoWrapper::Drain(IMediaObject& dmo, ComPtr<IMediaSample> output)
{
    for (std::optional<HRESULT> delivered;;) {
        DMO_OUTPUT_DATA_BUFFER result{};
        HRESULT produced;
        {
            // The inner scope ends this wrapper's reference to the sample before the sample is
            // delivered and reset. If it lived on, the sole buffer would stay in use and the
            // request for the next could not be met.
            const auto buffer = MakeObject<CMediaBuffer>(output);
            result.pBuffer = buffer;
            DWORD reserved = 0;
            produced = AbortIfFailed(dmo.ProcessOutput(0, 1, &result, &reserved));
        }
        RETURN_IF_FAILED(produced);
        // Nothing more is ready, so the result of the last delivery stands, or no result if there
        // was none.
        if (produced != S_OK || output->GetActualDataLength() == 0)
            return delivered;
        RETURN_IF_FAILED(Stamp(output, result));
        delivered = DeliverOrSkip(S_OK, output);
        // Goes round again only if downstream took the picture and the object says it has more.
        // With three pictures ready, the first two carry the flag and the third ends the loop.
        if (delivered != S_OK || !(result.dwStatus & DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE))
            return delivered;
        output.Reset(); // there is only one buffer
        RETURN_IF_FAILED(FollowingOutput(output));
    }
}

/// The object's times, where it gives any, replace those that the buffer has.
HRESULT CZDDmoWrapper::Stamp(IMediaSample* output, const DMO_OUTPUT_DATA_BUFFER& result)
{
    // Read even if the object gives no times, so that the members describe each output that is
    // sent.
    output->GetTime(&m_lastStart, &m_lastStop);
    if (!(result.dwStatus & DMO_OUTPUT_DATA_BUFFERF_TIME))
        return S_OK;
    // Without a length from the object the buffer's own is kept: a buffer from 0 to 400000 with a
    // timestamp of 1200000 becomes 1200000 to 1600000.
    const REFERENCE_TIME length = result.dwStatus & DMO_OUTPUT_DATA_BUFFERF_TIMELENGTH
                                      ? result.rtTimelength
                                      : m_lastStop - m_lastStart;
    m_lastStart = result.rtTimestamp;
    m_lastStop = m_lastStart + length;
    return output->SetTime(&m_lastStart, &m_lastStop);
}

} // namespace

HRESULT CreateDmoWrapper(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return CreateLogged<CZDDmoWrapper>(kLog, "DMO_WRAPPER", outer, object);
}

} // namespace zelto
