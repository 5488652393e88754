#include "encoders/nvidia/library.h"

#include "core/display_vendor.h"
#include "core/trace.h"
#include "platform/module.h"
#include "profilemodel/system_properties.h"

#include <optional>

namespace zelto::nvidia {
namespace {

constexpr ComponentLog kLog = kNvidiaEncoderLog;

struct Driver {
    decltype(cuInit)* init;
    decltype(cuDeviceGetCount)* deviceGetCount;
};

std::mutex loading; // guards these two until they are set
std::optional<Functions> functions;
std::optional<Driver> driver;

bool LoadEncoderFrom(const std::filesystem::path& file)
{
    Library library(file);
    const auto bind = [&](auto& function, const char* name) {
        return library.Bind(function, name);
    };
    Functions api;
    if (!(bind(api.getHWEncodeCaps, "NVGetHWEncodeCaps") &&
          bind(api.createEncoder, "NVCreateEncoder") &&
          bind(api.isSupportedCodec, "NVIsSupportedCodec") && bind(api.setCodec, "NVSetCodec") &&
          bind(api.setDefaultParam, "NVSetDefaultParam") && bind(api.registerCB, "NVRegisterCB") &&
          bind(api.setParamValue, "NVSetParamValue") &&
          bind(api.getParamValue, "NVGetParamValue") &&
          bind(api.createHWEncoder, "NVCreateHWEncoder") && bind(api.getSPSPPS, "NVGetSPSPPS") &&
          bind(api.encodeFrame, "NVEncodeFrame") && bind(api.destroyEncoder, "NVDestroyEncoder")))
        return false;
    library.KeepForEver();
    functions = api;
    return true;
}

bool LoadDriver()
{
    const std::scoped_lock lock{loading};
    if (driver)
        return true;
    Library library(ToPath(ModuleFileName(L"nvcuda")));
    Driver api;
    if (!library.Bind(api.init, "cuInit") || !library.Bind(api.deviceGetCount, "cuDeviceGetCount"))
        return false;
    library.KeepForEver();
    driver = api;
    return true;
}

struct Setting {
    template <class... Integers>
    Setting(NVParameter id, FormatString<Integers...> format, Integers... integers)
        : id(id), value{integers...}, text(Format(format, integers...))
    {
    }

