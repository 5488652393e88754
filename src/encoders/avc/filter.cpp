// The software H.264 encoder filter. It starts a key frame at each chapter of its profile.

#include "baseclasses/bstr.h"
#include "baseclasses/class_factory.h"
#include "core/two_pass_file.h"
#include "encoders/avc/adapter.h"
#include "encoders/avc/configuration.h"
#include "encoders/configured_encoder.h"
#include "encoders/encoders.h"
#include "encoders/profile_keys.h"

#include <zelto/classes.h>

namespace zelto {
namespace {

// The filter keeps a reference to this object, not a copy, so it has to have static lifetime.
// Misfit and notStopped keep their defaults: E_INVALIDARG for a record that does not fit the
// input, VFW_E_WRONG_STATE for a profile set while paused or running.
constexpr EncoderTraits kTraits{.clsid = CLSID_ZDAVCEncoder,
                                .defaultGroup = "avcenc",
                                .logName = "CAVCEncoder2",
                                .log = kAvcEncoderLog};

class CAVCEncoder2 final : public ConfiguredEncoder<EAVC_Configuration> {
public:
    explicit CAVCEncoder2(IUnknown* outer)
        : ConfiguredEncoder(outer, kTraits, kit_avc_1_4::DefaultConfiguration())
    {
        kAvcEncoderLog.Progress("CAVCEncoder2 Constructor (this=%p thread=%p)", this,
                                GetCurrentThread());
    }

    ~CAVCEncoder2() override
    {
        kAvcEncoderLog.Progress("CAVCEncoder2 Destructor (this=%p thread=%p)", this,
                                GetCurrentThread());
    }

    STDMETHODIMP SetTemporaryTwoPassFile(BSTR* file) override
    {
        kAvcEncoderLog.Progress("CAVCEncoder2::SetTemporaryTwoPassFile (this=%p file=%s)", this,
                                file ? *file : nullptr);
        RETURN_IF_FAILED(EnsureTwoPassTempFile(file));
        return Guarded([&] {
            m_encoder.SetTwoPassTempFilePath(BstrView(*file));
            return S_OK;
        });
    }

private:
    // The order matters: SetConfiguration comes last, so chapters and the two-pass file name are
    // already settled when the record is judged. If it then refuses the record, what was written
    // into the profile stays there.
    HRESULT ConfigureFrom(SettingsGroup group) override
    {
        LoadChapters(group.set);
        kAvcEncoderLog.Progress("CAvcEncParamSet::SetParamSet (param set=%p)", group.set);
        const EAVC_Configuration record = kit_avc_1_4::ParamSetToConfiguration(group);
        // Only two passes need a file: one made for every encode would be left for the host.
        if (IsTwoPass(RateControlOf(group.set, RateControl::Average))) {
            RETURN_IF_FAILED(SettleTwoPassFile(*this, group));
        } else {
            // Reads the name and writes it back under the same key, so the profile holds a value
            // for a single pass too.
            const std::wstring name =
                GetParamString(group.set, kTwoPassFileKey, group.name, L"tmp");
            RETURN_IF_FAILED(SetParamString(group.set, name, kTwoPassFileKey, group.name));
        }
        // Goes through the public method, so a record from a profile meets the same checks as one
        // from the host, and a connected output is reconnected.
        return SetConfiguration(&record);
    }

    // The record is a copy that the base made, so what is filled in here never reaches m_record
    // and each attempt to connect starts from the settings as given.
    bool UpdateConfig(const EncoderInput& input, EAVC_Configuration& record) override
    {
        return m_encoder.UpdateConfig(input, record);
    }

    HRESULT OutputType(int position, const EAVC_Configuration& fitted, CMediaType& type) override
    {
        // There is one output type: position 0 gives it and position 1 ends the list. The base has
        // already refused negative positions.
        return position == 0 ? m_encoder.GetMediaType(fitted, type) : VFW_S_NO_MORE_ITEMS;
    }

    HRESULT ConfigureCodec(const EAVC_Configuration& fitted, const InputGeometry& geometry) override
    {
        return m_encoder.SetConfiguration(fitted, geometry);
    }

    HRESULT OnStart() override
    {
        TraceCall("OnStart");
        return m_encoder.Init();
    }

    // The interlacing is read anew for each picture from the sample being received, so this may
    // run only during a receive.
    HRESULT Add(IMediaSample* picture, bool forceKeyFrame) override
    {
        return m_encoder.Add(picture, forceKeyFrame, SampleInterlacing());
    }

    HRESULT Get(IMediaSample* unit) override { return m_encoder.Get(unit); }

    HRESULT Flush() override
    {
        TraceCall("Flush");
        return m_encoder.Flush();
    }

    // EndFlush calls this under the receive lock. The base's default would leave the held pictures
    // in the encoder.
    HRESULT DropHeldPictures() override { return m_encoder.Discard(); }

    HRESULT OnStop() override
    {
        TraceCall("OnStop");
        return m_encoder.Close();
    }

    HRESULT Exit() override
    {
        TraceCall("Exit");
        return m_encoder.Close();
    }

    kit_avc_1_4::CEncoder1_4 m_encoder;
};

} // namespace

HRESULT CreateAvcEncoder(IUnknown* outer, ComPtr<IUnknown>& object)
{
    return Create<CAVCEncoder2>(outer, object);
}

} // namespace zelto
