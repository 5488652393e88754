// Drives the kit's H.264 encoder for the AVC filter, whose states keep the calls apart. Add, Get
// and Flush answer as those of CZeltoBaseEncoder do.
#pragma once

#include "encoders/input_geometry.h"
#include "encoders/kit.h"
#include "encoders/sample_stamper.h"
#include "encoders/statistics_file.h"

namespace zelto::kit_avc_1_4 {

class CEncoder1_4 {
public:
    ~CEncoder1_4() { Close(); }

    /// Fits the record to the input; false if the kit is missing or refuses the result.
    bool UpdateConfig(const EncoderInput& input, EAVC_Configuration& record);
    /// These two take a fitted record.
    HRESULT GetMediaType(const EAVC_Configuration& record, CMediaType& type) const;
    HRESULT SetConfiguration(const EAVC_Configuration& record, const InputGeometry& geometry);
    void SetTwoPassTempFilePath(std::wstring_view path);

    HRESULT Init();
    HRESULT Add(IMediaSample* sample, bool forceKeyFrame, Interlacing interlacing);
    HRESULT Get(IMediaSample* sample);
    HRESULT Flush();
    /// Drops the pictures that the kit holds and what it has coded of them, and has the next
    /// picture start a sequence of its own. Numbers and times go on.
    HRESULT Discard();
    /// S_FALSE if no encoder is open.
    HRESULT Close();

private:
    EAVC_Structure StructureOf(Interlacing interlacing) const;
    HRESULT OutputState() const;

    EAVC_Statistics StatisticsFor(const EAVC_Configuration& record);
    bool SeekStatistics(StatisticsFile::Access access, std::ptrdiff_t offset);
    static int WriteFunctionTwoPass(const void* buffer, unsigned bytes, std::ptrdiff_t offset,
                                    void* user);
    static int ReadFunctionTwoPass(void* buffer, unsigned bytes, std::ptrdiff_t offset, void* user);

    AvcKit m_kit;
    EAVC_Encoder* m_handle = nullptr;
    EAVC_Configuration m_configuration{}; // as the kit has completed it
    InputGeometry m_geometry{};
    SampleStamper m_stamper;
    std::int32_t m_nextPictureWanted = 0;
    bool m_keyPictureDue = false;
    StatisticsFile m_statistics;
};

} // namespace zelto::kit_avc_1_4
