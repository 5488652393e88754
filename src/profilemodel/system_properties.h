// ZDSystemProperty as a value, and the enumerator that hands such records to callers.
#pragma once

#include "baseclasses/enumerator.h"

#include <zelto/system.h>

#include <string>

namespace zelto {

/// The value of an encoder family that can run here.
inline constexpr const wchar_t* kUsable = L"1";

struct SystemProperty {
    std::wstring key;
    std::wstring value;

    /// Copies a record that stays the caller's.
    static SystemProperty From(const ZDSystemProperty& record);
    /// What a handler reports.
    static HRESULT Ask(IZDSystemHandler& handler, SystemProperty& property);
    /// Fills a record with new strings, or fails and leaves it alone.
    HRESULT CopyTo(ZDSystemProperty* record) const;

    /// Exact, and case-sensitive.
    bool operator==(const SystemProperty&) const = default;
};

/// `SystemPropertyEnumerator::Create(properties, out)`.
using SystemPropertyEnumerator =
    Enumerator<IZDEnumSystemProperties, ZDSystemProperty, SystemProperty, E_POINTER>;

} // namespace zelto
