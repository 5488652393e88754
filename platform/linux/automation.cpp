// BSTR and VARIANT.

#include "platform/text.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <strings.h>

using namespace zelto;
namespace chrono = std::chrono;

namespace {

// Holds every 64-bit integer and every double exactly.
using Number = long double;

constexpr chrono::sys_days kDayZero = chrono::year{1899} / 12 / 30;
constexpr int kSecondsPerDay = 86'400;
constexpr double kFirstDate = -657'434;   // 1 January 100
constexpr double kEndOfDates = 2'958'466; // 1 January 10000

// The length sits in the UINT just before the first character and counts characters, not bytes;
// SysAllocStringLen lays this out.
UINT* LengthOf(BSTR text)
{
    return reinterpret_cast<UINT*>(text) - 1;
}

// VT_UINT (23) is the highest type accepted, so a type with the VT_ARRAY or VT_BYREF flag fails
// the first test. VT_DECIMAL + 1 is a gap in the numbering.
bool IsSupported(VARTYPE type)
{
    return type <= VT_UINT && type != VT_VARIANT && type != VT_DECIMAL + 1;
}

// Calls `use` with the member that holds a number of the variant's type.
template <class Variant, class Use>
HRESULT WithNumber(Variant& value, Use use)
{
    // The callback gets the member with its own C++ type, so one generic lambda serves them all.
    // For text, pointers and empty variants it is not called.
    switch (value.vt) {
    case VT_I1:
        return use(value.cVal);
    case VT_UI1:
        return use(value.bVal);
    case VT_I2:
    case VT_BOOL:
        return use(value.iVal);
    case VT_UI2:
        return use(value.uiVal);
    case VT_I4:
    case VT_INT:
        return use(value.lVal);
    case VT_UI4:
    case VT_UINT:
        return use(value.ulVal);
    case VT_I8:
        return use(value.llVal);
    case VT_UI8:
        return use(value.ullVal);
    case VT_R4:
        return use(value.fltVal);
    case VT_R8:
    case VT_DATE:
        return use(value.dblVal);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Integers of one size differ only in how their bits are read, and change type unchecked.
bool KeepsItsBits(VARTYPE from, VARTYPE to)
{
    constexpr std::pair<VARTYPE, VARTYPE> kTwins[] = {
        {VT_I1, VT_UI1}, {VT_I2, VT_UI2}, {VT_I4, VT_UI4}, {VT_I8, VT_UI8}};
    const auto plain = [](VARTYPE type) -> VARTYPE {
        return type == VT_INT ? VARTYPE{VT_I4} : type == VT_UINT ? VARTYPE{VT_UI4} : type;
    };
    // Each twin has its lower type number first, so minmax makes the direction irrelevant. The
    // pair must hold values: minmax returns references to the two temporaries, which die with this
    // statement.
    const std::pair<VARTYPE, VARTYPE> types = std::minmax(plain(from), plain(to));
    return std::ranges::count(kTwins, types) != 0;
}

std::optional<Number> ParseNumber(std::string text)
{
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    if (text.starts_with('+'))
        text.erase(0, 1);
    std::erase(text, ','); // The thousands separator.
    // from_chars would also read "inf" and "nan"; only the characters of a decimal number may
    // reach it.
    if (text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return {};
    Number number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The end of the data is the string's terminator, so a nonzero character here means that
    // something was left over, as in "1.2.3".
    if (error != std::errc{} || *end)
        return {};
    return number;
}

// "M/D/YYYY", "h:mm:ss" with or without "AM" or "PM", or both.
std::optional<Number> ParseDate(const std::string& text)
{
    // The defaults are day zero at midnight, so a time without a date gives only a fraction:
    // "6:00:00" gives 0.25.
    unsigned month = 12, day = 30, year = 1899, hour = 0, minute = 0, second = 0;
    int used = 0;
    const char* rest = text.c_str();
    // %n stores how far the scan got and is not counted in the result. `rest` moves on only after
    // a full match, so a partly read date or time leaves text behind and is refused below.
    if (text.find('/') != std::string::npos &&
        std::sscanf(rest, "%2u/%2u/%4u %n", &month, &day, &year, &used) == 3)
        rest += used;
    if (std::sscanf(rest, "%2u:%2u:%2u %n", &hour, &minute, &second, &used) == 3)
        rest += used;
    if (const bool afternoon = !strcasecmp(rest, "PM"); afternoon || !strcasecmp(rest, "AM")) {
        hour = hour % 12 + (afternoon ? 12 : 0);
        rest += 2;
    }
    const auto date = chrono::year(year) / month / day;
    if (text.empty() || *rest || !date.ok() || hour > 23 || minute > 59 || second > 59)
        return {};
    const double days = (chrono::sys_days{date} - kDayZero).count();
    // Before day zero the time of day still counts away from it.
    return days + std::copysign((hour * 3600.0 + minute * 60 + second) / kSecondsPerDay, days);
}

std::optional<Number> Parse(const std::string& text, VARTYPE type)
{
    if (type == VT_BOOL && !strcasecmp(text.c_str(), "true"))
        return VARIANT_TRUE;
    if (type == VT_BOOL && !strcasecmp(text.c_str(), "false"))
        return VARIANT_FALSE;
    return type == VT_DATE ? ParseDate(text) : ParseNumber(text);
}

std::string FormatDate(DATE date)
{
    // The cast cuts towards zero, and the size of the fraction is the time of day: -1.25 is day -1
    // plus 21,600 seconds. ChangeToText has checked the range, so the cast cannot overflow.
    const int days = static_cast<int>(date);
    const auto time = kDayZero + chrono::days{days} +
                      chrono::seconds{std::lround(std::abs(date - days) * kSecondsPerDay)};
    // Rounding can reach 86,400 seconds, so the date is taken from the sum: 2.999999 becomes
    // midnight of day 3, not 24:00:00 of day 2.
    const auto midnight = chrono::floor<chrono::days>(time);
    const chrono::year_month_day day{midnight};
    const chrono::hh_mm_ss clock{time - midnight};

    char dayText[32], timeText[32];
    std::snprintf(dayText, sizeof dayText, "%u/%u/%d", unsigned{day.month()}, unsigned{day.day()},
                  int{day.year()});
    std::snprintf(timeText, sizeof timeText, "%d:%02d:%02d %s",
                  int(chrono::make12(clock.hours()).count()), int(clock.minutes().count()),
                  int(clock.seconds().count()), chrono::is_am(clock.hours()) ? "AM" : "PM");
    // A value on day zero prints as a time alone (0.5 gives "12:00:00 PM"), and another midnight
    // as a date alone (2.0 gives "1/1/1900").
    if (midnight == kDayZero)
        return timeText;
    return time == midnight ? dayText : std::string{dayText} + ' ' + timeText;
}

template <class Value>
std::string FormatNumber(Value value)
{
    if constexpr (std::is_integral_v<Value>) {
        return std::to_string(value);
    } else {
        constexpr int kDigits = std::is_same_v<Value, float> ? 7 : 15;
        char text[32];
        char* end = std::to_chars(text, std::end(text), value == 0 ? 0 : value,
                                  std::chars_format::general, kDigits)
                        .ptr;
        std::replace(text, end, 'e', 'E');
        return {text, end};
    }
}

HRESULT ChangeToText(VARIANT& result, const VARIANT& source, USHORT flags)
{
    const auto store = [&](const std::string& text) {
        result.bstrVal = SysAllocString(FromUtf8(text).c_str());
        return result.bstrVal ? S_OK : E_OUTOFMEMORY;
    };
    if (source.vt == VT_EMPTY)
        return store("");
    if (source.vt == VT_BOOL && flags & VARIANT_ALPHABOOL)
        return store(source.boolVal ? "True" : "False");
    // Times count away from zero, so 1 January 100 at 18:00 is -657,434.75, and the lower bound
    // must lie a whole day below kFirstDate. A NaN fails the test.
    if (source.vt == VT_DATE)
        return source.date > kFirstDate - 1 && source.date < kEndOfDates
                   ? store(FormatDate(source.date))
                   : E_INVALIDARG;
    return WithNumber(source, [&](auto value) { return store(FormatNumber(value)); });
}

HRESULT ChangeToNumber(VARIANT& result, const VARIANT& source)
{
    std::optional<Number> number;
    if (source.vt == VT_EMPTY)
        number = 0;
    else if (source.vt == VT_BSTR)
        number = Parse(ToUtf8(source.bstrVal ? source.bstrVal : L""), result.vt);
    else
        WithNumber(source, [&](auto value) { return number = value, S_OK; });
    if (!number)
        return DISP_E_TYPEMISMATCH;
    if (result.vt == VT_BOOL)
        number = *number != 0 ? VARIANT_TRUE : VARIANT_FALSE;

    const bool unchecked = source.vt == VT_BOOL || KeepsItsBits(source.vt, result.vt);
    return WithNumber(result, [&]<class Value>(Value& target) {
        using Limits = std::numeric_limits<Value>;
        // By default halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Rounding
        // comes before the range test: for VT_UI1, 255.4 fits and 255.5 overflows.
        const Number value = Limits::is_integer ? std::nearbyint(*number) : *number;
        // A negative floating value cannot be cast straight to an unsigned type. __int128 holds
        // every 64-bit integer and its cast wraps, so VT_I4 -1 gives VT_UI4 4,294,967,295, and
        // VARIANT_TRUE gives VT_UI1 255.
        if (unchecked)
            target = static_cast<Value>(static_cast<__int128>(value));
        else if (value >= Limits::lowest() && value <= Limits::max())
            target = static_cast<Value>(value);
        else
            return DISP_E_OVERFLOW;
        return S_OK;
    });
}

// `result` is owned, and may have been made from `target`.
HRESULT Replace(VARIANT* target, VARIANT result)
{
    const HRESULT cleared = VariantClear(target);
    if (SUCCEEDED(cleared))
        *target = result;
    else
        VariantClear(&result);
    return cleared;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    return text ? SysAllocStringLen(text, std::wcslen(text)) : nullptr;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // One extra unit holds the length and one the terminator, which calloc has zeroed. Widening to
    // size_t first keeps the sum from wrapping for a length near the UINT limit.
    auto* block = static_cast<UINT*>(std::calloc(std::size_t{length} + 2, sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    *block = length;
    const auto result = reinterpret_cast<BSTR>(block + 1);
    if (text)
        std::wmemcpy(result, text, length);
    return result;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(LengthOf(text));
}

UINT SysStringLen(BSTR text)
{
    return text ? *LengthOf(text) : 0;
}

HRESULT VariantClear(VARIANT* value)
{
    if (!IsSupported(value->vt))
        return DISP_E_BADVARTYPE;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal)
        value->punkVal->Release();
    value->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source)
{
    if (!IsSupported(source->vt))
        return DISP_E_BADVARTYPE;
    VARIANT copy = *source;
    if (copy.vt == VT_BSTR) {
        // A null string is copied as an allocated empty one, so null after this can only mean that
        // memory ran out.
        copy.bstrVal = SysAllocStringLen(copy.bstrVal, SysStringLen(copy.bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) {
        // The new reference comes before Replace releases the old one, so copying a variant onto
        // itself cannot destroy its object.
        copy.punkVal->AddRef();
    }
    return Replace(target, copy);
}

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, USHORT flags, VARTYPE type)
{
    if (!IsSupported(source->vt) || !IsSupported(type))
        return DISP_E_BADVARTYPE;
    if (source->vt == type)
        return VariantCopy(target, source);
    VARIANT result{.vt = type};
    // ChangeToText and ChangeToNumber refuse VT_NULL themselves; this start value decides only the
    // change to VT_EMPTY.
    HRESULT changed = source->vt == VT_NULL ? DISP_E_TYPEMISMATCH : S_OK;
    if (type == VT_BSTR)
        changed = ChangeToText(result, *source, flags);
    else if (type != VT_EMPTY && type != VT_NULL)
        changed = ChangeToNumber(result, *source);
    // Until here *target is untouched, so it keeps its value after a failed conversion, and source
    // may be the same variant.
    return FAILED(changed) ? changed : Replace(target, result);
}

HRESULT VariantChangeTypeEx(VARIANT* target, const VARIANT* source, LCID, USHORT flags,
                            VARTYPE type)
{
    return VariantChangeType(target, source, flags, type);
}
