/*
 * Checks how sets of typed parameters are written as XML and read back, through a file and through
 * a stream. The fixture keeps one set to save and one list that was opened, both tied to a single
 * file in a temporary folder. Tests compare either the exact bytes or a text dump with one line
 * per parameter, in the form group/name, type, value. Malformed, oversized and deeply nested input
 * goes through the same Open() call as good input.
 */
#include "core/param_set.h"
#include "core/param_set_list.h"
#include "core/xml_parser.h"
#include "tests/core/param_dump.h"
#include "tests/support/files.h"
#include "tests/support/tool.h"

#include <gmock/gmock.h>

#include <cstring>

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// Copies the raw bytes into the variant's union and then sets the tag, for types that the C++ type
// alone does not determine, such as VT_DATE against VT_R8. The value must not exceed the eight
// bytes of llVal.
template <class Value>
Variant Typed(VARTYPE type, Value value)
{
    Variant variant;
    std::memcpy(&variant.llVal, &value, sizeof value);
    variant.vt = type;
    return variant;
}

class ProfileFile : public testing::Test {
protected:
    HRESULT Save()
    {
        const auto list = MakeObject<CEnumParamSets>();
        list->Insert(0, set);
        return files->Save(FromPath(file).c_str(), list);
    }
    HRESULT Open() { return files->Open(FromPath(file).c_str(), opened.Put()); }
    // The view carries its own length, so text with zero bytes, such as UTF-16, is written whole.
    HRESULT Open(std::string_view text)
    {
        WriteText(file, text);
        return Open();
    }

    TempFolder folder;
    fs::path file = folder / "test.profiles";
    ComPtr<IZDFileParamSets> files = MakeObject<CFileParamSets>();
    ComPtr<IZDParamSet> set = NewParamSet();
    ComPtr<IZDEnumParamSets> opened;
};

