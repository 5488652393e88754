// The H.264 encoder filter over the Intel Media SDK. It gives a byte stream that carries its own
// parameter sets, and its times start at 0 in every run.

#include "baseclasses/class_factory.h"
#include "colorconv/picture.h"
#include "core/display_vendor.h"
#include "encoders/coded_type.h"
#include "encoders/encoders.h"
#include "encoders/hardware_encoder.h"
#include "encoders/intel/configuration.h"
#include "encoders/intel/session.h"
#include "encoders/sample_stamper.h"
#include "profilemodel/system_properties.h"

#include <zelto/classes.h>
#include <zelto/foreign/media_subtypes.h>

#include <list>
#include <thread>

namespace zelto::intel {
namespace {

constexpr ComponentLog kLog = kIntelEncoderLog;
constexpr EncoderTraits kTraits{.clsid = CLSID_ZDIntelAVCEncoder, .notStopped = VFW_E_NOT_STOPPED};
constexpr std::int64_t kTicksPerSecond = 90'000; // of the SDK's time stamps

void Trace(const char* text)
{
    kLog.Progress("CIntelAVCEncoder::%s", text);
}

// The SDK keeps pointers to both of these, so they stay where they are.
struct Surface {
    // The SDK's threads count the locks down.
    bool IsFree() { return std::atomic_ref(record.Data.Locked).load() == 0; }

    mfxFrameSurface1 record{};
    // The NV12 picture that record.Data points into. Its size is the same for the whole run, so
    // refilling a surface does not move the memory.
    std::vector<BYTE> pixels;
};

// One unit on its way out of the encoder. The buffer is left uninitialized, since it can take
// megabytes for each picture and only the part that the SDK reports as written is read.
struct IntelOutputSample {
    explicit IntelOutputSample(mfxU32 capacity)
        : bytes(std::make_unique_for_overwrite<BYTE[]>(capacity))
    {
        bitstream.Data = bytes.get();
        bitstream.MaxLength = capacity;
    }

    std::unique_ptr<BYTE[]> bytes;
    mfxBitstream bitstream{};
    // Stays null until the SDK has accepted the work; Submit relies on that to tell acceptance
    // from a mere warning.
    mfxSyncPoint syncPoint = nullptr;
};

mfxU16 StructureOf(Interlacing interlacing)
{
    if (!interlacing.interlaced)
        return MFX_PICSTRUCT_PROGRESSIVE;
    return interlacing.topFieldFirst ? MFX_PICSTRUCT_FIELD_TFF : MFX_PICSTRUCT_FIELD_BFF;
}

CMediaType ByteStreamType(const IntelConfig& config)
{
    // Downstream is told the rate in whole pictures and the bit rate that the SDK was really
    // given: a setting of 70,000 kbit/s is announced as 65,535,000 bit/s.
    const CodedVideo video{
        LONG(config.Width), LONG(config.Height), PictureRateOf(config),
        DisplayAspectRatio(config.Width, config.Height, {config.AspectRatioW, config.AspectRatioH}),
        SdkRate(config.TargetKbps) * DWORD{1000}};
    CMediaType type =
        Mpeg2VideoType(kSubtypeH264, MAKEFOURCC('H', '2', '6', '4'), video, {}, kAvcHeaderRoom);
    // FitConfig uses this structure only for input coded as fields, so it serves here as the mark
    // of interlaced video.
    if (config.PicStruct == MFX_PICSTRUCT_UNKNOWN)
        FormatAs<MPEG2VIDEOINFO>(type, FORMAT_MPEG2Video)->hdr.dwInterlaceFlags =
            AMINTERLACE_IsInterlaced | AMINTERLACE_DisplayModeBobOrWeave;
    return type;
}

const wchar_t* Probe()
{
    // The vendor is checked first, so no session is opened on a machine without an Intel display
    // device.
    if (!IsDisplayDeviceVendorId(kIntelVendorId))
        return L"NO INTEL DEVICE";
    return Session().Open(MFX_IMPL_HARDWARE) == MFX_ERR_NONE ? kUsable : L"NO MEDIA SDK DEVICE";
}

// Pictures enter through Add and units leave through Get. Add copies each picture into a free NV12
// surface, and Submit queues a bitstream for the SDK to fill. Get waits for the oldest bitstream
// and writes it to a sample. Because the encoder may hold pictures back, Flush only switches to
// draining, after which Get itself asks the SDK for the rest. OnStart builds the session from the
// settings fitted at connection, and Exit takes down the session and both queues.
class CIntelAVCEncoder final : public HardwareEncoder<IntelConfig> {
public:
    explicit CIntelAVCEncoder(IUnknown* outer) : HardwareEncoder(outer, kTraits, kDefaultConfig)
    {
        Trace("CIntelAVCEncoder ");
    }

