// The Motion-JPEG encoder filter: each picture becomes one key frame, with the picture's own times.

#include "baseclasses/class_factory.h"
#include "core/params.h"
#include "encoders/configured_encoder.h"
#include "encoders/encoders.h"
#include "encoders/sample_stamper.h"
#include "mjpeg/mjpeg.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

using namespace mjpeg;

constexpr EncoderTraits kTraits{.clsid = CLSID_ZDMJPGEncoder, .defaultGroup = "mjpgenc"};

// Profiles grade the quality from 1 to 6.
constexpr int kQualityOfGrade[] = {0, 60, 120, 180, 240, 300};
constexpr int kDefaultGrade = 3;

MJPG_Settings SettingsOfGrade(int grade)
{
    if (grade < 1 || grade > std::ssize(kQualityOfGrade))
        grade = kDefaultGrade;
    MJPG_Settings settings;
    MJPG_getDefaults(&settings);
    settings.quality = kQualityOfGrade[grade - 1];
    settings.mode = MJPG_MODE_FORMAT_A;
    settings.sampling = MJPG_SAMPLING_422;
    settings.keepRange = 0;
    return settings;
}

class CMjpgEncFilter final : public ConfiguredEncoder<MJPG_Settings> {
public:
    explicit CMjpgEncFilter(IUnknown* outer)
        : ConfiguredEncoder(outer, kTraits, SettingsOfGrade(kDefaultGrade))
    {
    }

private:
    struct Destroy {
        void operator()(MJPG_Handle* handle) const { MJPG_destroy(handle); }
    };
    using Codec = std::unique_ptr<MJPG_Handle, Destroy>;

    // It points into the input sample, which lives only until Receive returns.
    struct WaitingPicture {
        MJPG_Frame frame;
        REFERENCE_TIME start;
        REFERENCE_TIME stop;
    };

    HRESULT ConfigureFrom(SettingsGroup group) override
    {
        const MJPG_Settings settings = SettingsOfGrade(group.Int("mjpg.quality", kDefaultGrade));
        return SetConfiguration(&settings);
    }

    // The settings say nothing of the picture, and the codec judges them when it starts.
    bool UpdateConfig(const EncoderInput&, MJPG_Settings&) override { return true; }

    HRESULT OutputType(int position, const MJPG_Settings&, CMediaType& type) override
    {
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        const InputGeometry geometry = InputGeometry::Of(InputType()).value();
        VIDEOINFOHEADER2 info = CVideoInfoHeader2(&InputType());
        if (geometry.width != geometry.stride || geometry.height != geometry.rows)
            info.rcSource = info.rcTarget = {0, 0, geometry.width, geometry.height};
        info.dwBitErrorRate = info.dwCopyProtectFlags = 0;
        BITMAPINFOHEADER& bitmap = info.bmiHeader;
        bitmap.biSize = sizeof bitmap;
        bitmap.biWidth = geometry.width;
        bitmap.biHeight = geometry.height;
        bitmap.biPlanes = 1;
        bitmap.biBitCount = 24;
        bitmap.biCompression = MAKEFOURCC('q', 't', ' ', ' ');
        type = CMediaType(MEDIATYPE_Video, MEDIASUBTYPE_MJPG);
        type.SetSampleSize(0);
        type.SetFormat(FORMAT_VideoInfo2, info);
        return S_OK;
    }

    HRESULT ConfigureCodec(const MJPG_Settings&, const InputGeometry& geometry) override
    {
        m_geometry = geometry;
        return S_OK;
    }

    // At the finest quality noise takes 3 bytes a pixel, and no block has the energy to fill 3
    // bytes with each of its coefficients, of which 4:2:2 has two for a pixel.
    std::uint64_t LargestUnit(const BITMAPINFOHEADER&) const override
    {
        constexpr std::uint64_t kBytesPerPixel = 6, kHeaders = 2048;
        // Whole macroblocks, in each of two fields.
        return kBytesPerPixel * (m_geometry.width + 15) * (m_geometry.height + 31) + kHeaders;
    }

    HRESULT OnStart() override
    {
        Codec codec(MJPG_create());
        if (!codec || MJPG_setParams(codec.get(), &m_record) < 0)
            return E_FAIL;
        m_codec = std::move(codec);
        m_stamper = SampleStamper();
        return S_OK;
    }

    HRESULT Add(IMediaSample* sample, bool) override
    {
        PicturePlanes planes;
        RETURN_IF_FAILED(m_geometry.GetPlanes(sample, planes));
        const Interlacing interlacing = SampleInterlacing();
        WaitingPicture picture{{.planeY = planes.y,
                                .planeU = planes.cb,
                                .planeV = planes.cr,
                                .strideY = m_geometry.stride,
                                .strideU = m_geometry.ChromaStride(),
                                .strideV = m_geometry.ChromaStride(),
                                .format = MJPG_FORMAT_PLANAR420,
                                .interlaced = interlacing.interlaced,
                                .field1First = interlacing.topFieldFirst,
                                .width = m_geometry.width,
                                .height = m_geometry.height,
                                .densityX = 1,
                                .densityY = 1}};
        RETURN_IF_FAILED(sample->GetTime(&picture.start, &picture.stop));
        m_waiting = picture;
        return kOutputReady;
    }

    HRESULT Get(IMediaSample* unit) override
    {
        const auto picture = std::exchange(m_waiting, std::nullopt);
        if (!picture)
            return kNoUnit;
        BYTE* buffer = nullptr;
        RETURN_IF_FAILED(unit->GetPointer(&buffer));
        std::int32_t size = unit->GetSize();
        if (const auto result = MJPG_encodeFrame(m_codec.get(), &buffer, &size, &picture->frame))
            return result == MJPG_ERR_BUFFER_FULL ? VFW_E_BUFFER_OVERFLOW : E_FAIL;
        RETURN_IF_FAILED(unit->SetActualDataLength(size));
        RETURN_IF_FAILED(m_stamper.Stamp(unit, picture->start, picture->stop, true));
        return kLastUnit;
    }

    // Nothing is held back. A picture that got no buffer is gone with its sample.
    HRESULT Flush() override { return kNoOutputYet; }

    HRESULT OnStop() override { return Exit(); }

    HRESULT Exit() override
    {
        m_waiting.reset();
        m_codec.reset();
        return S_OK;
    }

    Codec m_codec;
    InputGeometry m_geometry{};
    SampleStamper m_stamper;
    std::optional<WaitingPicture> m_waiting;
};

} // namespace

HRESULT CreateMjpegEncoder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CMjpgEncFilter>(outer, object);
}

} // namespace zelto
