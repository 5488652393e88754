// The H.264 encoder filter over NVIDIA's CUDA library. Its times start at 0 in every run.

#include "baseclasses/class_factory.h"
#include "encoders/coded_type.h"
#include "encoders/encoders.h"
#include "encoders/hardware_encoder.h"
#include "encoders/nvidia/library.h"
#include "encoders/nvidia/unit_queue.h"
#include "encoders/profile_keys.h"
#include "encoders/sample_stamper.h"
#include "profilemodel/system_properties.h"

#include <zelto/classes.h>

namespace zelto::nvidia {
namespace {

constexpr ComponentLog kLog = kNvidiaEncoderLog;
constexpr EncoderTraits kTraits{.clsid = CLSID_ZDNVAVCEncoder,
                                .defaultGroup = "avcenc",
                                .logName = "CNVAVCEncoder",
                                .log = kLog};

NVConfig ParamSetToConfig(SettingsGroup group)
{
    const RateControl mode = RateControlOf(group.set, RateControl::Average);
    const ULONG peak = AvcPeakBitRateOf(group.set, mode);

    NVConfig config{};
    config.idrPeriod = group.Unsigned("avc.max_gop_size", 300);
    config.deblocking = group.Int("avc.features.deblocking") != 0;
    config.pInterval = ReferenceDistanceOf(group);
    config.sliceCount = group.Int("avc.psp_compliant") != 0;
    config.bitRate = group.Unsigned("video.bitrate");
    config.peakBitRate = peak != 0 ? static_cast<std::int32_t>(peak) : config.bitRate;
    config.disableCabac = group.Int("avc.features.cabac") != 1;
    config.rateControl = mode == RateControl::ConstantQuality ? kNVConstantQuantizer
                         : mode == RateControl::Constant      ? kNVConstantRate
                                                              : kNVVariableRate;
    return config;
}

CodedVideo Describe(const NVConfig& config)
{
    return {config.width,
            config.height,
            {DWORD(config.frameRateNumerator), DWORD(config.frameRateDenominator)},
            {DWORD(config.aspectX), DWORD(config.aspectY)},
            DWORD(config.bitRate)};
}

NVStructure StructureOf(Interlacing interlacing)
{
    if (!interlacing.interlaced)
        return kNVFrame;
    return interlacing.topFieldFirst ? kNVTopFieldFirst : kNVBottomFieldFirst;
}

class CNVAVCEncoder final : public HardwareEncoder<NVConfig> {
public:
    explicit CNVAVCEncoder(IUnknown* outer) : HardwareEncoder(outer, kTraits, {})
    {
        kLog.Progress("CNVAVCEncoder::CNVAVCEncoder (this=%p thread=%p)", this, GetCurrentThread());
    }

    ~CNVAVCEncoder() override
    {
        kLog.Progress("CNVAVCEncoder::~CNVAVCEncoder (this=%p thread=%p)", this,
                      GetCurrentThread());
    }

    STDMETHODIMP CreateZDSystemProperty(ZDSystemProperty* property) override
    {
        TraceCall("CreateZDSystemProperty");
        if (!property)
            return kLog.Fail(
                E_POINTER, "CNVAVCEncoder::CreateZDSystemProperty: FAILED pSystemProperty is NULL");
        return Guarded([&] {
            const wchar_t* value = nullptr;
            RETURN_IF_FAILED(Probe(value));
            return SystemProperty{L"NVIDIA CUDA", value}.CopyTo(property);
        });
    }

private:
    HRESULT ConfigureFrom(SettingsGroup group) override
    {
        const NVConfig config = ParamSetToConfig(group);
        return SetConfiguration(&config);
    }

    bool UpdateConfig(const EncoderInput& input, NVConfig& config) override
    {
        const auto rate = input.Rate();
        if (!rate || !input.geometry.HasWholeChroma())
            return false;
        const BITMAPINFOHEADER& bitmap = input.format.bmiHeader;
        config.stride = input.geometry.stride;
        config.width = input.geometry.width;
        config.height = input.geometry.height;
        config.pictureCount = input.FrameCount();
        config.aspectX = input.format.dwPictAspectRatioX;
        config.aspectY = input.format.dwPictAspectRatioY;
        config.squarePixels = std::int64_t{config.aspectY} * bitmap.biWidth ==
                              std::int64_t{config.aspectX} * bitmap.biHeight;
        config.fieldEncodingMode = config.deinterlace = 0;
        config.frameRateNumerator = rate->rate;
        config.frameRateDenominator = rate->scale;
        config.profileLevel = config.pInterval <= 1 && config.disableCabac ? kNVBaseline : kNVMain;
        config.disableParameterSets = 1;
        config.nalFraming = kNVFourByteLengths;
        return true;
    }

    // Only an instance knows its parameter sets, so one is made to ask it.
    HRESULT OutputType(int position, const NVConfig& fitted, CMediaType& type) override
    {
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        const auto check = [](HRESULT hr, const char* step) {
            return FAILED(hr) ? kLog.Fail(hr, "CNVAVCEncoder::_avc_media_type: FAILED %s", step)
                              : hr;
        };
        RETURN_IF_FAILED(check(NVLoadLibrary(), "NVLoadLibrary"));
        Encoder encoder;
        RETURN_IF_FAILED(check(CNVCreateAndInitEncoder(encoder, UnitQueue::kCallbacks, nullptr),
                               "NVCreateAndInitEncoder"));
        RETURN_IF_FAILED(check(NVConfigureEncoder(encoder, fitted), "NVConfigureEncoder"));
        RETURN_IF_FAILED(check(Api().createHWEncoder(encoder.get()), "NVCreateHWEncoder"));
        std::array<BYTE, kAvcHeaderRoom> sets{};
        int size = 0;
        RETURN_IF_FAILED(
            check(Api().getSPSPPS(encoder.get(), sets.data(), sets.size(), &size), "NVGetSPSPPS"));
        if (size < 0 || size > std::ssize(sets))
            return check(E_FAIL, "NVGetSPSPPS");
        return MakeAvcType(Describe(fitted), std::span(sets).first(size), type);
    }

