/*
 * Turns XML text into parameter sets and back, with pugixml trees in between. Reading pulls a
 * whole stream into one string, parses it in place and walks down from root to profile, object and
 * key, each level handing the next a node and the set to fill. Writing checks the values of each
 * set, builds a tree per profile and prints it to a string, which goes to the stream once it is
 * complete. The overloads for file names open or create a stream and pass it to the stream
 * overloads. Errors travel up as HRESULTs, and Step logs them at each level.
 */
#include "core/xml_parser.h"

#include "baseclasses/persist_stream.h"
#include "baseclasses/scope_guard.h"
#include "core/param_set.h"
#include "core/params.h"
#include "core/trace.h"
#include "core/value_text.h"
#include "platform/text.h"

#include <shlwapi.h>

#include <pugixml.hpp>

#include <algorithm>

namespace zelto {
namespace {

namespace fs = std::filesystem;

constexpr char kRoot[] = "ZeltoDigital";
constexpr char kProfile[] = "Profile";
constexpr char kValue[] = "value";
constexpr char kType[] = "type";

// Each level of the work logs its own failure, so that the log shows the way down.
template <class Body>
HRESULT Step(FormatString<std::string> failure, Body body)
{
    // A body may throw, as AppendElement does with std::bad_alloc, so it runs inside Guarded
    // rather than bare. Check then gets the HRESULT together with this level's own message.
    return kParamSetLog.Check(Guarded(body), failure);
}

// Reading

bool IsElement(pugi::xml_node node)
{
    // Text and CDATA are nodes too in pugixml, so a key that merely has text inside must not pass
    // for an object.
    return node.type() == pugi::node_element;
}

HRESULT ParseKey(pugi::xml_node key, IZDParamSet* set, ParamName object)
{
    return Step("CXMLParser::_parse_attrib: FAILED - %s", [&] {
        const pugi::xml_attribute text = key.attribute(kValue);
        const pugi::xml_attribute type = key.attribute(kType);
        // pugixml hands out an empty attribute, which tests false, when the name is not there. A
        // node that lacks either attribute, such as stray text or an object without children, is
        // passed over and does not fail the file.
        if (!text || !type)
            return S_OK;
        // pugixml does not validate UTF-8, so bad bytes are refused here before the name and the
        // value are converted.
        if (!IsUtf8(key.name()) || !IsUtf8(text.value()))
            return E_FAIL;
        Variant value;
        RETURN_IF_FAILED(ValueFromText(type.value(), text.value(), value));
        return SetParamVariant(set, value, ToAnsi(FromUtf8(key.name())), object);
    });
}

HRESULT ParseObject(pugi::xml_node object, IZDParamSet* set)
{
    return Step("CXMLParser::_parse_object: FAILED - %s", [&] {
        if (!IsUtf8(object.name()))
            return E_FAIL;
        const std::string name = ToAnsi(FromUtf8(object.name()));
        // Nesting ends here: ParseKey looks at a node's attributes and not at its children, so
        // elements inside a key are ignored.
        for (const pugi::xml_node key : object)
            RETURN_IF_FAILED(ParseKey(key, set, name));
        return S_OK;
    });
}

HRESULT ParseObjects(pugi::xml_node profile, IZDParamSet* set)
{
    return Step("CXMLParser::_parse_objects: FAILED - %s", [&] {
        // The guard lives until the body returns, so it spans all keys of the profile and ends on
        // the early returns as well.
        const ScopedUnlock unlock(Query<IZDConstraintsLock>(set));
        // One child element is enough to make a node an object, and its own value and type
        // attributes are then not read. Otherwise it is a key, and the null object name stands for
        // the default object.
        for (const pugi::xml_node child : profile)
            RETURN_IF_FAILED(child.find_child(IsElement) ? ParseObject(child, set)
                                                         : ParseKey(child, set, nullptr));
        return S_OK;
    });
}

HRESULT ParseProfiles(pugi::xml_node root, IZDEnumParamSets* sets)
{
    return Step("CXMLParser::_parse_profiles: FAILED - %s", [&] {
        LONG position = 0;
        // Starting at the present count makes the inserts append: with two sets in the list, three
        // profiles go to positions 2, 3 and 4.
        RETURN_IF_FAILED(sets->Count(&position));
        for (const pugi::xml_node profile : root.children(kProfile)) {
            const ComPtr<IZDParamSet> set = NewParamSet();
            RETURN_IF_FAILED(ParseObjects(profile, set));
            // A set joins the list only after all its keys were parsed, so a profile that fails
            // halfway leaves no partial set behind.
            RETURN_IF_FAILED(sets->Insert(position++, set));
        }
        return S_OK;
    });
}

/// The tree keeps pointers into the text, which it changes.
HRESULT ParseDocument(std::string& text, IZDEnumParamSets* sets)
{
    // As a fragment, whatever stands beside the document element is kept, and so can be refused.
    constexpr unsigned kOptions = pugi::parse_default | pugi::parse_doctype | pugi::parse_fragment;
    pugi::xml_document document;
    if (!document.load_buffer_inplace(text.data(), text.size(), kOptions))
        return E_FAIL;
    // A fragment need not hold any element, and even empty text loads without an error, so an
    // empty file is caught by this test and not by the load.
    const pugi::xml_node root = document.document_element();
    if (!root)
        return kParamSetLog.Fail(E_FAIL, "CXMLParser::Open: FAILED - document element is NULL");
    // The options keep a document type as a node, so it shows up as a sibling, as does text beside
    // the root. Comments, an XML declaration and white space are dropped in parsing and do no harm
    // here.
    if (root.previous_sibling() || root.next_sibling())
        return E_FAIL;
    return ParseProfiles(root, sets);
}

HRESULT TooLarge()
{
    return kParamSetLog.Fail(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE),
                             "CXMLParser::Open: FAILED - more than %u bytes", kLargestProfileFile);
}

HRESULT ReadToEnd(IStream* stream, std::string& text)
{
    // A stream that knows its size is refused or read into one allocation at once.
    STATSTG status{};
    ULARGE_INTEGER position{};
    // Seeking by zero from the current position just asks where the stream stands, since the
    // caller may have read part of it. If either call fails, the limit is still kept by the loop
    // below.
    if (SUCCEEDED(stream->Stat(&status, STATFLAG_NONAME)) &&
        SUCCEEDED(stream->Seek({}, STREAM_SEEK_CUR, &position))) {
        // The smaller of the two is subtracted because the numbers are unsigned: at position 150
        // of a stream of 100 bytes, this gives 0 and does not wrap round to a huge size.
        const ULONGLONG left =
            status.cbSize.QuadPart - std::min(position.QuadPart, status.cbSize.QuadPart);
        if (left > kLargestProfileFile)
            return TooLarge();
        text.reserve(static_cast<size_t>(left));
    }
    char block[16384];
    // The starting value of 1 only lets the loop begin. Each block is appended after its pass, and
    // a read of zero bytes ends the loop; a short read does not.
    for (ULONG count = 1; count != 0; text.append(block, count)) {
        count = 0;
        RETURN_IF_FAILED(stream->Read(block, sizeof block, &count));
        // Written as a subtraction so that it cannot overflow, as the text never exceeds the
        // limit. With 216 bytes of room left, a block of 216 is taken and one of 217 refused.
        if (count > kLargestProfileFile - text.size())
            return TooLarge();
    }
    return S_OK;
}

// Writing

struct CharacterRange {
    // Both ends belong to the range, and both are UTF-16 code units, not whole characters.
    char16_t first;
    char16_t last;
};

bool Contains(std::span<const CharacterRange> ranges, char16_t c)
{
    return std::ranges::any_of(ranges,
                               [c](auto range) { return c >= range.first && c <= range.last; });
}

// A name of XML 1.0, section 2.3, less the colon, which would stand for a namespace.
bool IsXmlName(std::string_view utf8)
{
    // Surrogates fall in none of these ranges, so a name with a character beyond U+FFFF is
    // refused.
    static constexpr CharacterRange kAnywhere[] = {
        {'A', 'Z'},       {'_', '_'},       {'a', 'z'},       {0xC0, 0xD6},     {0xD8, 0xF6},
        {0xF8, 0x2FF},    {0x370, 0x37D},   {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F},
        {0x2C00, 0x2FEF}, {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFC}};
    static constexpr CharacterRange kNotFirst[] = {
        {'-', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040}};
    const std::u16string name = ToUtf16(FromUtf8(utf8));
    // The first character has the stricter rule: "avcenc.0" passes, while "0.avcenc" and ".avcenc"
    // fail because digits and dots may only follow.
    return !name.empty() && Contains(kAnywhere, name.front()) &&
           std::ranges::all_of(
               name, [](char16_t c) { return Contains(kAnywhere, c) || Contains(kNotFirst, c); });
}

// XML 1.0 has no way to write most control characters, not even as references.
bool IsXmlText(std::string_view utf8)
{
    // Unlike the ranges for names, the last one takes in the surrogates, so characters beyond
    // U+FFFF may stand in a value. U+FFFE and U+FFFF may not.
    static constexpr CharacterRange kAllowed[] = {{'\t', '\n'}, {'\r', '\r'}, {' ', 0xFFFD}};
    return std::ranges::all_of(ToUtf16(FromUtf8(utf8)),
                               [](char16_t c) { return Contains(kAllowed, c); });
}

pugi::xml_node AppendElement(pugi::xml_node parent, const std::string& name)
{
    const pugi::xml_node element = parent.append_child(name.c_str());
    // pugixml reports lack of memory by an empty node or by a name left unset. Both read back as
    // an empty name, so one comparison finds either, given that callers pass names that are not
    // empty.
    if (element.name() != name)
        throw std::bad_alloc();
    return element;
}

HRESULT WriteValue(pugi::xml_node key, const VARIANT& value)
{
    return Step("CXMLParser::_attribute: FAILED - %s", [&] {
        const ValueText text = ValueToText(value);
        if (!IsXmlText(text.value))
            return E_INVALIDARG;
        // Setting a value on an attribute that could not be appended returns false, so this one
        // result covers all four calls.
        const bool written = key.append_attribute(kValue).set_value(text.value.c_str()) &&
                             key.append_attribute(kType).set_value(text.type);
        return written ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT WriteParamSet(pugi::xml_node profile, IZDParamSet* set)
{
    // Values arrive object by object. An object gets an element of its own even when a key of the
    // default object has the same name, so that both come back.
    std::string currentObject;
    pugi::xml_node parent = profile;
    const auto write = [&](const IZDParamItem& item) {
        const std::string object = ToUtf8(FromAnsi(item.object));
        const std::string key = ToUtf8(FromAnsi(item.key));
        // A name that XML cannot carry fails the save if there is a value to lose. An item of type
        // VT_EMPTY is left out quietly.
        if (!IsXmlName(key) || !(object.empty() || IsXmlName(object)))
            return item.value.vt == VT_EMPTY ? S_OK : E_INVALIDARG;
        // Comparing with the previous object suffices because the items come grouped. The empty
        // name is the default object, whose keys hang directly below the profile, which is also
        // where the walk starts.
        if (object != currentObject) {
            parent = object.empty() ? profile : AppendElement(profile, object);
            currentObject = object;
        }
        return WriteValue(AppendElement(parent, key), item.value);
    };
    return Step("CXMLParser::_save_param_set: FAILED - %s",
                [&] { return ForEachParam(set, write); });
}

// pugixml may deliver its output in several pieces, so each call appends. The string is held by
// reference and must outlive the writer.
class TextWriter final : public pugi::xml_writer {
public:
    explicit TextWriter(std::string& text) : m_text(text) {}
    void write(const void* data, size_t size) override
    {
        m_text.append(static_cast<const char*>(data), size);
    }

private:
    std::string& m_text;
};

// Each profile is a tree of its own, printed and dropped before the next, so that only the text
// grows with the list.
HRESULT WriteDocument(IZDEnumParamSets* sets, std::string& text)
{
    constexpr unsigned kFormat = pugi::format_raw | pugi::format_no_declaration;
    TextWriter writer(text);
    LONG count = 0;
    RETURN_IF_FAILED(sets->Count(&count));
    if (count == 0) {
        pugi::xml_document document;
        AppendElement(document, kRoot);
        document.save(writer, "", kFormat, pugi::encoding_utf8);
        return S_OK;
    }
    // No tree spans all the profiles, so the root's two tags are put round them as plain text. An
    // empty list has nothing to enclose and is printed from a tree above.
    text = Format("<%s>", kRoot);
    for (LONG index = 0; index < count; ++index) {
        ComPtr<IZDParamSet> set;
        RETURN_IF_FAILED(sets->Get(index, set.Put()));
        pugi::xml_document tree;
        const pugi::xml_node profile = AppendElement(tree, kProfile);
        RETURN_IF_FAILED(WriteParamSet(profile, set));
        profile.print(writer, "", kFormat, pugi::encoding_utf8);
    }
    text += Format("</%s>", kRoot);
    return S_OK;
}

// Has `write` fill a new file beside `file`, which then takes its place.
template <class Write>
HRESULT WriteAsideAndReplace(fs::path file, Write write)
{
    std::error_code error;
    // Renaming over a link would replace the link itself, so the file that it points to is taken
    // instead.
    if (fs::is_symlink(file, error))
        file = fs::weakly_canonical(file);
    const fs::file_status old = fs::status(file, error);
    // Renaming would get round the protection of a read-only file.
    if (fs::exists(old) && (!fs::is_regular_file(old) ||
                            (old.permissions() & fs::perms::owner_write) == fs::perms::none))
        return E_ACCESSDENIED;

    GUID unique;
    RETURN_IF_FAILED(CoCreateGuid(&unique));
    // The same directory keeps both names on one volume, where a rename needs no copying. An
    // identifier of 0x1A2B gives "zd00001a2b.tmp".
    const fs::path aside = file.parent_path() / Format("zd%08x.tmp", unique.Data1);
    ComPtr<IStream> stream;
    RETURN_IF_FAILED(
        SHCreateStreamOnFileW(FromPath(aside).c_str(), STGM_CREATE | STGM_WRITE, stream.Put()));
    // Removes the unfinished file on every return before the dismissal. The stream is released
    // first, because Windows may refuse to delete a file that is still open.
    ScopeGuard discard = [&] {
        stream.Reset();
        fs::remove(aside, error);
    };
    if (fs::exists(old))
        fs::permissions(aside, old.permissions(), error);
    RETURN_IF_FAILED(write(stream.Get()));
    // Buffered data may reach the disk only now, so a full disk can show up here. A stream without
    // Commit answers E_NOTIMPL, which is no failure.
    if (const HRESULT hr = stream->Commit(0); FAILED(hr) && hr != E_NOTIMPL)
        return hr;
    // The file has to be closed before the rename, which Windows may otherwise refuse.
    stream.Reset();
    fs::rename(aside, file, error);
    if (error)
        return E_ACCESSDENIED;
    discard.Dismiss();
    return S_OK;
}

} // namespace

HRESULT CXMLParser::Open(LPCWSTR file) const
{
    return Step("CXMLParser::Open: FAILED - %s", [&] {
        ComPtr<IStream> stream;
        RETURN_IF_FAILED(SHCreateStreamOnFileW(file, STGM_READ, stream.Put()));
        return Open(stream);
    });
}

HRESULT CXMLParser::Open(IStream* stream) const
{
    return Step("CXMLParser::Open: FAILED - %s", [&] {
        if (!stream || !m_sets)
            return E_POINTER;
        // Declared here so that it outlives the tree in ParseDocument, whose nodes point into it.
        std::string text;
        RETURN_IF_FAILED(ReadToEnd(stream, text));
        return ParseDocument(text, m_sets);
    });
}

HRESULT CXMLParser::Save(LPCWSTR file) const
{
    return Step("CXMLParser::Save: FAILED - %s", [&] {
        if (!file || !m_sets)
            return E_POINTER;
        // A failure in the stream overload comes back as the result of the write, so the old file
        // is not replaced.
        return WriteAsideAndReplace(ToPath(file), [&](IStream* stream) { return Save(stream); });
    });
}

HRESULT CXMLParser::Save(IStream* stream) const
{
    return Step("CXMLParser::Save: FAILED - %s", [&] {
        if (!stream || !m_sets)
            return E_POINTER;
        std::string text;
        RETURN_IF_FAILED(WriteDocument(m_sets, text));
        return WriteExactly(stream, std::as_bytes(std::span(text)));
    });
}

} // namespace zelto
