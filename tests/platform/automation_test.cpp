// These tables run against Wine's automation library too, which keeps ours honest.

#include "baseclasses/variant.h"
#include "platform/text.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// Gives a row a starting type that its constructor argument doesn't select. The check is an EXPECT
// because gtest's ASSERT macros can't return a value, so a failed change is reported and the value
// still comes back.
Variant Typed(Variant value, VARTYPE type)
{
    EXPECT_EQ(value.ChangeType(type), S_OK);
    return value;
}

TEST(Variant, ChangesTypeAsAutomationDoes)
{
    const struct {
        Variant from;
        VARTYPE to;
        const wchar_t* text; // Of the result.
        // A row that expects an error names it here and leaves the text null; a row that ends
        // after its text expects S_OK.
        HRESULT result = S_OK;
    } cases[] = {
        {Variant{}, VT_I4, L"0"},
        {Variant{}, VT_BSTR, L""},
        {Variant{-7}, VT_I8, L"-7"},
        {Variant{-1}, VT_UI4, L"4294967295"},
        {Typed(Variant{-1}, VT_I4), VT_UI4, L"4294967295"},
        {Variant{0xFFFFFFFFu}, VT_I4, L"-1"},
        {Variant{0xFFFFFFFFu}, VT_INT, L"-1"},
        {Variant{70'000}, VT_I2, nullptr, DISP_E_OVERFLOW},
        {Variant{-1}, VT_UI1, nullptr, DISP_E_OVERFLOW},
        {Variant{1LL << 40}, VT_I4, nullptr, DISP_E_OVERFLOW},
        {Variant{2.5}, VT_I4, L"2"},
        {Variant{3.5}, VT_I4, L"4"},
        {Variant{-2.6}, VT_INT, L"-3"},
        {Variant{-2.0}, VT_UI4, nullptr, DISP_E_OVERFLOW},
        {Variant{1e300}, VT_R4, nullptr, DISP_E_OVERFLOW},
        {Variant{1.0 / 3}, VT_R8, L"0.333333333333333"},
        {Variant{1.0 / 3}, VT_R4, L"0.3333333"},
        {Variant{1e20}, VT_BSTR, L"1E+20"},
        {Variant{5}, VT_BOOL, L"-1"},
        {Typed(Variant{1}, VT_BOOL), VT_UI4, L"4294967295"},
        {Variant{L" 42 "}, VT_I4, L"42"},
        {Variant{L"+1.5e2"}, VT_UI4, L"150"},
        {Variant{L"2.5"}, VT_I2, L"2"},
        {Variant{L"-0.25"}, VT_R8, L"-0.25"},
        {Variant{L"9223372036854775807"}, VT_I8, L"9223372036854775807"},
        {Variant{L"4294967296"}, VT_UI4, nullptr, DISP_E_OVERFLOW},
        {Variant{L"-1"}, VT_UI4, nullptr, DISP_E_OVERFLOW},
        {Variant{L""}, VT_I4, nullptr, DISP_E_TYPEMISMATCH},
        {Variant{L"12x"}, VT_I4, nullptr, DISP_E_TYPEMISMATCH},
        {Variant{L"nan"}, VT_R8, nullptr, DISP_E_TYPEMISMATCH},
        {Variant{L"True"}, VT_BOOL, L"-1"},
        {Variant{L"false"}, VT_BOOL, L"0"},
        {Variant{45'000.75}, VT_DATE, L"3/15/2023 6:00:00 PM"},
        {Variant{45'000.0}, VT_DATE, L"3/15/2023"},
        {Variant{0.0}, VT_DATE, L"12:00:00 AM"},
        {Typed(Variant{L"3/15/2023 6:00:00 AM"}, VT_DATE), VT_R8, L"45000.25"},
        {Variant{L"soon"}, VT_DATE, nullptr, DISP_E_TYPEMISMATCH},
        {Variant{1}, VT_UNKNOWN, nullptr, DISP_E_TYPEMISMATCH},
    };
    // US English is fixed because text such as 3/15/2023 6:00:00 PM varies with the locale.
    constexpr LCID kEnglish = 0x409;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << &c - cases);
        Variant value = c.from;
        // Source and destination are one object, so a failed change, such as 70'000 to VT_I2, must
        // leave the old type in place for the next check.
        EXPECT_EQ(VariantChangeTypeEx(&value, &value, kEnglish, 0, c.to), c.result);
        EXPECT_EQ(value.vt, c.text ? c.to : c.from.vt);
        if (c.text) {
            // Results of different types are compared through their text: 2.5 as VT_I4 gives "2"
            // and 3.5 gives "4", as halves go to the even number. ASSERT stops before bstrVal is
            // read from something that isn't a string.
            ASSERT_EQ(VariantChangeTypeEx(&value, &value, kEnglish, 0, VT_BSTR), S_OK);
            EXPECT_STREQ(value.bstrVal, c.text);
        }
    }
}

TEST(Bstr, KeepsItsLengthAcrossZerosAndCopies)
{
    // The length is explicit because a view made from the literal alone would end at the inner
    // zero.
    const std::wstring_view text{L"a\0b", 3};
    const Variant first{text};
    const Variant copy = first;
    EXPECT_NE(copy.bstrVal, first.bstrVal);
    EXPECT_EQ(BstrView(copy.bstrVal), text);
    EXPECT_EQ(copy.bstrVal[3], L'\0');
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(Guid, TextIsTheRegistryForm)
{
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromString(L"{0000002c-E965-440d-9C3E-e04704629F99}", &clsid), S_OK);
    EXPECT_EQ(clsid.Data1, 0x2Cu);
    // The text has 32 digits, 4 hyphens and 2 braces, then a closing zero. Room for 38 is thus
    // refused with 0, and the 39 returned counts the zero.
    WCHAR text[39];
    EXPECT_EQ(StringFromGUID2(clsid, text, 38), 0);
    EXPECT_EQ(StringFromGUID2(clsid, text, 39), 39);
    EXPECT_STREQ(text, L"{0000002C-E965-440D-9C3E-E04704629F99}");

    for (const wchar_t* bad : {L"0000002C-E965-440D-9C3E-E04704629F99", L"{0000002C-E965}",
                               L"{0000002G-E965-440D-9C3E-E04704629F99}"})
        EXPECT_EQ(CLSIDFromString(bad, &clsid), CO_E_CLASSSTRING) << bad;
}

TEST(Text, SurvivesEveryEncodingAndReplacesWhatIsMalformed)
{
    // These characters take 1, 2, 3 and 4 bytes in UTF-8, and the last needs a surrogate pair in
    // UTF-16.
    const std::wstring wide = L"a\u00E9\u20AC\U0001F3AC";
    EXPECT_EQ(ToUtf8(wide), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC");
    EXPECT_EQ(FromUtf8(ToUtf8(wide)), wide);
    EXPECT_EQ(ToUtf16(wide), u"a\u00E9\u20AC\U0001F3AC");
    EXPECT_EQ(FromUtf16(ToUtf16(wide)), wide);
    EXPECT_EQ(FromPath(ToPath(wide)), wide);

    // In turn: a lead byte with nothing after it, a lone continuation byte, an overlong form, an
    // encoded surrogate and a value above U+10FFFF.
    for (const char* bad : {"\xE9", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        EXPECT_FALSE(IsUtf8(bad));
        // A whole bad sequence becomes one replacement character, and the z after it must not be
        // swallowed.
        EXPECT_EQ(FromUtf8(bad + std::string{"z"}), L"\uFFFDz");
    }
}

} // namespace
} // namespace zelto