    ~CIntelAVCEncoder() override { Trace("~CIntelAVCEncoder "); }

    STDMETHODIMP GetConfiguration(void*) override
    {
        Trace("GetConfiguration");
        return E_NOTIMPL;
    }

    STDMETHODIMP SetConfiguration(const void* record) override
    {
        Trace("SetConfiguration");
        return HardwareEncoder::SetConfiguration(record);
    }

    STDMETHODIMP SetTemporaryTwoPassFile(BSTR*) override
    {
        Trace("SetTemporaryTwoPassFile");
        return E_NOTIMPL;
    }

    STDMETHODIMP GetParamSet(IZDParamSet**, const char*) override
    {
        Trace("GetParamSet");
        return E_NOTIMPL;
    }

    STDMETHODIMP CreateZDSystemProperty(ZDSystemProperty* property) override
    {
        constexpr const char* kMethod = "CIntelAVCEncoder::CreateZDSystemProperty";
        kLog.Progress("%s", kMethod);
        if (!property)
            return kLog.Fail(E_POINTER, "%s: FAILED pSystemProperty is NULL", kMethod);
        return Guarded([&] {
            const wchar_t* value = Probe();
            kLog.Progress("%s %s", kMethod, value);
            return SystemProperty{L"INTEL MSDK", value}.CopyTo(property);
        });
    }

private:
    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override
    {
        Trace("SetParamSet");
        if (!set || !object)
            return kLog.Fail(E_POINTER, "CIntelAVCEncoder::SetParamSet E_POINTER");
        if (!IsStopped())
            return kLog.Fail(kTraits.notStopped, "CIntelAVCEncoder::SetParamSet IsActive");
        return ConfigureFrom({set, object});
    }

    // Asks in three steps, so that the log tells a type refused by the base class from one without
    // a usable video header and from one that the settings cannot be fitted to.
    HRESULT CheckInputType(const CMediaType& type) override
    {
        constexpr const char* kMethod = "CIntelAVCEncoder::CheckInputType";
        if (const HRESULT hr = CZeltoEncoderFilter::CheckInputType(type); FAILED(hr))
            return kLog.Fail(hr, "%s: base class failed %0x", kMethod, hr);
        if (!CVideoInfoHeader2(&type).IsUsable())
            return kLog.Fail(VFW_E_TYPE_NOT_ACCEPTED, "%s: CVideoInfoHeader2 invalid", kMethod);
        const HRESULT hr = HardwareEncoder::CheckInputType(type);
        return FAILED(hr) ? kLog.Fail(hr, "%s: invalid config", kMethod) : hr;
    }

    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer) override
    {
        Trace("CompleteConnect");
        return HardwareEncoder::CompleteConnect(direction, peer);
    }

    HRESULT ConfigureFrom(SettingsGroup group) override
    {
        // Goes through SetConfiguration, so settings from a profile take the same path as a record
        // set from outside.
        const IntelConfig config = ParamSetToConfig(group);
        return SetConfiguration(&config);
    }

    bool UpdateConfig(const EncoderInput& input, IntelConfig& config) override
    {
        return FitConfig(input, config);
    }