    HRESULT OnStart() override
    {
        TraceCall("OnStart");
        const auto fail = [](HRESULT hr, const char* text) {
            return kLog.Fail(hr, "CNVAVCEncoder::OnStart: %s", text);
        };
        ALLOCATOR_PROPERTIES buffers{};
        RETURN_IF_FAILED(OutputPin().Allocator()->GetProperties(&buffers));
        m_units.emplace(buffers.cbBuffer);
        m_stamper = SampleStamper();
        m_pictures = 0;
        m_pastLastPicture = false;

        if (const HRESULT hr = NVLoadLibrary(); FAILED(hr))
            return fail(hr, "NVLoadLibrary failed");
        Encoder encoder;
        if (FAILED(CNVCreateAndInitEncoder(encoder, UnitQueue::kCallbacks, &*m_units)))
            return fail(E_FAIL, "NVCreateAndInitEncoder failed");
        if (FAILED(NVConfigureEncoder(encoder, m_fitted)))
            return fail(E_FAIL, "NVLoadLibrary NVConfigureEncoder");
        if (const HRESULT hr = Api().createHWEncoder(encoder.get()); FAILED(hr))
            return fail(hr, "NVCreateHWEncoder NVConfigureEncoder");
        NVDumpParameters(encoder);
        m_encoder = std::move(encoder);
        return S_OK;
    }

    HRESULT Add(IMediaSample* sample, bool forceKeyFrame) override
    {
        if (const HRESULT hr = Encode(sample, forceKeyFrame); FAILED(hr))
            return kLog.Fail(hr, "CNVAVCEncoder::Receive: FAILED Add");
        return OutputState();
    }

    HRESULT Encode(IMediaSample* sample, bool forceKeyFrame)
    {
        BYTE* data = nullptr;
        RETURN_IF_FAILED(GetPicture(sample, data));
        if (++m_pictures == m_fitted.pictureCount)
            m_pastLastPicture = true;
        const Value size = GetParameter(m_encoder, NVVE_OUT_SIZE);
        const NVStructure structure = StructureOf(SampleInterlacing());
        const NVPictureParams picture{.width = size[0],
                                      .height = size[1],
                                      .stride = m_fitted.stride,
                                      .surfaceFormat = kNVSurfaceYv12,
                                      .structure = structure,
                                      .topFieldFirst = structure == kNVTopFieldFirst,
                                      .progressive = structure == kNVFrame,
                                      .last = m_pastLastPicture,
                                      .data = data};
        return Api().encodeFrame(m_encoder.get(), &picture, forceKeyFrame ? kNVForceKeyPicture : 0,
                                 nullptr);
    }

    HRESULT Get(IMediaSample* sample) override
    {
        const auto unit = m_units->Take();
        if (!unit)
            return kNoUnit;
        const auto timeOf = [&](std::int64_t number) {
            return number * m_fitted.frameRateDenominator * kUnitsPerSecond /
                   m_fitted.frameRateNumerator;
        };
        const std::int64_t number = unit->info.number;
        RETURN_IF_FAILED(SetSampleData(sample, unit->data));
        RETURN_IF_FAILED(m_stamper.Stamp(sample, timeOf(number), timeOf(number + 1),
                                         unit->info.type == kNVIntraPicture));
        return m_units->IsEmpty() ? kLastUnit : kMoreUnits;
    }

    HRESULT Flush() override
    {
        TraceCall("Flush");
        m_pastLastPicture = true;
        const NVPictureParams end{.last = 1};
        RETURN_IF_FAILED(Api().encodeFrame(m_encoder.get(), &end, 0, nullptr));
        RETURN_IF_FAILED(WaitForAllPictures());
        return OutputState();
    }

    // The library's own threads may still be at work on the last ones.
    HRESULT WaitForAllPictures()
    {
        auto since = Clock::now();
        for (std::int64_t ended = 0; ended < m_pictures;) {
            RETURN_IF_FAILED(m_units->Status());
            RETURN_IF_FAILED(MayWait(since));
            const std::int64_t before =
                std::exchange(ended, m_units->WaitForPictures(m_pictures, kWaitSlice));
            if (ended != before)
                since = Clock::now();
        }
        return S_OK;
    }

    HRESULT OutputState()
    {
        RETURN_IF_FAILED(m_units->Status());
        return m_units->IsEmpty() ? kNoOutputYet : kOutputReady;
    }

    HRESULT OnStop() override
    {
        TraceCall("OnStop");
        return Exit();
    }

    HRESULT Exit() override
    {
        TraceCall("Exit");
        const HRESULT hr = m_encoder ? Api().destroyEncoder(m_encoder.release()) : S_FALSE;
        m_units.reset();
        return hr;
    }

    std::optional<UnitQueue> m_units; // before the encoder, whose callbacks use it
    Encoder m_encoder;
    SampleStamper m_stamper;
    std::int64_t m_pictures = 0;
    // The picture count is an estimate; any pictures beyond it are marked as the last too.
    bool m_pastLastPicture = false;
};

} // namespace
} // namespace zelto::nvidia

HRESULT zelto::CreateNvidiaEncoder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<nvidia::CNVAVCEncoder>(outer, object);
}