    NVParameter id;
    Value value;
    std::string text; // for the log, should the library refuse it
};

const char* ProfileName(std::int32_t profile)
{
    switch (profile) {
    case kNVBaseline:
        return "Baseline";
    case kNVMain:
        return "Main";
    case kNVHigh:
        return "High";
    default:
        return "unknown";
    }
}

const char* FieldModeName(std::int32_t mode)
{
    constexpr const char* kNames[] = {"frame", "tff", "bff", "picaff"};
    return mode >= 0 && mode < std::ssize(kNames) ? kNames[mode] : "unknown";
}

} // namespace

HRESULT NVLoadLibrary()
{
    const std::scoped_lock lock{loading};
    const auto name = ToPath(ModuleFileName(L"nvcuvenc"));
    if (functions || LoadEncoderFrom(name) ||
        LoadEncoderFrom(ThisModulePath().replace_filename(name)))
        return S_OK;
    return kLog.Fail(E_FAIL, "NVLoadLibrary: FAILED CoLoadLibrary ");
}

const Functions& Api()
{
    return *functions;
}

HRESULT CNVCreateAndInitEncoder(Encoder& encoder, NVCallbacks callbacks, void* user)
{
    const auto check = [](HRESULT hr, const char* call) {
        return FAILED(hr) ? kLog.Fail(hr, "CNVCreateAndInitEncoder: FAILED %s", call) : hr;
    };
    RETURN_IF_FAILED(check(Api().getHWEncodeCaps(), "NVGetHWEncodeCaps"));
    void* handle = nullptr;
    RETURN_IF_FAILED(check(Api().createEncoder(&handle), "NVCreateEncoder"));
    Encoder created(handle);
    RETURN_IF_FAILED(check(Api().isSupportedCodec(handle, kNVCodecH264), "NVIsSupportedCodec"));
    RETURN_IF_FAILED(check(Api().setCodec(handle, kNVCodecH264), "NVSetCodec"));
    RETURN_IF_FAILED(check(Api().setDefaultParam(handle), "NVSetDefaultParam"));
    RETURN_IF_FAILED(check(Api().registerCB(handle, callbacks, user), "NVRegisterCB"));
    encoder = std::move(created);
    return S_OK;
}

HRESULT NVConfigureEncoder(const Encoder& encoder, const NVConfig& config)
{
    if (config.aspectX == 0 || config.aspectY == 0)
        return kLog.Fail(E_FAIL, "NVConfigureEncoder: wrong aspect ratios");
    const Setting settings[] = {
        {NVVE_ASPECT_RATIO, "ASPECT_RATIO %d %d %d ", config.aspectX, config.aspectY, 0},
        {NVVE_AVG_BITRATE, "AVG_BITRATE %d ", config.bitRate},
        {NVVE_CONFIGURE_NALU_FRAMING_TYPE, "CONFIGURE_NALU_FRAMING_TYPE %d ", config.nalFraming},
        {NVVE_DEBLOCK_MODE, "DEBLOCK_MODE %d ", config.deblocking},
        {NVVE_SET_DEINTERLACE, "SET_DEINTERLACE %d ", config.deinterlace},
        {NVVE_DISABLE_CABAC, "DISABLE_CABAC %d ", config.disableCabac},
        {NVVE_DISABLE_SPS_PPS, "DISABLE_SPS_PPS %d ", config.disableParameterSets},
        {NVVE_DYNAMIC_GOP, "DYNAMIC_GOP %d ", config.dynamicGop},
        {NVVE_FIELD_ENC_MODE, "FIELD_ENC_MODE %d ", config.fieldEncodingMode},
        {NVVE_FRAME_RATE, "FRAME_RATE %d %d", config.frameRateNumerator,
         config.frameRateDenominator},
        {NVVE_IDR_PERIOD, "IDR_PERIOD %d ", config.idrPeriod},
        {NVVE_IN_SIZE, "IN_SIZE %d %d ", config.width, config.height},
        {NVVE_OUT_SIZE, "OUT_SIZE %d  %d ", config.width, config.height},
        {NVVE_P_INTERVAL, "P_INTERVAL %d ", config.pInterval},
        {NVVE_PEAK_BITRATE, "PEAK_BITRATE %d ", config.peakBitRate},
        {NVVE_RC_TYPE, "RC_TYPE %d ", config.rateControl},
        {NVVE_PROFILE_LEVEL, "PROFILE_LEVEL %d ", config.profileLevel},
        {NVVE_QP_LEVEL_INTER_B, "QP_LEVEL_INTER_B %d ", config.quantizerB},
        {NVVE_QP_LEVEL_INTER_P, "QP_LEVEL_INTER_P %d ", config.quantizerP},
        {NVVE_QP_LEVEL_INTRA, "QP_LEVEL_INTRA %d ", config.quantizerIntra},
        {NVVE_SLICE_COUNT, "SLICE_COUNT %d ", config.sliceCount},
    };
    for (const auto& [id, value, text] : settings) {
        if (const HRESULT hr = Api().setParamValue(encoder.get(), id, value.data()); FAILED(hr))
            return kLog.Fail(hr, "NVConfigureEncoder: FAILED NVSetParamValue NVVE_%s", text);
    }
    return S_OK;
}

Value GetParameter(const Encoder& encoder, NVParameter id)
{
    Value value{};
    Api().getParamValue(encoder.get(), id, value.data());
    return value;
}

void NVDumpParameters(const Encoder& encoder)
{
    const auto get = [&](NVParameter id) { return GetParameter(encoder, id); };
    const auto show = [&](const char* name, NVParameter id) {
        kLog.Progress("   %s: %i", name, get(id)[0]);
    };
    const auto showSize = [&](const char* name, NVParameter id) {
        const Value size = get(id);
        kLog.Progress("   %s size   width: %i, height: %i", name, size[0], size[1]);
    };
    kLog.Progress("   profile: %s", ProfileName(get(NVVE_PROFILE_LEVEL)[0]));
    showSize("out", NVVE_OUT_SIZE);
    showSize("in", NVVE_IN_SIZE);
    const Value aspect = get(NVVE_ASPECT_RATIO);
    kLog.Progress("   aspect ratio: %d %d %d", aspect[0], aspect[1], aspect[2]);
    kLog.Progress("   field enc mode: %s", FieldModeName(get(NVVE_FIELD_ENC_MODE)[0]));
    show("p interval", NVVE_P_INTERVAL);
    show("average bitrate", NVVE_AVG_BITRATE);
    show("deblock mode", NVVE_DEBLOCK_MODE);
    show("IDR period", NVVE_IDR_PERIOD);
    show("dynamic GOP", NVVE_DYNAMIC_GOP);
    show("RC type", NVVE_RC_TYPE);
    show("peak bitrate", NVVE_PEAK_BITRATE);
    const Value rate = get(NVVE_FRAME_RATE);
    kLog.Progress("   frame rate: %i %i", rate[1], rate[0]);
    show("set deinterlace", NVVE_SET_DEINTERLACE);
    show("disable cabac", NVVE_DISABLE_CABAC);
    show("nalu framing type", NVVE_CONFIGURE_NALU_FRAMING_TYPE);
    show("disable SPS PPS", NVVE_DISABLE_SPS_PPS);
}

HRESULT Probe(const wchar_t*& value)
{
    constexpr const char* kMethod = "CNVAVCEncoder::CreateZDSystemProperty";
    const auto lacks = [&](const wchar_t* reason, const std::string& detail) {
        kLog.Progress("%s: %s%s", kMethod, reason, detail);
        value = reason;
        return S_OK;
    };
    if (!IsDisplayDeviceVendorId(kNvidiaVendorId))
        return lacks(L"NO NVIDIA DEVICE", " : IsDisplayDeviceVendorId is not 0x10DE");
    if (!LoadDriver())
        return lacks(L"NO CUDA DRIVER", "");
    if (const int status = driver->init(0); status == CUDA_ERROR_NO_DEVICE)
        return lacks(L"NO CUDA DEVICE", Format(" cuInit returned CUDA_ERROR_NO_DEVICE %d", status));
    else if (status != 0)
        return kLog.Fail(E_FAIL, "%s: FAILED cuInit %d", kMethod, status);
    int devices = 0;
    if (const int status = driver->deviceGetCount(&devices); status != 0)
        return kLog.Fail(E_FAIL, "%s: FAILED cuDeviceGetCount %d", kMethod, status);
    if (devices <= 0)
        return lacks(L"NO CUDA DEVICE", " nDeviceCount <= 0");
    if (const HRESULT hr = NVLoadLibrary(); FAILED(hr))
        return lacks(L"NO CUDA ENCODER", Format(" NVLoadLibrary failed hr: 0x%x", hr));
    if (const HRESULT hr = Api().getHWEncodeCaps(); hr != S_OK) {
        kLog.Progress("%s: NVGetHWEncodeCaps failed: hr: 0x%x", kMethod, hr);
        return E_FAIL;
    }
    kLog.Progress("%s: NVIDIA CUDA OK", kMethod);
    value = kUsable;
    return S_OK;
}

} // namespace zelto::nvidia
