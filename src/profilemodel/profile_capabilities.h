// The audio formats that a profile can produce and the subtypes that its encoders take;
// <zelto/profile_capabilities.h> has the contract. It has no state.
#pragma once

#include "profilemodel/profile_extension.h"

#include <zelto/profile_capabilities.h>

namespace zelto {

class CProfileCapabilities final
    : public Implements<CProfileExtensionBase, IZDEnumAudioCapabilities, IZDEnumMediaSubtypes> {
public:
    using Implements::Implements;

    STDMETHODIMP GetAudioCapabilities(ULONG* count, ZDAudioCapability** records) override;

    STDMETHODIMP GetMediaSubtypeCount(int kind, ULONG stream, ULONG* count) override;
    STDMETHODIMP GetMediaSubtype(int kind, ULONG stream, ULONG index, GUID* subtype) override;
};

} // namespace zelto
