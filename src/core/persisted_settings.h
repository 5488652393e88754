// IPersistStream, for the list of Implements, of a filter whose settings are one plain record. The
// stream holds a 32-bit size that counts itself, then the record. The filter supplies GetClassID.
#pragma once

#include "baseclasses/persist_stream.h"

#include <type_traits>

namespace zelto {

template <class Settings, DWORD kVersion>
class CZeltoPersistStream : public CPersistStream {
protected:
    virtual Settings SettingsToSave() = 0;
    /// The record comes from outside and may hold anything.
    virtual HRESULT LoadSettings(const Settings& settings) = 0;

private:
    static_assert(std::is_trivially_copyable_v<Settings>);
    static constexpr DWORD kBlockSize = sizeof(DWORD) + sizeof(Settings);

    DWORD GetSoftwareVersion() override { return kVersion; }
    // Hosts have always been told four bytes more than are written.
    ULONG SizeMax() override { return kBlockSize + sizeof(DWORD); }

    HRESULT WriteToStream(IStream* stream) override
    {
        const Settings settings = SettingsToSave();
        RETURN_IF_FAILED(WriteExactly(stream, std::as_bytes(std::span(&kBlockSize, 1))));
        return WriteExactly(stream, std::as_bytes(std::span(&settings, 1)));
    }

    HRESULT ReadFromStream(IStream* stream) override
    {
        DWORD size = 0;
        RETURN_IF_FAILED(ReadExactly(stream, std::as_writable_bytes(std::span(&size, 1))));
        if (size != kBlockSize)
            return E_FAIL;
        Settings settings{};
        RETURN_IF_FAILED(ReadExactly(stream, std::as_writable_bytes(std::span(&settings, 1))));
        return LoadSettings(settings);
    }
};

} // namespace zelto
