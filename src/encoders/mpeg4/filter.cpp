// The encoder filter for MPEG-4 Visual, H.263 and Sorenson H.263. It knows no chapters.

#include "baseclasses/bstr.h"
#include "baseclasses/class_factory.h"
#include "core/two_pass_file.h"
#include "encoders/coded_type.h"
#include "encoders/configured_encoder.h"
#include "encoders/encoders.h"
#include "encoders/mpeg4/adapter.h"
#include "encoders/mpeg4/configuration.h"
#include "encoders/profile_keys.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

constexpr EncoderTraits kTraits{.clsid = CLSID_ZDMPEG4Encoder,
                                .defaultGroup = "mpeg4enc",
                                .misfit = E_FAIL,
                                .notStopped = VFW_E_NOT_STOPPED};

class CMpeg4Encoder2 final : public ConfiguredEncoder<EMXV_Params> {
public:
    explicit CMpeg4Encoder2(IUnknown* outer)
        : ConfiguredEncoder(outer, kTraits, {.size = sizeof(EMXV_Params)})
    {
        // Without the kit there are no defaults; the filter then refuses every connection.
        m_encoder.GetDefaults(m_record);
    }

    STDMETHODIMP SetTemporaryTwoPassFile(BSTR* file) override
    {
        RETURN_IF_FAILED(EnsureTwoPassTempFile(file));
        return Guarded([&] {
            m_encoder.SetTwoPassTempFilePath(BstrView(*file));
            return S_OK;
        });
    }

private:
    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override
    {
        kMpeg4EncoderLog.Progress("CMpeg4ParamSet::SetParamSet (param set=%p)", set);
        return set ? ConfiguredEncoder::ApplyParamSet(set, object) : E_POINTER;
    }

    HRESULT ConfigureFrom(SettingsGroup group) override
    {
        EMXV_Params params{};
        RETURN_IF_FAILED(m_encoder.GetDefaults(params));
        MPEG4::ReadParams(group, params);
        const RateControl mode = RateControlOf(group.set, RateControl::Constant);
        if (mode == RateControl::SecondPass)
            m_encoder.SetTwoPassTempFilePath(SecondPassFile(group, kMpeg4EncoderLog));
        else
            RETURN_IF_FAILED(IsTwoPass(mode) ? SettleTwoPassFile(*this, group)
                                             : LetGoOfTwoPassFile(group));
        const HRESULT hr = SetConfiguration(&params);
        // It holds from the next connection on, not for the one that was just renewed.
        m_customFourcc = group.Unsigned("mpeg4.customfourcc");
        return hr;
    }

    std::uint64_t LargestUnit(const BITMAPINFOHEADER& input) const override
    {
        return LargestMpeg4Unit(input);
    }

    bool UpdateConfig(const EncoderInput& input, EMXV_Params& params) override
    {
        return m_encoder.UpdateConfig(input, params);
    }

    HRESULT OutputType(int position, const EMXV_Params& fitted, CMediaType& type) override
    {
        const HRESULT hr = m_encoder.GetMediaType(position, fitted, type);
        if (hr == S_OK && m_customFourcc != 0)
            Relabel(type, m_customFourcc);
        return hr;
    }

    HRESULT ConfigureCodec(const EMXV_Params& fitted, const InputGeometry& geometry) override
    {
        using enum MPEG4::Headers;
        const bool typeHasNoRoom = OutputPin().CurrentMediaType().formattype == FORMAT_VideoInfo;
        return m_encoder.SetConfiguration(
            fitted, geometry, typeHasNoRoom && !fitted.shortHeader ? InSamples : InType);
    }

    HRESULT OnStart() override { return m_encoder.Open(); }

    HRESULT Add(IMediaSample* picture, bool forceKeyFrame) override
    {
        return m_encoder._put_sample(picture, forceKeyFrame, SampleInterlacing());
    }

    HRESULT Get(IMediaSample* unit) override { return m_encoder._get_sample(unit); }

    HRESULT Flush() override
    {
        m_encoder.Flush();
        return kOutputReady;
    }

    HRESULT DropHeldPictures() override { return m_encoder.Discard(); }
    HRESULT OnStop() override { return m_encoder.Close(); }
    HRESULT Exit() override { return m_encoder.Close(); }

    MPEG4::CEncoder m_encoder;
    DWORD m_customFourcc = 0;
};

} // namespace

HRESULT CreateMpeg4Encoder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CMpeg4Encoder2>(outer, object);
}

} // namespace zelto