    // Only an encoder knows whether it takes the settings, so one is opened to ask it.
    HRESULT OutputType(int position, const IntelConfig& fitted, CMediaType& type) override
    {
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        Trace("_avc_media_type");
        VideoParameters parameters(fitted);
        Session session;
        // MFX_IMPL_AUTO leaves the choice of implementation to the SDK, as OnStart does, whereas
        // Probe insists on hardware.
        mfxStatus status = session.Open(MFX_IMPL_AUTO);
        const bool opened = status == MFX_ERR_NONE;
        if (opened)
            status = session.InitEncoder(parameters);
        // SDK errors are negative and warnings positive. Opening must succeed outright, but an
        // encoder that starts with a warning is good enough.
        if (!opened || status < MFX_ERR_NONE)
            return kLog.Fail(E_FAIL, "CIntelAVCEncoder::_avc_media_type Init failed %d", status);
        type = ByteStreamType(fitted);
        return S_OK;
    }

    HRESULT OnStart() override
    {
        Trace("OnStart");
        // The stamper and the picture count start afresh, since the time stamps of a run are
        // computed from the count.
        m_stamper = SampleStamper();
        m_pictures = 0;
        if (const mfxStatus status = m_session.Open(MFX_IMPL_AUTO); status != MFX_ERR_NONE)
            return kLog.Fail(E_FAIL, "CIntelAVCEncoder::OnStart m_Session.Init failed %d", status);
        VideoParameters parameters(m_fitted);
        // Serves as the template for the Info of each surface and as the frame rate for all time
        // calculations.
        m_frameInfo = parameters.mfx.FrameInfo;
        // Four bytes a pixel, but no less than MaxKbps times 1024: 320 by 240 would give 307,200
        // bytes, which 5000 kbit/s raises to 5,120,000. The arithmetic is in 64 bits because the
        // largest picture, 65535 squared, overflows 32; the upper limit then brings the result
        // back into range.
        m_capacity = std::clamp<std::uint64_t>(std::uint64_t{4} * m_fitted.Width * m_fitted.Height,
                                               parameters.mfx.MaxKbps * 1024u, INT32_MAX);
        const mfxStatus status = m_session.InitEncoder(parameters);
        // Logged before the status is examined, so that refused settings appear in the log too.
        LogMfxParam(parameters);
        if (status >= MFX_ERR_NONE)
            return S_OK;
        m_session.Close();
        return kLog.Fail(E_FAIL, "CIntelAVCEncoder::OnStart encoder init failed %d", status);
    }

    HRESULT Add(IMediaSample* sample, bool) override
    {
        // A picture that arrives after a flush ends the draining. Otherwise Get would go on
        // submitting null pictures between the real ones.
        m_draining = false;
        Surface& surface = FreeSurface();
        RETURN_IF_FAILED(Fill(surface, sample));
        const HRESULT submitted = Submit(&surface.record);
        RETURN_IF_FAILED(submitted);
        // Counted only once the SDK has taken the picture, also when no unit comes of it yet. A
        // failed one leaves no gap in the frame order or the time stamps.
        ++m_pictures;
        if (submitted == kNoOutputYet)
            Trace("Add drop sample");
        return submitted;
    }

    Surface& FreeSurface()
    {
        // A surface may be refilled only when the SDK holds no lock on it, as the encoder can keep
        // pictures for reordering or reference. The list grows to the number held at once and
        // shrinks only in Exit.
        const auto found = std::ranges::find_if(m_surfaces, &Surface::IsFree);
        return found != m_surfaces.end() ? *found : m_surfaces.emplace_back();
    }

