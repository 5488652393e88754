// What all video encoder filters do alike: they keep one record of settings, from the host or from
// a profile, and connect only where a copy of it can be fitted to the input. The record has no
// lock: it changes only while the filter is stopped.
#pragma once

#include "core/encoder_filter.h"
#include "core/object_param_set.h"
#include "core/params.h"
#include "core/trace.h"
#include "encoders/input_geometry.h"

#include <zelto/configure_encoder.h>

#include <cstring>

namespace zelto {

struct EncoderTraits {
    const CLSID& clsid;
    /// The object of a parameter set that is read when the caller names none.
    const char* defaultGroup;
    /// The result for a record that does not fit the connected input.
    HRESULT misfit = E_INVALIDARG;
    /// The result of SetParamSet while the filter is paused or running.
    HRESULT notStopped = VFW_E_WRONG_STATE;
    /// The class name that starts each line in `log`. Without one, calls are not logged.
    const char* logName = nullptr;
    ComponentLog log{};
};

/// A Record with a member `size` is taken only with that filled in.
template <class Record>
class ConfiguredEncoder
    : public Implements<CZeltoEncoderFilter, IZDConfigureEncoder, CObjectParamSetImpl> {
public:
    STDMETHODIMP GetConfiguration(void* record) override
    {
        RETURN_IF_FAILED(CheckRecord(record));
        std::memcpy(record, &m_record, sizeof m_record);
        return S_OK;
    }

    STDMETHODIMP SetConfiguration(const void* record) override
    {
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        RETURN_IF_FAILED(CheckRecord(record));
        return Guarded([&] {
            Record wanted;
            std::memcpy(&wanted, record, sizeof wanted);
            if (InputPin().IsConnected() && !Fitted(wanted, InputType()))
                return m_traits.misfit;
            m_record = wanted;
            return InputPin().IsConnected() ? ReconnectOutput() : S_OK;
        });
    }

    STDMETHODIMP SetTemporaryTwoPassFile(BSTR*) override { return E_NOTIMPL; }

    STDMETHODIMP GetParamSet(IZDParamSet** set, const char*) override
    {
        TraceParamSetCall("GetParamSet", set);
        return E_NOTIMPL;
    }

    HRESULT CheckInputType(const CMediaType& type) override
    {
        RETURN_IF_FAILED(CZeltoEncoderFilter::CheckInputType(type));
        return Fitted(m_record, type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin*) override
    {
        TraceCall("CompleteConnect");
        if (direction == PINDIR_OUTPUT)
            return Init(&InputType(), 0, 0, 0);
        return Fitted(m_record, InputType()) ? ReconnectOutput() : Misfit("PINDIR_INPUT");
    }

    HRESULT Init(const CMediaType* input, DWORD, DWORD, DWORD) override
    {
        const auto fitted = Fitted(m_record, *input);
        return fitted ? ConfigureCodec(*fitted, *InputGeometry::Of(*input))
                      : Misfit("PINDIR_OUTPUT");
    }

    HRESULT Types(int position, CMediaType& type) override
    {
        if (position < 0)
            return E_INVALIDARG;
        const auto fitted = Fitted(m_record, InputType());
        return fitted ? OutputType(position, *fitted, type) : VFW_S_NO_MORE_ITEMS;
    }

    HRESULT OnSeek(REFERENCE_TIME, REFERENCE_TIME) override
    {
        TraceCall("OnSeek");
        return S_OK;
    }

    // A flush has thrown away the units downstream, which later pictures could refer to. So the
    // codec drops what it holds, and the next picture starts afresh with a key picture. No picture
    // is being received now, but one that came before the flush may not have left yet.
    HRESULT EndFlush() override
    {
        TraceCall("EndFlush");
        const HRESULT dropped = [&] {
            CAutoLock lock(ReceiveLock());
            return AbortIfFailed(Guarded([&] { return DropHeldPictures(); }));
        }();
        // Downstream ends its flush whatever became of the codec.
        const HRESULT ended = CZeltoEncoderFilter::EndFlush();
        return FAILED(dropped) ? dropped : ended;
    }

protected:
    /// `traits` must outlive the filter.
    ConfiguredEncoder(IUnknown* outer, const EncoderTraits& traits, const Record& defaults)
        : Implements(outer, traits.clsid), m_record(defaults), m_traits(traits)
    {
    }

    /// Fills in what depends on the input; false if the codec cannot code it with this record.
    virtual bool UpdateConfig(const EncoderInput& input, Record& record) = 0;
    /// The output types from position 0 on, then VFW_S_NO_MORE_ITEMS.
    virtual HRESULT OutputType(int position, const Record& fitted, CMediaType& type) = 0;
    /// The output connects: these are the settings and the pictures of the next OnStart.
    virtual HRESULT ConfigureCodec(const Record& fitted, const InputGeometry& geometry) = 0;
    /// Makes a record of the group's keys and passes it to SetConfiguration. The filter is stopped.
    virtual HRESULT ConfigureFrom(SettingsGroup group) = 0;
    /// For a codec that holds pictures back or codes them against earlier ones.
    virtual HRESULT DropHeldPictures() { return S_OK; }

    HRESULT ApplyParamSet(IZDParamSet* set, const char* object) override
    {
        TraceParamSetCall("SetParamSet", set);
        if (!IsStopped())
            return m_traits.notStopped;
        return set ? ConfigureFrom(SettingsGroup{set, object}.Or(m_traits.defaultGroup))
                   : E_POINTER;
    }

    const CMediaType& InputType() const { return InputPin().CurrentMediaType(); }

    /// Of the sample that is being received.
    Interlacing SampleInterlacing() const
    {
        return InterlaceFlagsFromMediaType(&InputType(), &InputPin().SampleProps());
    }

    void TraceCall(const char* method) const
    {
        if (m_traits.logName)
            m_traits.log.Progress("%s::%s (this=%p)", m_traits.logName, method, this);
    }

    /// As it was given, not as fitted.
    Record m_record;

private:
    static HRESULT CheckRecord(const void* record)
    {
        if (!record)
            return E_POINTER;
        if constexpr (requires { m_record.size; }) {
            // The caller's record may be shorter than ours, so only its first word is touched.
            DWORD size;
            std::memcpy(&size, record, sizeof size);
            if (size != sizeof(Record))
                return E_INVALIDARG;
        }
        return S_OK;
    }

    std::optional<Record> Fitted(Record record, const CMediaType& type)
    {
        const auto geometry = InputGeometry::Of(type);
        const CVideoInfoHeader2 format(&type);
        if (!geometry || !format.IsUsable() ||
            !UpdateConfig({type, format, *geometry, InputPin().GetConnected()}, record))
            return std::nullopt;
        return record;
    }

    HRESULT ReconnectOutput()
    {
        return OutputPin().IsConnected() ? ReconnectPin(&OutputPin(), nullptr) : S_OK;
    }

    HRESULT Misfit(const char* direction) const
    {
        if (m_traits.logName)
            m_traits.log.Error("%s::CompleteConnect: %s m_encoder.UpdateConfig failed",
                               m_traits.logName, direction);
        return m_traits.misfit;
    }

    void TraceParamSetCall(const char* method, const void* set) const
    {
        if (m_traits.logName)
            m_traits.log.Progress("%s::%s (this=%p param set=%p)", m_traits.logName, method, this,
                                  set);
    }

    const EncoderTraits& m_traits;
};

} // namespace zelto
