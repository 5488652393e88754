// Drives the kit's MPEG-4 and H.263 encoder for the MPEG-4 filter, whose states keep the calls
// apart. _put_sample and _get_sample answer as CZeltoBaseEncoder's Add and Get do.
#pragma once

#include "encoders/input_geometry.h"
#include "encoders/kit.h"
#include "encoders/sample_stamper.h"
#include "encoders/statistics_file.h"

namespace zelto::MPEG4 {

/// Where the stream headers travel: MP4 wants them in the media type, AVI before each key frame.
/// H.263 has none.
enum class Headers { InType, InSamples };

class CEncoder {
public:
    ~CEncoder() { Close(); }

    /// E_FAIL, with `params` unchanged, if the kit is missing.
    HRESULT GetDefaults(EMXV_Params& params);
    /// Fits the block to the input; false if the kit is missing or refuses the result.
    bool UpdateConfig(const EncoderInput& input, EMXV_Params& params);
    /// These two take a fitted block.
    HRESULT GetMediaType(int position, const EMXV_Params& params, CMediaType& type) const;
    HRESULT SetConfiguration(EMXV_Params params, const InputGeometry& geometry, Headers headers);
    void SetTwoPassTempFilePath(std::wstring_view path) { m_statistics.SetName(path); }

    HRESULT Open();
    HRESULT _put_sample(IMediaSample* sample, bool forceKeyFrame, Interlacing interlacing);
    HRESULT _get_sample(IMediaSample* sample);
    /// Has _get_sample give the pictures that the kit still holds.
    void Flush() { m_flushing = true; }
    /// Drops the pictures that the kit holds, so that the next one it codes is a key picture.
    HRESULT Discard();
    /// S_FALSE if no encoder is open.
    HRESULT Close();

private:
    HRESULT GetHeaders(EMXV_Encoder* encoder, int capacity, std::vector<BYTE>& headers) const;
    bool Drain();
    EMXV_Statistics StatisticsFor(const EMXV_Params& params);

    Mpeg4Kit m_kit;
    EMXV_Encoder* m_handle = nullptr;
    EMXV_Params m_params{}; // as the kit has completed them
    InputGeometry m_geometry{};
    Headers m_headerPlace = Headers::InType;
    std::vector<BYTE> m_keyFramePrefix;
    SampleStamper m_stamper;
    long long m_nextTimeWanted = -1;
    bool m_flushing = false;
    StatisticsFile m_statistics;
};

} // namespace zelto::MPEG4
