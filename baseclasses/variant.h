// Variant is a VARIANT that owns its value. Constructors throw when a copy fails.
#pragma once

#include "baseclasses/bstr.h"
#include "baseclasses/result.h"

namespace zelto {

class Variant : public VARIANT {
public:
    Variant() : VARIANT{} {}
    explicit Variant(int value) : Variant()
    {
        intVal = value;
        vt = VT_INT;
    }
    explicit Variant(unsigned value) : Variant()
    {
        ulVal = value;
        vt = VT_UI4;
    }
    explicit Variant(LONGLONG value) : Variant()
    {
        llVal = value;
        vt = VT_I8;
    }
    explicit Variant(double value) : Variant()
    {
        dblVal = value;
        vt = VT_R8;
    }
    explicit Variant(std::wstring_view text) : Variant()
    {
        bstrVal = Bstr(text).Detach();
        vt = VT_BSTR;
    }
    Variant(const VARIANT& other) : Variant() { ThrowHError(Copy(other, this)); }
    Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}
    Variant(Variant&& other) noexcept : VARIANT(other.Detach()) {}
    Variant& operator=(Variant other) noexcept
    {
        std::swap<VARIANT>(*this, other);
        return *this;
    }
    ~Variant() { VariantClear(this); }

    // Converts in place; the value stays as it was on a failure.
    HRESULT ChangeType(VARTYPE type) { return VariantChangeType(this, this, 0, type); }

    // Replaces the value of a caller's initialised VARIANT.
    HRESULT CopyTo(VARIANT* out) const { return out ? Copy(*this, out) : E_POINTER; }

    [[nodiscard]] VARIANT Detach() { return std::exchange<VARIANT>(*this, VARIANT{}); }

    // Clears the value and gives the place for a call's out-parameter.
    VARIANT* Put()
    {
        VariantClear(this);
        return this;
    }

private:
    static HRESULT Copy(const VARIANT& from, VARIANT* to)
    {
        return VariantCopy(to, const_cast<VARIANT*>(&from));
    }
};

} // namespace zelto
