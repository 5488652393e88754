// IVersion for the list of ComObject or Implements: `CVersionImpl<1, 0, 0, 1>`.
#pragma once

#include "baseclasses/unknown.h"

#include <zelto/factory.h>

namespace zelto {

template <DWORD kMajor, DWORD kMinor, DWORD kRelease, DWORD kBuild>
class CVersionImpl : public Chain<IVersion> {
public:
    STDMETHODIMP GetVersion(ZDVersion* version) override
    {
        return SetOut(version, ZDVersion{kMajor, kMinor, kRelease, kBuild});
    }
};

/// The version of the product as a whole.
using CProductVersion = CVersionImpl<1, 0, 1, 9>;

} // namespace zelto