// Every target writes these very bytes and reads them back, so each reads the others' files.
TEST_F(ProfileFile, EveryKindOfValueSurvivesInTheSameBytesOnAllTargets)
{
    // The values sit at the edges of their types: 4000000000 does not fit a signed 32-bit integer,
    // and 0.1 + 0.2 needs 17 digits to read back unchanged. Tab, carriage return and line feed
    // must be written as character references, because an XML parser turns the raw characters in
    // an attribute into spaces.
    const std::pair<const char*, Variant> values[] = {
        {"a", Variant(-7)},
        {"b", Variant(4'000'000'000u)},
        {"c", Variant(std::numeric_limits<LONGLONG>::min() + 1)},
        {"d", Variant(0.1 + 0.2)},
        {"e", Typed(VT_R4, 29.97f)},
        {"f", Variant(L" <\"\u00E9\U0001F600\"&\t\r\n ")},
        {"g", Typed(VT_BOOL, VARIANT_TRUE)},
        {"h", Typed(VT_DATE, 45000.123456789)},
        {"i", Variant()}};
    SetParamUI4(set, 1, "rate_control");
    {
        // The constraints are unlocked just for this scope, so the set is locked again when it is
        // saved.
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        for (const auto& [key, value] : values)
            SetParamVariant(set, value, key, "constraints.0");
    }
    ASSERT_EQ(Save(), S_OK);
    EXPECT_EQ(ReadText(file),
              R"(<ZeltoDigital><Profile><rate_control value="1" type="UI4"/><constraints.0>)"
              R"(<a value="-7" type="INT"/><b value="4000000000" type="UI4"/>)"
              R"(<c value="-9223372036854775807" type="I8"/>)"
              R"(<d value="0.30000000000000004" type="R8"/><e value="29.97" type="R4"/>)"
              "<f value=\" &lt;&quot;\u00E9\U0001F600&quot;&amp;&#09;&#13;&#10; \" type=\"BSTR\"/>"
              R"(<g value="-1" type="BOOL"/><h value="45000.123456789" type="DATE"/>)"
              R"(<i value="" type="EMPTY"/></constraints.0></Profile></ZeltoDigital>)");
    // A second, independent parser has to see the same string. The final line feed is added by
    // xmllint.
    EXPECT_EQ(ToolOutput({"xmllint", "--xpath", "string(//f/@value)", file}),
              " <\"\u00E9\U0001F600\"&\t\r\n \n");

    ASSERT_EQ(Open(), S_OK);
    EXPECT_THAT(DumpAll(opened), ElementsAre(Dump(set)));
    ASSERT_EQ(opened->Get(0, set.Put()), S_OK);
    // Reading has to fill the constraints and still hand the set out locked.
    EXPECT_EQ(Query<IZDConstraintsLock>(set)->IsLocked(), S_OK);
}

TEST_F(ProfileFile, AwkwardNamesAndValuesAreNeitherLostNorMoved)
{
    // The same name serves as a parameter, as a group and as a parameter in that group.
    SetParamInt(set, 1, "twin");
    SetParamInt(set, 2, "twin", "twin");
    SetParamInt(set, 3, "key", "x");
    // An interface pointer has no text form, so it comes back as EMPTY.
    SetParamVariant(set, Typed(VT_UNKNOWN, static_cast<IUnknown*>(nullptr)), "unknown");
    GetParamInt(set, "no name/*");
    GetParamInt(set, "key", "0bject");
    ASSERT_EQ(Save(), S_OK);
    EXPECT_EQ(RunTool({"xmllint", "--noout", file}).errors, "");
    ASSERT_EQ(Open(), S_OK);
    EXPECT_THAT(DumpAll(opened), ElementsAre(Lines{"/twin INT 1", "/unknown EMPTY ",
                                                   "twin/twin INT 2", "x/key INT 3"}));
}

TEST_F(ProfileFile, AFailedSaveLeavesTheOldFileAndNothingElse)
{
    WriteText(file, "old");
    // A space cannot stand in an XML name, a colon is reserved for namespaces, and XML 1.0 cannot
    // carry the character 1 even as a reference.
    for (const auto& [key, text] : {std::pair{"a b", L"x"}, {"a:b", L"x"}, {"a", L"\x01"}}) {
        // A fresh set for each case, so that an earlier bad entry cannot cause the failure.
        set = NewParamSet();
        SetParamString(set, text, key);
        EXPECT_EQ(Save(), E_INVALIDARG) << key;
    }
    // This set can be saved, so the refusal below comes from the read-only file alone.
    set = NewParamSet();
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(Save(), E_ACCESSDENIED);
    fs::permissions(file, fs::perms::owner_all);
    EXPECT_EQ(ReadText(file), "old");
    // One entry in the folder means that no temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);

    EXPECT_EQ(Save(), S_OK);
    EXPECT_EQ(ReadText(file), "<ZeltoDigital><Profile/></ZeltoDigital>");
}

TEST_F(ProfileFile, ReadsWhatOtherWritersMayProduce)
{
    // The element b has no type and is left out, while the unknown type of c gives EMPTY. The
    // element inside the parameter d is ignored. Day 0 of a DATE is 30 December 1899, so 1/1/1900
    // reads as 2. The second, empty profile still counts as a set.
    const std::u16string text = u"\uFEFF<?xml version='1.0' encoding='UTF-16'?><Any><!-- -->"
                                u"<Other/><Profile> text <a type='ui4' value='5' more=''/>"
                                u"<b value='5'/><c value='5' type='NEW'/>"
                                u"<o><d value='1.5E+01' type='R8'><deep value='1' type='I4'/></d>"
                                u"<e value='1/1/1900' type='DATE'/></o></Profile><Profile/></Any>";
    ASSERT_EQ(Open({reinterpret_cast<const char*>(text.data()), 2 * text.size()}), S_OK);
    EXPECT_THAT(DumpAll(opened),
                ElementsAre(Lines{"/a UI4 5", "/c EMPTY ", "o/d R8 15", "o/e DATE 2"}, Lines{}));
}

TEST_F(ProfileFile, AMalformedFileGivesAnErrorAndNoList)
{
    // Nothing has been written yet, so the file does not exist.
    EXPECT_EQ(Open(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // In the sixth text a good profile comes before the bad one, and still no partial list may
    // come out.
    for (const char* text : {"", "words", "<a>", "<a/><b/>", "<a/>trailing",
                             "<a><Profile/><Profile><k value='x' type='UI4'/></Profile></a>",
                             "<a><Profile><k value='' type='DISPATCH'/></Profile></a>",
                             "<a><Profile><k value='\xFF' type='BSTR'/></Profile></a>",
                             "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>&e;</a>"}) {
        EXPECT_TRUE(FAILED(Open(text))) << text;
        EXPECT_FALSE(opened) << text;
    }
}

TEST_F(ProfileFile, AFileLargerThanItsLimitIsRefused)
{
    constexpr std::string_view kEmpty = "<r><Profile/></r>";
    // Padded with spaces to exactly kLargestProfileFile bytes, the largest size that is accepted.
    const std::string filled =
        "<r><Profile/>" + std::string(kLargestProfileFile - kEmpty.size(), ' ') + "</r>";
    EXPECT_EQ(Open(filled), S_OK);
    EXPECT_THAT(DumpAll(opened), ElementsAre(Lines{}));
    opened.Reset();
    // White space after the root element is legal XML, so the size alone decides here.
    EXPECT_EQ(Open(filled + " "), HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(opened);
}

// Reading the elements and releasing them must not use a stack frame per level. The text has about
// 3.5 million characters and must stay below kLargestProfileFile, or the size check would refuse
// it first.
TEST_F(ProfileFile, DeepNestingDoesNotExhaustTheStack)
{
    std::string opening, closing;
    for (int i = 0; i < 500'000; ++i) {
        opening += "<a>";
        closing += "</a>";
    }
    EXPECT_EQ(Open("<r><Profile>" + opening + closing + "</Profile></r>"), S_OK);
}

TEST(ProfileStream, CarriesAnEmptyList)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    const auto streams = MakeObject<CStreamParamSets>();
    // A missing list is an error, unlike the empty one below.
    EXPECT_EQ(streams->Save(stream, nullptr), E_POINTER);
    ASSERT_EQ(streams->Save(stream, MakeObject<CEnumParamSets>()), S_OK);
    // Saving leaves the position at the end, and reading starts at the current position.
    stream->Seek({}, STREAM_SEEK_SET, nullptr);
    ComPtr<IZDEnumParamSets> opened;
    ASSERT_EQ(streams->Open(stream, opened.Put()), S_OK);
    EXPECT_THAT(DumpAll(opened), testing::IsEmpty());
}

} // namespace
} // namespace zelto::test
