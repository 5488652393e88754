#include "encoders/mpeg4/adapter.h"

#include "baseclasses/scope_guard.h"
#include "core/encoder_filter.h"
#include "encoders/coded_type.h"
#include "encoders/mpeg4/configuration.h"

#include <zelto/foreign/media_subtypes.h>

#include <algorithm>

namespace zelto::MPEG4 {
namespace {

constexpr ComponentLog kLog = kMpeg4EncoderLog;
constexpr int kPreset = 2;
constexpr int kAutomatic = -1;
constexpr int kLongestHeadersInType = 400;
constexpr int kLongestHeadersInSamples = 256;
constexpr std::size_t kHeaderRoom = 512;

FrameRate RateOf(const EMXV_Params& params)
{
    return {static_cast<DWORD>(params.timeRate), static_cast<DWORD>(params.timeScale)};
}

void SettleCoreFields(EMXV_Params& params)
{
    constexpr int kDefaultQuantizer = 10;
    for (std::int32_t* field : {&params.core744, &params.quantizer}) {
        if (*field == 0 || *field == kAutomatic)
            *field = kDefaultQuantizer;
    }
    params.quantizer = std::min(params.quantizer, params.core744);
    params.workerCount = WorkerCount(params);
    params.core1064 = 1;
    params.core784 = params.core1051 = params.core1052 = 0;
    params.maxGopSize = std::max(params.maxGopSize, params.minGopSize);
}

void FitPictureAndRate(const EncoderInput& input, FrameRate rate, EMXV_Params& params)
{
    constexpr DWORD kHighestRateToDouble = 30'000;
    params.width = input.geometry.width;
    params.height = input.geometry.height;
    const AspectRatio aspect = input.PixelAspect();
    params.pixelAspectX = aspect.x;
    params.pixelAspectY = aspect.y;
    params.interlaced = input.IsInterlaced() && (params.tools & EMXV_TOOLS_INTERLACED);
    params.progressive = !params.interlaced;
    if (params.progressive)
        params.tools &= ~EMXV_TOOLS_INTERLACED;
    const int ticksPerUnit = params.interlaced && rate.rate <= kHighestRateToDouble ? 2 : 1;
    params.timeRate = ticksPerUnit * rate.rate;
    params.timeScale = ticksPerUnit * rate.scale;
}

// Whether the stream goes beyond the highest level of ISO/IEC 14496-2, or may.
bool ExceedsLevels(const EMXV_Params& params)
{
    return params.width > 720 || params.height > 576 || params.peakBitRate > 8'000'000 ||
           params.timeRate / params.timeScale > 30 ||
           params.rateControl == EMXV_RATE_CONSTANT_QUANTIZER;
}

StatisticsFile& FileOf(void* user)
{
    return *static_cast<StatisticsFile*>(user);
}

int OpenStatistics(void* user, bool forWriting)
{
    using enum StatisticsFile::Access;
    return FileOf(user).Open(forWriting ? Write : Read) ? 0 : StatisticsFile::kFailed;
}

int CloseStatistics(void* user)
{
    return FileOf(user).Close() ? 0 : StatisticsFile::kFailed;
}

int ReadStatistics(void* user, void* buffer, int bytes)
{
    return FileOf(user).Read(buffer, bytes) == bytes ? bytes : StatisticsFile::kFailed;
}

int WriteStatistics(void* user, const void* buffer, int bytes)
{
    kLog.Progress("MPEG4::CEncoder::WriteFunctionTwoPass: (number of bytes: %d)", bytes);
    return FileOf(user).Write(buffer, bytes);
}

int StatisticsSize(void* user)
{
    return FileOf(user).Size();
}

HRESULT WriteUnit(IMediaSample* sample, std::span<const BYTE> prefix, std::span<const BYTE> unit)
{
    BYTE* buffer = nullptr;
    if (const HRESULT hr = sample->GetPointer(&buffer); FAILED(hr))
        return kLog.Fail(hr, "CEncoder::_get_sample GetPointer(&ptr)");
    const std::size_t length = prefix.size() + unit.size();
    if (std::cmp_greater(length, sample->GetSize()))
        return kLog.Fail(VFW_E_BUFFER_OVERFLOW, "CEncoder::_get_sample %u bytes do not fit",
                         length);
    std::ranges::copy(unit, std::ranges::copy(prefix, buffer).out);
    return sample->SetActualDataLength(static_cast<LONG>(length));
}

} // namespace

HRESULT CEncoder::GetDefaults(EMXV_Params& params)
{
    if (!m_kit.Load() || m_kit.setDefaults(&params, kPreset) != EMXV_STATUS_OK)
        return E_FAIL;
    params.restricted = 0;
    return S_OK;
}

bool CEncoder::UpdateConfig(const EncoderInput& input, EMXV_Params& params)
{
    const auto rate = input.Rate();
    if (!rate || !input.geometry.HasWholeChroma() || !m_kit.Load())
        return false;
    SettleCoreFields(params);
    FitPictureAndRate(input, *rate, params);
    EMXV_storeStatistics(params, StatisticsFor(params));
    if (!params.restricted) {
        params.profile = params.level = kAutomatic;
        params.restricted = ExceedsLevels(params);
    }
    const bool needsDuration =
        params.rateControl == EMXV_RATE_FIRST_PASS || params.rateControl == EMXV_RATE_AVERAGE;
    params.duration = needsDuration ? std::int64_t{input.FrameCount()} * params.timeScale : 0;
    EMXV_Params scratch;
    return m_kit.checkParams(&scratch, &params) != EMXV_STATUS_INVALID;
}

HRESULT CEncoder::GetMediaType(int position, const EMXV_Params& params, CMediaType& type) const
{
    if (position > (params.shortHeader ? 0 : 1))
        return VFW_S_NO_MORE_ITEMS;
    const CodedVideo video = CodedVideoOf(params, RateOf(params));
    if (params.shortHeader) {
        type = params.sorenson ? VideoInfoType(kSubtypeFLV1, MAKEFOURCC('f', 'l', 'v', '1'), video)
                               : VideoInfoType(kSubtypeH263, MAKEFOURCC('h', '2', '6', '3'), video);
        return S_OK;
    }
    if (position == 1) {
        type = VideoInfoType(kSubtypeMP4V, MAKEFOURCC('M', 'P', '4', 'V'), video);
        return S_OK;
    }
    // Only an encoder knows its headers, so one is opened to ask it.
    EMXV_Encoder* encoder = nullptr;
    if (m_kit.open(&encoder, &params, nullptr) != EMXV_STATUS_OK)
        return E_FAIL;
    const ScopeGuard close([&] { m_kit.close(&encoder); });
    std::vector<BYTE> headers;
    RETURN_IF_FAILED(GetHeaders(encoder, kLongestHeadersInType, headers));
    type =
        Mpeg2VideoType(kSubtypeMP4V, MAKEFOURCC('m', 'p', '4', 'v'), video, headers, kHeaderRoom);
    return S_OK;
}

HRESULT CEncoder::SetConfiguration(EMXV_Params params, const InputGeometry& geometry,
                                   Headers headers)
{
    if (headers == Headers::InSamples && (params.tools & EMXV_TOOL_BI_PREDICTION))
        params.core1054 = params.core1055 = 1;
    m_geometry = geometry;
    m_headerPlace = headers;
    return m_kit.checkParams(&m_params, &params) != EMXV_STATUS_INVALID ? S_OK : E_FAIL;
}

HRESULT CEncoder::Open()
{
    m_stamper = SampleStamper(RateOf(m_params));
    m_nextTimeWanted = -1;
    m_flushing = false;
    m_keyFramePrefix.clear();
    const EMXV_Statistics statistics = StatisticsFor(m_params);
    if (m_kit.open(&m_handle, &m_params, &statistics) != EMXV_STATUS_OK)
        return E_FAIL;
    ScopeGuard undo([&] { Close(); });
    if (m_headerPlace == Headers::InSamples)
        RETURN_IF_FAILED(GetHeaders(m_handle, kLongestHeadersInSamples, m_keyFramePrefix));
    undo.Dismiss();
    return S_OK;
}

HRESULT CEncoder::_put_sample(IMediaSample* sample, bool forceKeyFrame, Interlacing interlacing)
{
    PicturePlanes planes;
    if (const HRESULT hr = m_geometry.GetPlanes(sample, planes); FAILED(hr))
        return kLog.Fail(hr, "CEncoder::_put_sample GetPointer");
    // A seek after the end brings more pictures, and they are not each the last.
    m_flushing = false;
    const std::int64_t number = m_stamper.CountPicture(sample);
    const EMXV_Picture picture{.number = static_cast<std::int32_t>(number),
                               .y = planes.y,
                               .cb = planes.cb,
                               .cr = planes.cr,
                               .yStride = m_geometry.stride,
                               .cbStride = m_geometry.ChromaStride(),
                               .crStride = m_geometry.ChromaStride(),
                               .time = number * m_params.timeScale,
                               .keyPicture = forceKeyFrame,
                               .bottomFieldFirst = m_params.interlaced && interlacing.interlaced &&
                                                   !interlacing.topFieldFirst};
    if (picture.time < m_nextTimeWanted)
        return CZeltoBaseEncoder::kPictureDropped;
    if (m_kit.push(m_handle, &picture, &m_nextTimeWanted) < 0)
        return kLog.Fail(E_FAIL, "CEncoder::_put_sample EMXV_push");
    return CZeltoBaseEncoder::kOutputReady;
}

HRESULT CEncoder::_get_sample(IMediaSample* sample)
{
    EMXV_AccessUnit unit{};
    const int status = m_kit.pull(m_handle, &unit, m_flushing);
    if (status == EMXV_STATUS_NO_OUTPUT)
        return CZeltoBaseEncoder::kNoUnit;
    if (status != EMXV_STATUS_OK || unit.size < 0)
        return kLog.Fail(E_FAIL, "CEncoder::_get_sample status != EMXV_STATUS_OK");
    const auto prefix = unit.keyPicture ? std::span(m_keyFramePrefix) : std::span<BYTE>();
    RETURN_IF_FAILED(WriteUnit(sample, prefix, std::span(unit.data, unit.size)));
    // AVI knows no reordering, so its frames are stamped as they come.
    const std::int64_t tick =
        m_headerPlace == Headers::InSamples ? m_stamper.Units() * m_params.timeScale : unit.time;
    RETURN_IF_FAILED(m_stamper.StampAtTick(sample, tick, unit.keyPicture));
    return CZeltoBaseEncoder::kMoreUnits;
}

HRESULT CEncoder::Discard()
{
    if (!m_handle || m_stamper.Pictures() == 0 || Drain())
        return S_OK;
    return kLog.Fail(E_FAIL, "CEncoder::Discard EMXV_pull");
}

HRESULT CEncoder::Close()
{
    if (!m_handle)
        return S_FALSE;
    const bool drained = m_stamper.Pictures() == 0 || Drain();
    const int status = m_kit.close(&m_handle);
    m_handle = nullptr;
    return m_statistics.Close() && drained && status == EMXV_STATUS_OK ? S_OK : E_FAIL;
}

HRESULT CEncoder::GetHeaders(EMXV_Encoder* encoder, int capacity, std::vector<BYTE>& headers) const
{
    headers.resize(capacity);
    int length = 0;
    const int status = m_kit.getHeaders(encoder, headers.data(), &length, capacity);
    if (status != EMXV_STATUS_OK || length < 0 || length > capacity)
        return kLog.Fail(E_FAIL, "CEncoder::GetHeaders failed: %d (%d bytes)", status, length);
    headers.resize(length);
    return S_OK;
}

// Drops what the kit still holds. A first pass may write its statistics here.
bool CEncoder::Drain()
{
    EMXV_AccessUnit unit{};
    int status = EMXV_STATUS_OK;
    while (status == EMXV_STATUS_OK)
        status = m_kit.pull(m_handle, &unit, true);
    return status == EMXV_STATUS_NO_OUTPUT;
}

EMXV_Statistics CEncoder::StatisticsFor(const EMXV_Params& params)
{
    if (params.rateControl < EMXV_RATE_FIRST_PASS_OF_UNKNOWN_LENGTH)
        return {};
    const bool reads = params.rateControl == EMXV_RATE_SECOND_PASS;
    return {.open = OpenStatistics,
            .close = CloseStatistics,
            .read = reads ? ReadStatistics : nullptr,
            .write = reads ? nullptr : WriteStatistics,
            .size = StatisticsSize,
            .user = &m_statistics};
}

} // namespace zelto::MPEG4
