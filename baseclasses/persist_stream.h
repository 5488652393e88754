// CPersistStream saves an object's settings behind a version number; it stands in the list of
// Implements. The host's thread calls it. The class that uses it supplies GetClassID.
#pragma once

#include "baseclasses/unknown.h"

#include <span>

namespace zelto {

// Reads all of the bytes; E_FAIL if the stream ends before.
HRESULT ReadExactly(ISequentialStream* stream, std::span<std::byte> bytes);
// Writes all of the bytes; STG_E_MEDIUMFULL if the stream takes fewer.
HRESULT WriteExactly(ISequentialStream* stream, std::span<const std::byte> bytes);

class CPersistStream : public Chain<IPersistStream> {
public:
    // Changes to the settings are not tracked: a host saves whenever it wants to.
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

protected:
    virtual DWORD GetSoftwareVersion() { return 0; }
    // The most that WriteToStream writes.
    virtual ULONG SizeMax() = 0;
    virtual HRESULT WriteToStream(IStream* stream) = 0;
    virtual HRESULT ReadFromStream(IStream* stream) = 0;
};

} // namespace zelto
