/*
 * Feeds pictures to the kit's encoder and takes coded units back, in single-pass and two-pass
 * runs. UpdateConfig fits a record to the input, SetConfiguration has the kit complete it and
 * keeps the result, and Init opens the encoder from that copy. After that Add hands pictures over
 * and Get fetches units, each answering whether more output waits. The stamper numbers pictures on
 * the way in and stamps samples on the way out, both in ticks of the record's time resolution. In
 * two-pass runs the kit calls back into this object to read or write the statistics file.
 */
#include "encoders/avc/adapter.h"

#include "baseclasses/scope_guard.h"
#include "core/encoder_filter.h"
#include "encoders/avc/configuration.h"
#include "encoders/coded_type.h"

#include <algorithm>
#include <utility>

namespace zelto::kit_avc_1_4 {
namespace {

constexpr ComponentLog kLog = kAvcEncoderLog;

FrameRate RateOf(const EAVC_Configuration& record)
{
    // The record keeps the rate as a fraction. Interlaced records have both parts doubled, so
    // 60000/2002 still stands for 30000/1001.
    return {static_cast<DWORD>(record.timeResolution), static_cast<DWORD>(record.timeIncrement)};
}

void FitPicture(const EncoderInput& input, EAVC_Configuration& record)
{
    const InputGeometry& geometry = input.geometry;
    record.width = geometry.width;
    record.height = geometry.height;
    record.lumaStride = geometry.stride;
    // Chroma has half the luma size in both directions, 960x540 for 1920x1080. Halving drops a
    // remainder, so UpdateConfig first refuses a geometry without whole chroma.
    record.chromaWidth = geometry.width / 2;
    record.chromaHeight = geometry.height / 2;
    record.chromaStride = geometry.ChromaStride();
    record.lumaDepth = record.chromaDepth = 8;
    const AspectRatio aspect = input.PixelAspect();
    record.pixelAspectX = aspect.x;
    record.pixelAspectY = aspect.y;
}

void FitFieldsAndRate(const EncoderInput& input, FrameRate rate, EAVC_Configuration& record)
{
    // Fields are coded only if the input is interlaced and the record asks for it in one of three
    // ways. Otherwise the picture is treated as progressive, and the branch below clears paff and
    // mbaff as well.
    const bool fields = input.IsInterlaced() && (record.interlacing || record.paff || record.mbaff);
    record.interlacing = record.interlacedInput = fields;
    record.progressiveInput = !fields;
    record.bottomFieldFirst = fields && !(input.format.dwInterlaceFlags & AMINTERLACE_Field1First);
    // Doubling both parts keeps the rate and makes the time of one field a whole number of ticks:
    // 25/1 becomes 50/2, with a field lasting 1.
    const int ticksPerUnit = fields ? 2 : 1;
    record.timeResolution = ticksPerUnit * rate.rate;
    record.timeIncrement = ticksPerUnit * rate.scale;
    if (fields)
        record.fieldTimeIncrement = rate.scale;
    else
        record.paff = record.mbaff = 0;
}

// Appends a parameter set after its big-endian length.
bool AppendParameterSet(decltype(EAVC_getSPS)* get, EAVC_Encoder* encoder, std::vector<BYTE>& sets)
{
    std::array<BYTE, kAvcHeaderRoom> buffer;
    EAVC_NalUnit unit{.size = sizeof unit};
    // The length is checked at both ends before it is used to copy from the buffer.
    if (get(encoder, buffer.data(), kAvcHeaderRoom, &unit) != EAVC_STATUS_OK || unit.length <= 0 ||
        unit.length > std::ssize(buffer))
        return false;
    // Two bytes, high one first: a length of 300 is written as 0x01 0x2C.
    sets.push_back(static_cast<BYTE>(unit.length >> 8));
    sets.push_back(static_cast<BYTE>(unit.length));
    sets.insert(sets.end(), buffer.begin(), buffer.begin() + unit.length);
    return true;
}

} // namespace

bool CEncoder1_4::UpdateConfig(const EncoderInput& input, EAVC_Configuration& record)
{
    const auto rate = input.Rate();
    if (!rate)
        kLog.Error("CEncoder1_4::UpdateConfig: CVideoInfoHeader2 is not valid");
    // Load comes last, so the kit is loaded only for input that can be coded.
    if (!rate || !input.geometry.HasWholeChroma() || !m_kit.Load())
        return false;
    FitPicture(input, record);
    FitFieldsAndRate(input, *rate, record);
    record.kitToolBits12To15 = 2;
    record.kitToolBit16 = 0;
    // Settings may ask for a minimum above the maximum. The minimum wins: 400 and 300 give 400 for
    // both.
    record.maxGopSize = std::max(record.maxGopSize, record.minGopSize);
    record.pictureCount = record.rateControl == EAVC_RATE_FIRST_PASS ? input.FrameCount() : 0;
    if (record.rateControl >= EAVC_RATE_FIRST_PASS_OF_UNKNOWN_LENGTH)
        record.twoPass = 1;
    // The callbacks go in before the check, so the kit judges the record complete with them. They
    // carry a pointer to this object, so such a record must not be used after the object is gone.
    EAVC_storeStatistics(record, StatisticsFor(record));
    // The kit's completed version is thrown away here; the caller keeps the record as fitted.
    // SetConfiguration runs the same check again and keeps the result.
    EAVC_Configuration scratch;
    return m_kit.checkConfiguration(&record, &scratch) == EAVC_STATUS_OK;
}

HRESULT CEncoder1_4::GetMediaType(const EAVC_Configuration& record, CMediaType& type) const
{
    // Only an encoder knows its parameter sets, so one is opened to ask it.
    EAVC_Encoder* encoder = nullptr;
    // A handle of its own leaves an encoder that is already open in m_handle alone.
    if (m_kit.initEncoder(&encoder, &record, nullptr) != EAVC_STATUS_OK || !encoder) {
        kLog.Progress(
            "CEncoder1_4::_avc_media_type (handle=%p media type=%p):  EAVC_initEncoder failed",
            m_handle, &type);
        return E_FAIL;
    }
    const ScopeGuard close([&] { m_kit.closeEncoder(&encoder); });
    std::vector<BYTE> sets;
    // The sequence parameter set goes first and the picture parameter set second, each with its
    // own length in front.
    if (!AppendParameterSet(m_kit.getSPS, encoder, sets) ||
        !AppendParameterSet(m_kit.getPPS, encoder, sets))
        return E_FAIL;
    return MakeAvcType(CodedVideoOf(record, RateOf(record)), sets, type);
}

HRESULT CEncoder1_4::SetConfiguration(const EAVC_Configuration& record,
                                      const InputGeometry& geometry)
{
    // Cleared first, so nothing of an earlier configuration can show through if the kit refuses
    // the new one.
    m_configuration = {};
    m_geometry = geometry;
    return m_kit.checkConfiguration(&record, &m_configuration) == EAVC_STATUS_OK ? S_OK : E_FAIL;
}

void CEncoder1_4::SetTwoPassTempFilePath(std::wstring_view path)
{
    kLog.Progress("CEncoder1_4::SetTwoPassTempFilePath (handle=%p path=%s)", m_handle, path);
    m_statistics.SetName(path);
}

HRESULT CEncoder1_4::Init()
{
    // Each run counts its pictures from the start, at the rate of the completed record. The fields
    // below are reset for the same reason, since the object can be opened again after Close.
    m_stamper = SampleStamper(RateOf(m_configuration));
    m_nextPictureWanted = 0;
    m_keyPictureDue = false;
    DumpConfiguration(m_configuration);
    const EAVC_Statistics statistics = StatisticsFor(m_configuration);
    const int status = m_kit.initEncoder(&m_handle, &m_configuration, &statistics);
    if (status == EAVC_STATUS_OK)
        return S_OK;
    // The kit may have set the handle before it failed. If it is still null, Close does nothing.
    Close();
    return kLog.Fail(E_FAIL, "CEncoder1_4::Init: EAVC_initEncoder failed: %d ", status);
}

HRESULT CEncoder1_4::Add(IMediaSample* sample, bool forceKeyFrame, Interlacing interlacing)
{
    PicturePlanes planes;
    RETURN_IF_FAILED(kLog.Check(m_geometry.GetPlanes(sample, planes),
                                "CEncoder1_4::Add: IMediaSample::GetPointer failed: %s"));
    // Counted before the test below, so a dropped picture still uses up its number and the later
    // ones keep their times.
    const std::int64_t number = m_stamper.CountPicture(sample);
    // The kit names the next picture it wants with each unit. If that is 8, pictures 6 and 7 are
    // dropped here without reaching it.
    if (number < m_nextPictureWanted)
        return CZeltoBaseEncoder::kPictureDropped;
    const bool key = forceKeyFrame || std::exchange(m_keyPictureDue, false);
    // The time is in ticks, not in reference time: with an increment of 2002, picture 3 is at
    // 6006, which at 60000 ticks a second is 0.1001 seconds.
    const EAVC_Picture picture{.size = sizeof picture,
                               .y = planes.y,
                               .cb = planes.cb,
                               .cr = planes.cr,
                               .structure = StructureOf(interlacing),
                               .number = static_cast<std::int32_t>(number),
                               .time = number * m_configuration.timeIncrement,
                               .keyPicture = key};
    const int status = m_kit.addPicture(m_handle, &picture);
    // End of stream is no error: units may still be waiting, so the output state is reported as
    // usual.
    if (status == EAVC_STATUS_END_OF_STREAM)
        kLog.Progress("CEncoder1_4::Add: EAVC_addPicture  - EAVC_STATUS_END_OF_STREAM");
    else if (status != EAVC_STATUS_OK)
        return kLog.Fail(E_FAIL, "CEncoder1_4::Add: EAVC_addPicture failed: %d ", status);
    return OutputState();
}

HRESULT CEncoder1_4::Get(IMediaSample* sample)
{
    BYTE* buffer = nullptr;
    RETURN_IF_FAILED(kLog.Check(sample->GetPointer(&buffer),
                                "CEncoder1_4::Get: IMediaSample::GetPointer failed: %s "));
    EAVC_AccessUnit unit{.size = sizeof unit};
    const int status =
        m_kit.getAccessUnit(m_handle, buffer, sample->GetSize(), EAVC_NAL_LENGTH_PREFIXED,
                            EAVC_SELECT_PICTURE_UNITS, &unit);
    // This comes before the sample is given a length or a time, so the caller can use it again for
    // a later unit.
    if (status == EAVC_STATUS_NO_OUTPUT)
        return CZeltoBaseEncoder::kNoUnit;
    if (status != EAVC_STATUS_OK)
        return kLog.Fail(E_FAIL, "CEncoder1_4::Get: EAVC_getAccessUnit status not OK : %d ",
                         status);
    m_nextPictureWanted = unit.nextPictureNumber;
    RETURN_IF_FAILED(sample->SetActualDataLength(unit.length));
    RETURN_IF_FAILED(m_stamper.StampAtTick(sample, unit.time, unit.keyPicture));
    // Asked after the unit was taken, so the answer is about what remains. With more units
    // waiting, the caller comes back with another sample.
    return m_kit.hasPendingOutput(m_handle) ? CZeltoBaseEncoder::kMoreUnits
                                            : CZeltoBaseEncoder::kLastUnit;
}

HRESULT CEncoder1_4::Flush()
{
    if (!m_handle)
        return S_FALSE;
    // False has the kit finish the pictures that it holds, for Get to fetch; Discard passes true
    // to drop them.
    return m_kit.flush(m_handle, false) == EAVC_STATUS_OK ? OutputState() : E_FAIL;
}

HRESULT CEncoder1_4::Discard()
{
    if (!m_handle)
        return S_OK;
    // The kit would go on predicting from pictures that never reach the file.
    m_keyPictureDue = true;
    const int status = m_kit.flush(m_handle, true);
    return status == EAVC_STATUS_OK
               ? S_OK
               : kLog.Fail(E_FAIL, "CEncoder1_4::Discard: EAVC_flush failed: %d", status);
}

HRESULT CEncoder1_4::Close()
{
    if (!m_handle)
        return S_FALSE;
    const int status = m_kit.closeEncoder(&m_handle);
    // Cleared even if the kit reports a failure, so a later Close, or the destructor, does not
    // close the same encoder twice.
    m_handle = nullptr;
    // The file is closed after the encoder, so callbacks made while closing still find it open.
    // Its Close stands first in the condition so that it runs whatever the kit answered.
    return m_statistics.Close() && status == EAVC_STATUS_OK ? S_OK : E_FAIL;
}

EAVC_Structure CEncoder1_4::StructureOf(Interlacing interlacing) const
{
    // Field order matters only if both the picture is interlaced and the completed record codes
    // interlaced; else the picture goes in as a frame.
    if (!interlacing.interlaced || !m_configuration.interlacing)
        return EAVC_FRAME;
    return interlacing.topFieldFirst ? EAVC_TOP_FIELD_FIRST : EAVC_BOTTOM_FIELD_FIRST;
}

HRESULT CEncoder1_4::OutputState() const
{
    return m_kit.hasPendingOutput(m_handle) ? CZeltoBaseEncoder::kOutputReady
                                            : CZeltoBaseEncoder::kNoOutputYet;
}

EAVC_Statistics CEncoder1_4::StatisticsFor(const EAVC_Configuration& record)
{
    // Relies on the order of the kit's values: the modes between these two ends, both included,
    // use statistics. Other modes get an empty record without callbacks.
    if (record.rateControl < EAVC_RATE_FIRST_PASS_OF_UNKNOWN_LENGTH ||
        record.rateControl > EAVC_RATE_SECOND_PASS)
        return {};
    return {WriteFunctionTwoPass, this, ReadFunctionTwoPass, this};
}

// The first callback of a run opens the file.
bool CEncoder1_4::SeekStatistics(StatisticsFile::Access access, std::ptrdiff_t offset)
{
    const bool writing = access == StatisticsFile::Access::Write;
    const char* callback = writing ? "WriteFunctionTwoPass" : "ReadFunctionTwoPass";
    kLog.Progress("CEncoder1_4::GetTwoPassTempFile (handle=%p)", m_handle);
    // The access counts only for opening. Later callbacks use the file as it was opened, until
    // Close.
    if (!m_statistics.IsOpen()) {
        kLog.Progress("CEncoder1_4::GetTwoPassTempFilePath (handle=%p path=%s)", m_handle,
                      m_statistics.Name());
        if (!m_statistics.Open(access)) {
            kLog.Error("CEncoder1_4::%s: failed %s temp file", callback,
                       writing ? "creating" : "to open");
            return false;
        }
        kLog.Progress("CEncoder1_4::SetTwoPassTempFile (handle=%p, file=%p)", m_handle,
                      &m_statistics);
    }
    // Each callback brings its own offset, so the position is set anew every time, also right
    // after opening.
    if (m_statistics.Seek(offset))
        return true;
    kLog.Error("CEncoder1_4::%s: failed seeking: %d", callback, StatisticsFile::kFailed);
    return false;
}

int CEncoder1_4::WriteFunctionTwoPass(const void* buffer, unsigned bytes, std::ptrdiff_t offset,
                                      void* user)
{
    // The kit takes plain functions, so the object comes back through the user pointer given in
    // StatisticsFor. It must stay at its address while an encoder is open.
    auto& self = *static_cast<CEncoder1_4*>(user);
    return self.SeekStatistics(StatisticsFile::Access::Write, offset)
               ? self.m_statistics.Write(buffer, bytes)
               : StatisticsFile::kFailed;
}

int CEncoder1_4::ReadFunctionTwoPass(void* buffer, unsigned bytes, std::ptrdiff_t offset,
                                     void* user)
{
    auto& self = *static_cast<CEncoder1_4*>(user);
    return self.SeekStatistics(StatisticsFile::Access::Read, offset)
               ? self.m_statistics.Read(buffer, bytes)
               : StatisticsFile::kFailed;
}

} // namespace zelto::kit_avc_1_4