    HRESULT Fill(Surface& surface, IMediaSample* sample)
    {
        BYTE* picture = nullptr;
        if (const HRESULT hr = GetPicture(sample, picture); FAILED(hr))
            return kLog.Fail(hr, "CIntelAVCEncoder::Add GetPointer failed %0x", hr);
        const Interlacing interlacing = SampleInterlacing();
        const int width = m_geometry.width, height = m_geometry.height;
        // A full luma plane and half as many rows of interleaved chroma, without padding: 1280 by
        // 720 takes 1280 * (720 + 360) = 1,382,400 bytes, with the chroma at 921,600.
        surface.pixels.resize(width * (height + (height + 1) / 2));
        const colorconv::PictureDesc source{.width = width,
                                            .height = height,
                                            .stride = m_geometry.stride,
                                            .interlaced = interlacing.interlaced,
                                            .data = picture};
        const colorconv::PictureDesc destination{.stride = width, .data = surface.pixels.data()};
        if (!colorconv::ConvertYV12ToNV12(&destination, &source))
            return E_FAIL;

        mfxFrameSurface1& record = surface.record;
        record.Info = m_frameInfo;
        // For interlaced input the encoder was opened with an unknown structure, so each picture
        // has to name its own field order.
        record.Info.PicStruct = StructureOf(interlacing);
        record.Data.Pitch = width;
        record.Data.Y = surface.pixels.data();
        record.Data.UV = record.Data.Y + width * height;
        record.Data.FrameOrder = m_pictures;
        // Computed from the count rather than by adding durations, so rounding does not build up.
        // At 30000/1001, picture 100 gets 100 * 1001 * 90000 / 30000 = 300,300 ticks. The 64-bit
        // count comes first and keeps the product in 64 bits.
        record.Data.TimeStamp =
            m_pictures * m_frameInfo.FrameRateExtD * kTicksPerSecond / m_frameInfo.FrameRateExtN;
        return S_OK;
    }

    // kOutputReady when the encoder has begun a unit; kNoOutputYet when it wants more pictures.
    HRESULT Submit(mfxFrameSurface1* surface)
    {
        constexpr std::chrono::milliseconds kBusyPause{1};
        // Queued before the call, because the SDK goes on writing to this entry after the call
        // returns. The guard removes it again on each way out but success, so a queued entry has a
        // sync point that Get can wait for.
        IntelOutputSample& output = m_outputs.emplace_back(m_capacity);
        ScopeGuard unused([&] { m_outputs.pop_back(); });
        // The pause is the loop's step, so it comes only after an attempt that the device did not
        // accept. The start time is taken once and bounds all attempts together.
        for (const auto since = Clock::now();; std::this_thread::sleep_for(kBusyPause)) {
            const mfxStatus status =
                m_session.EncodeFrameAsync(surface, output.bitstream, output.syncPoint);
            // With a picture, this means that the SDK has kept it and wants more; with null, that
            // nothing is left inside. Neither is a failure.
            if (status == MFX_ERR_MORE_DATA)
                return kNoOutputYet;
            if (status < MFX_ERR_NONE)
                return surface
                           ? kLog.Fail(E_FAIL, "CIntelAVCEncoder::Add failed")
                           : kLog.Fail(E_FAIL, "CIntelAVCEncoder::Flush EncodeFrameAsync failed %d",
                                       status);
            // A warning without a sync point, as from a busy device, asks for the call again.
            if (output.syncPoint)
                break;
            RETURN_IF_FAILED(MayWait(since));
        }
        unused.Dismiss();
        return kOutputReady;
    }

    HRESULT Get(IMediaSample* sample) override
    {
        // A null picture makes the encoder give up one unit that it still holds. When it has none,
        // the queue stays empty and the answer below is kNoUnit, which ends the draining.
        if (m_outputs.empty() && m_draining)
            RETURN_IF_FAILED(Submit(nullptr));
        if (m_outputs.empty()) {
            Trace("Get sample list empty - S_DROP_SAMPLE");
            return kNoUnit;
        }
        // If the wait fails, the entry stays queued, as the SDK may still be writing to it; Exit
        // frees it after closing the session.
        RETURN_IF_FAILED(WaitFor(m_outputs.front().syncPoint));
        const HRESULT written = WriteUnit(m_outputs.front(), sample);
        // Removed before the result is examined, so a unit that could not be written is not
        // offered again.
        m_outputs.pop_front();
        RETURN_IF_FAILED(written);
        // While draining, only another null submission can show whether a unit remains, so more
        // are promised until a call finds none.
        return m_draining || !m_outputs.empty() ? kMoreUnits : kLastUnit;
    }

