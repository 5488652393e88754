// The settings of the Intel encoder: from a profile, fitted to the input, and as the SDK takes
// them.
#pragma once

#include "core/params.h"
#include "encoders/input_geometry.h"

#include <zelto/hardware_settings.h>

#include <mfx/mfxstructures.h>

namespace zelto::intel {

inline constexpr IntelConfig kDefaultConfig{.CodecProfile = MFX_PROFILE_AVC_MAIN,
                                            .TargetUsage = MFX_TARGETUSAGE_BALANCED,
                                            .NumSlice = 1,
                                            .GopPicSize = 300,
                                            .GopRefDist = 1,
                                            .RateControlMethod = MFX_RATECONTROL_CBR,
                                            .TargetKbps = 2501,
                                            .NumRefFrame = 1,
                                            .CAVLC = 1};

/// What depends on the input stays 0.
IntelConfig ParamSetToConfig(SettingsGroup group);
/// False for an input that the record cannot describe.
bool FitConfig(const EncoderInput& input, IntelConfig& config);

/// In whole or NTSC terms where the duration is near one, else in ten-thousandths.
FrameRate IntelConvertFrameRate(REFERENCE_TIME duration);
/// Of whole pictures, also where the record counts fields.
FrameRate PictureRateOf(const IntelConfig& config);
/// As much of a rate in kbit/s as the SDK's fields hold.
mfxU16 SdkRate(std::uint32_t kilobits);

/// The SDK's parameter block with the extension that it points at.
class VideoParameters : public mfxVideoParam {
public:
    explicit VideoParameters(const IntelConfig& config);
    VideoParameters(const VideoParameters&) = delete;
    VideoParameters& operator=(const VideoParameters&) = delete;

private:
    mfxExtCodingOption m_options{};
    mfxExtBuffer* m_extension = &m_options.Header;
};

void LogMfxParam(const mfxVideoParam& parameters);

} // namespace zelto::intel
