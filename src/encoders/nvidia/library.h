// NVIDIA's encoder library and driver: loading them, and making and setting up an instance. Any
// thread may call; an instance belongs to one at a time. Once loaded, a library stays.
#pragma once

#include <zelto/foreign/nvidia_encoder.h>
#include <zelto/hardware_settings.h>

#include <array>
#include <memory>

namespace zelto::nvidia {

struct Functions {
    decltype(NVGetHWEncodeCaps)* getHWEncodeCaps;
    decltype(NVCreateEncoder)* createEncoder;
    decltype(NVIsSupportedCodec)* isSupportedCodec;
    decltype(NVSetCodec)* setCodec;
    decltype(NVSetDefaultParam)* setDefaultParam;
    decltype(NVRegisterCB)* registerCB;
    decltype(NVSetParamValue)* setParamValue;
    decltype(NVGetParamValue)* getParamValue;
    decltype(NVCreateHWEncoder)* createHWEncoder;
    decltype(NVGetSPSPPS)* getSPSPPS;
    decltype(NVEncodeFrame)* encodeFrame;
    decltype(NVDestroyEncoder)* destroyEncoder;
};

/// Looks in the usual places, then beside this module. All below but Probe need it done.
HRESULT NVLoadLibrary();
const Functions& Api();

struct DestroyEncoder {
    void operator()(void* encoder) const { Api().destroyEncoder(encoder); }
};
using Encoder = std::unique_ptr<void, DestroyEncoder>;
/// A parameter has one to three integers.
using Value = std::array<std::int32_t, 3>;

/// An H.264 instance with the library's defaults. A failure leaves `encoder` alone.
HRESULT CNVCreateAndInitEncoder(Encoder& encoder, NVCallbacks callbacks, void* user);
HRESULT NVConfigureEncoder(const Encoder& encoder, const NVConfig& config);
/// Zeros where the library gives nothing.
Value GetParameter(const Encoder& encoder, NVParameter id);
void NVDumpParameters(const Encoder& encoder);

/// The value of the system property: whether the encoder can run here, or why not.
HRESULT Probe(const wchar_t*& value);

} // namespace zelto::nvidia