    HRESULT WaitFor(mfxSyncPoint syncPoint)
    {
        for (const auto since = Clock::now();;) {
            const mfxStatus status = m_session.SyncOperation(syncPoint, kWaitSlice.count());
            if (status == MFX_ERR_NONE)
                return S_OK;
            // Both warnings mean that the unit is not finished, so the wait goes on in slices of
            // 20 ms, and between them MayWait notices a stop, a flush or 30 seconds of silence.
            if (status != MFX_WRN_IN_EXECUTION && status != MFX_WRN_DEVICE_BUSY)
                return kLog.Fail(E_FAIL, "CIntelAVCEncoder::Get SyncOperation failed %d", status);
            RETURN_IF_FAILED(MayWait(since));
        }
    }

    HRESULT WriteUnit(const IntelOutputSample& output, IMediaSample* sample)
    {
        const mfxBitstream& unit = output.bitstream;
        // Added in 64 bits, so that a large offset and length cannot wrap around and pass the
        // check.
        if (std::uint64_t{unit.DataOffset} + unit.DataLength > m_capacity ||
            FAILED(SetSampleData(sample, {output.bytes.get() + unit.DataOffset, unit.DataLength})))
            return kLog.Fail(E_UNEXPECTED, "CIntelAVCEncoder::Get (mfxU32)pOutSample->GetSize() < "
                                           "(*nextSample).pmfxBS->DataLength - E_UNEXPECTED");
        kLog.Progress("CIntelAVCEncoder::get timestamp %d", unit.TimeStamp);
        // Back from 90 kHz ticks to units of 100 ns: 300,300 ticks give 33,366,666.
        const REFERENCE_TIME start =
            static_cast<std::int64_t>(unit.TimeStamp) * kUnitsPerSecond / kTicksPerSecond;
        const REFERENCE_TIME length =
            m_frameInfo.FrameRateExtD * kUnitsPerSecond / m_frameInfo.FrameRateExtN;
        RETURN_IF_FAILED(
            m_stamper.Stamp(sample, start, start + length, unit.FrameType & MFX_FRAMETYPE_IDR));

        mfxEncodeStat statistics{};
        if (const mfxStatus status = m_session.GetEncodeStat(statistics); status != MFX_ERR_NONE) {
            kLog.Error("CIntelAVCEncoder::Get GetEncodeStat failed %d", status);
            // Missing statistics do not cost the unit. The media time is cleared, so that a reused
            // sample does not carry an old one.
            return sample->SetMediaTime(nullptr, nullptr);
        }
        // The count includes the current picture, so a count of 1 gives the span from 0 to 1.
        LONGLONG next = statistics.NumFrame, number = next - 1;
        return sample->SetMediaTime(&number, &next);
    }

    HRESULT Flush() override
    {
        Trace("Flush");
        // Nothing is submitted here; the remaining units are drawn out one by one as Get is
        // called.
        m_draining = true;
        return kOutputReady;
    }

    HRESULT OnSeek(REFERENCE_TIME, REFERENCE_TIME) override
    {
        Trace("OnSeek");
        return S_OK;
    }

    HRESULT OnStop() override
    {
        Trace("OnStop");
        return Exit();
    }

    HRESULT Exit() override
    {
        Trace("Exit");
        // The session has to close first, because the SDK's threads work on the surfaces and
        // bitstreams until then, and would touch freed memory if the lists were cleared before.
        m_session.Close();
        m_surfaces.clear();
        m_outputs.clear();
        return S_OK;
    }

    std::list<Surface> m_surfaces;
    std::list<IntelOutputSample> m_outputs; // oldest first
    Session m_session;                      // after the memory that it works on
    mfxFrameInfo m_frameInfo{};
    mfxU32 m_capacity = 0; // of each bitstream
    SampleStamper m_stamper;
    // Pictures accepted in this run; the source of each surface's frame order and time stamp.
    std::uint64_t m_pictures = 0;
    // Set by Flush and cleared by the next Add.
    bool m_draining = false;
};

} // namespace
} // namespace zelto::intel

HRESULT zelto::CreateIntelEncoder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<intel::CIntelAVCEncoder>(outer, object);
}
