// 'udta' with its chapters and marks, and metadata items in all their dialects. What is malformed
// in the user data of other writers is passed over without an error.

#include "mp4/filelib/atoms.h"

namespace zelto::filelib {
namespace {

constexpr std::string_view kItunesDomain = "com.apple.iTunes";
constexpr FourCC kFreeformItem = "----";

constexpr FourCC kThreeGppAssets[] = {"titl", "dscp", "cprt", "perf", "auth", "gnre", "rtng",
                                      "clsf", "kywd", "loci", "albm", "yrrc", "ID32"};

// \251 is the copyright sign.
constexpr FourCC kQuickTimeItems[] = {
    "\251arg", "\251ark", "\251cok", "\251com", "\251cpy", "\251day", "\251dir", "\251ed1",
    "\251ed2", "\251ed3", "\251ed4", "\251ed5", "\251ed6", "\251ed7", "\251ed8", "\251ed9",
    "\251fmt", "\251inf", "\251isr", "\251lab", "\251lal", "\251mak", "\251mal", "\251nak",
    "\251nam", "\251pdk", "\251phg", "\251prd", "\251prf", "\251prk", "\251prl", "\251req",
    "\251snk", "\251snm", "\251src", "\251swf", "\251swk", "\251swr", "\251wrt", "AllF",
    "hinf",    "hnti",    "name",    "LOOP",    "ptv ",    "SelO",    "WLOC",    "\251ART",
    "\251alb", "\251cmt", "\251gen", "\251grp", "\251lyr", "\251mod", "\251too", "\251trk",
    "\251xyz"};

// The extra word of a cover image says what it shows.
constexpr std::pair<std::string_view, uint32_t> kCoverKinds[] = {
    {"front cover", 2}, {"back cover", 4}, {"booklet", 8}, {"other", 16}};
constexpr uint32_t kOtherCover = 16;

// Gives the four characters as they are, without a terminator, so a leading \251 stays a single
// byte in the tag's name.
std::string Name(FourCC code)
{
    return {code[0], code[1], code[2], code[3]};
}

// Layout: a version byte, four skipped bytes, a 32-bit count, then for each chapter its time, a
// one-byte title length and the title. Chapters read before the data runs out are kept.
Status ReadChapters(Atom& atom, Movie& movie, ReadContext& context)
{
    const bool wide = atom.U8() == 1;
    atom.Skip(4);
    for (uint32_t count = atom.U32(); count > 0; --count) {
        uint64_t time = 0;
        atom.Time(time, wide);
        const std::string title = atom.Text(atom.U8());
        // Checked before the chapter is added, so a truncated one is dropped and a count larger
        // than the data cannot keep the loop going.
        if (atom.Failed())
            break;
        movie.AddChapter(static_cast<int64_t>(time), title);
    }
    context.options |= kOptionZdrmAtom;
    return Status::Ok;
}

void WriteChapters(AtomWriter& writer, const AtomType& type, const Movie& movie)
{
    if (movie.chapters.empty())
        return;
    const auto atom = writer.Begin(type);
    // Version 1 is what makes ReadChapters take the wide form of the times, so the two functions
    // have to change together.
    writer.Fields(uint8_t{1}, Reserved{4});
    writer.U32(movie.chapters.size());
    for (const Chapter& chapter : movie.chapters) {
        writer.Fields(chapter.time);
        // One byte holds the length, so a title must have at most 255 bytes.
        writer.U8(chapter.title.size());
        writer.Text(chapter.title);
    }
}

// The text of the next atom, if it is of that type.
std::optional<std::string> ReadItemLabel(Atom& item, FourCC type)
{
    // The child is used up even if its type is wrong, so a caller gets labels only in the order in
    // which they are stored.
    auto label = NextAtom(item);
    if (!label || label->type != type)
        return std::nullopt;
    label->Skip(4);
    return label->Text(label->Left());
}

void ReadItunesItem(Atom& item, ZM4F_TagRegistry& tags)
{
    // An optional, because the name of a freeform item comes from its label, which may be missing.
    std::optional name = Name(item.type.code);
    uint32_t flags = kTagBinary;
    if (item.type == kFreeformItem) {
        // The order matters: 'mean' is read first and 'name' after it. A missing label or another
        // domain drops the whole item.
        if (ReadItemLabel(item, "mean") != kItunesDomain || !(name = ReadItemLabel(item, "name")))
            return;
        flags |= kTagFreeform;
    }
    // An item may hold several 'data' atoms; each adds a value under the same name. Other children
    // and those too short for the eight leading bytes are passed over.
    while (auto data = NextAtom(item)) {
        uint32_t dataType = 0;
        data->Fields(dataType, Reserved{4});
        if (data->type == "data" && !data->Failed())
            AddValue(tags.Define(*name, TagKind::Itunes, dataType, flags),
                     data->Copy(data->Left()));
    }
}

Status ReadItemList(Atom& atom, Movie& movie, ReadContext& context)
{
    // Set before anything is read, so that even a 'meta' without items makes WriteItemList write
    // one again.
    movie.hasItemList = true;
    atom.Skip(4);
    while (auto list = NextAtom(atom)) {
        if (list->type != "ilst")
            continue;
        while (auto item = NextAtom(*list)) {
            ReadItunesItem(*item, movie.tags);
            // Set for each item found, also when ReadItunesItem rejects it.
            context.options |= kOptionItunesTagsRead;
        }
    }
    return Status::Ok;
}

void WriteItemLabel(AtomWriter& writer, FourCC type, std::string_view text)
{
    const auto label = writer.Begin(type);
    writer.U32(0);
    writer.Text(text);
}

void WriteItunesItem(AtomWriter& writer, const ZM4F_TagEntry& tag)
{
    const bool freeform = tag.flags & kTagFreeform;
    std::array<char, 4> code{};
    // Copies at most four characters; a shorter name leaves zeros at the end. For a freeform item
    // the code is not used, and the full name goes into its label.
    tag.name.copy(code.data(), code.size());
    const auto item = writer.Begin(freeform ? kFreeformItem : FourCC::FromChars(code.data()));
    if (freeform) {
        WriteItemLabel(writer, "mean", kItunesDomain);
        WriteItemLabel(writer, "name", tag.name);
    }
    // Text is kept with a terminating zero that does not belong in the file: a value of 4 bytes
    // for "abc" is written as 3. Binary values are written whole.
    const size_t terminator = tag.flags & kTagBinary ? 0 : 1;
    for (const TagValue& value : tag.values) {
        const auto data = writer.Begin("data");
        writer.Fields(tag.extra, Reserved{4});
        writer.Bytes({value.bytes.data(), value.bytes.size() - terminator});
    }
}

void WriteItemList(AtomWriter& writer, const AtomType& type, const Movie& movie)
{
    if (!movie.hasItemList)
        return;
    const auto meta = writer.Begin(type);
    // Without iTunes tags the atom stays empty, without even the version word.
    if (!std::ranges::count(movie.tags.Entries(), TagKind::Itunes, &ZM4F_TagEntry::kind))
        return;
    writer.U32(0);
    {
        // The block closes 'hdlr' before 'ilst' begins; otherwise the list would end up inside the
        // handler.
        const auto handler = writer.Begin("hdlr");
        writer.Fields(Reserved{8}, FourCC{"mdir"}, FourCC{"appl"}, Reserved{10});
    }
    const auto list = writer.Begin("ilst");
    for (const ZM4F_TagEntry& tag : movie.tags.Entries()) {
        if (tag.kind == TagKind::Itunes)
            WriteItunesItem(writer, tag);
    }
}

void ReadTextTags(Atom& atom, ZM4F_TagRegistry& tags)
{
    for (uint32_t count = atom.U32(); count > 0; --count) {
        // A set high bit means a plain tag, a clear one a tag marked as a list.
        const uint32_t flags = atom.U16() & 0x8000 ? 0 : kTagListMark;
        const std::string name = atom.Text(atom.U8());
        // An empty name ends the whole list, not just this tag.
        if (name.empty())
            return;
        ZM4F_TagEntry& tag = tags.Define(name, TagKind::TagList, 0, flags);
        for (uint16_t values = atom.U16(); values > 0; --values) {
            ByteVector text = atom.Copy(atom.U32());
            if (atom.Failed())
                return;
            // Adds the terminator that values without kTagBinary carry; "pop" is kept as 4 bytes.
            text.push_back(0);
            AddValue(tag, std::move(text));
        }
    }
}

// An image follows its length.
void ReadCoverImage(Atom& atom, ZM4F_TagEntry& tag, uint32_t kind)
{
    ByteVector image = atom.Copy(atom.U32());
    if (!atom.Failed())
        AddValue(tag, std::move(image), kind);
}

// The first match in table order wins: flags of 6 give 2, the front cover. Flags that match no
// row, such as 1, count as other, and 0 stays 0.
uint32_t CoverKindOfFlags(uint32_t flags)
{
    for (const auto& [name, kind] : kCoverKinds) {
        if (flags & kind)
            return kind;
    }
    return flags != 0 ? kOtherCover : 0;
}

void ReadCovers(Atom& atom, ZM4F_TagRegistry& tags)
{
    // Either flags and a list of images, or one bare image, whose signature sets high bits.
    const uint32_t flags = Reader{atom}.U32();
    // A JPEG that starts with FF D8 FF E0 gives 0xFFD8 here and is taken as bare, while a flags
    // word below 0x10000 gives 0.
    const bool bare = flags >> 16 != 0;
    ZM4F_TagEntry& tag = tags.Define("covr", TagKind::TagList, bare ? 0 : flags, kTagBinary);
    // The flags were peeked through a copy of the reader, so the four bytes tested are still
    // unread and become part of the image.
    if (bare)
        return AddValue(tag, atom.Copy(atom.Left()), kOtherCover);
    atom.Skip(4);
    // All images of the list share the kind that its flags give. The check for failure ends the
    // loop when the count is larger than the data.
    for (uint32_t count = atom.U32(); count > 0 && !atom.Failed(); --count)
        ReadCoverImage(atom, tag, CoverKindOfFlags(flags));
}

void ReadNamedCovers(Atom& atom, ZM4F_TagRegistry& tags)
{
    ZM4F_TagEntry& tag = tags.Define("cvrx", TagKind::TagList, atom.U32(), kTagBinary);
    for (uint32_t count = atom.U32(); count > 0 && !atom.Failed(); --count) {
        const std::string name = atom.Text(atom.U16());
        const auto known =
            std::ranges::find(kCoverKinds, name, [](auto& row) { return row.first; });
        atom.Skip(2);
        // An unknown name gives 0, unlike the name "other", which gives 16. The image is kept
        // either way.
        ReadCoverImage(atom, tag, known == std::end(kCoverKinds) ? 0 : known->second);
    }
}

Status ReadTagLists(Atom& atom, Movie& movie, ReadContext& context)
{
    while (auto list = NextAtom(atom)) {
        // This 'meta' holds the text tags of ReadTextTags and has nothing in common with the
        // 'meta' directly in 'udta', which goes to ReadItemList.
        if (list->type == "meta")
            ReadTextTags(*list, movie.tags);
        else if (list->type == "covr")
            ReadCovers(*list, movie.tags);
        else if (list->type == "cvrx")
            ReadNamedCovers(*list, movie.tags);
    }
    context.options |= kOptionZdrmAtom;
    return Status::Ok;
}

// Gets the children of 'udta' that the schema does not list. Types in neither table are ignored
// with Ok, so they do not stop the reading.
Status ReadLooseItem(Atom& atom, Movie& movie, ReadContext&)
{
    const FourCC type = atom.type.code;
    const bool asset = std::ranges::count(kThreeGppAssets, type);
    if (!asset && !std::ranges::count(kQuickTimeItems, type))
        return Status::Ok;
    // Only the 3GPP assets start with a version and flags word. It goes to the tag and not into
    // the value: an asset with a body of 12 bytes gets a value of 8. QuickTime items keep their
    // whole body.
    const uint32_t versionAndFlags = asset ? atom.U32() : 0;
    const TagKind kind = asset ? TagKind::ThreeGpp : TagKind::QuickTime;
    if (!atom.Failed())
        AddValue(movie.tags.Define(Name(type), kind, versionAndFlags, kTagBinary),
                 atom.Copy(atom.Left()));
    return Status::Ok;
}

bool IsKeyedHandler(Atom& hdlr)
{
    std::array<uint32_t, 6> words{};
    hdlr.Fields(words);
    // Compares the first 24 bytes, where all but the handler type must be zero. The handler name
    // that may follow is not looked at.
    return words == std::array<uint32_t, 6>{0, 0, FourCC{"mdta"}.value, 0, 0, 0};
}

std::vector<ZM4F_TagEntry*> ReadKeys(Atom& atom, ZM4F_TagRegistry& tags)
{
    std::vector<ZM4F_TagEntry*> keys;
    // With any version or flags but zero no keys are returned, and ReadKeyedItems then finds
    // nothing to assign.
    if (atom.U32() != 0)
        return keys;
    const uint32_t count = atom.U32();
    // A key is framed like an atom, with its namespace for a type.
    for (std::optional<Atom> key; keys.size() < count && (key = NextAtom(atom));) {
        // These pointers are used after further keys are defined and later in ReadKeyedItems, so
        // entries of the registry must not move when others are added.
        keys.push_back(
            &tags.Define(key->Text(key->Left()), TagKind::QuickTime, 0, kTagBinary | kTagKeyed));
    }
    return keys;
}

void ReadKeyedItems(Atom& list, std::span<ZM4F_TagEntry* const> keys)
{
    while (auto item = NextAtom(list)) {
        // The type of an item is the number of its key, counted from 1: 2 means keys[1]. A 0 wraps
        // round to 0xFFFFFFFF and fails the range check below.
        const uint32_t index = item->type.code.value - 1;
        auto data = NextAtom(*item);
        if (index >= keys.size() || !data || data->type != "data")
            continue;
        data->Skip(8); // type and locale
        if (!data->Failed())
            AddValue(*keys[index], data->Copy(data->Left()));
    }
}

} // namespace

// Both marks start with a word that is always written as 1.

static Status Read(Atom& atom, ZdrmMark& zdrm)
{
    atom.Fields(Reserved{4}, zdrm.bytes);
    return Status::Ok;
}

static void Write(AtomWriter& writer, const ZdrmMark& zdrm)
{
    writer.Fields(uint32_t{1}, zdrm.bytes);
}

// Nothing needs to be read, as the mark carries no data; that it is there is all that counts.
static Status Read(Atom&, StreamingExtensionMark&)
{
    return Status::Ok;
}

static void Write(AtomWriter& writer, const StreamingExtensionMark&)
{
    writer.U32(1);
}

// 'tags' has no writer, so its lists are read but not written back in that form. Children not
// listed here go to ReadLooseItem.
constexpr Mp4AtomSchema<Movie, 5> kUserDataSchema{{
    {"chpl", ReadChapters, WriteChapters},
    {"tags", ReadTagLists, nullptr, Occurs::Repeatedly},
    {"meta", ReadItemList, WriteItemList},
    Slot<&Movie::zdrm>("zdrm"),
    Slot<&Movie::strx>(kStreamingExtensionAtom),
}};

Status ReadUserData(Atom& atom, Movie& movie, ReadContext& context)
{
    movie.hasUserData = true;
    // Damage here, or a mark that a second 'udta' repeats, does no harm to the movie.
    ReadContext own = context;
    // The cast is needed because Status must not be ignored. Whatever was read before the damage
    // stays in the movie.
    static_cast<void>(ZM4F_ReadChildren(atom, kUserDataSchema, movie, own, ReadLooseItem));
    // Only the options go back to the caller's context, so that the flags set by ReadChapters,
    // ReadItemList and ReadTagLists are not lost with the copy.
    context.options = own.options;
    return Status::Ok;
}

void WriteUserData(AtomWriter& writer, const AtomType& type, const Movie& movie)
{
    // Chapters, marks and items are written only if this is set, so code that adds them to a movie
    // without 'udta' must set it too.
    if (!movie.hasUserData)
        return;
    const auto atom = writer.Begin(type);
    ZM4F_WriteChildren(writer, kUserDataSchema, movie);
}

// Depends on the order of the children: 'keys' must come before 'ilst', whose items refer to keys
// by number. Items that come first find no keys and are dropped.
Status ReadKeyedMetadata(Atom& atom, Movie& movie, ReadContext& context)
{
    std::vector<ZM4F_TagEntry*> keys;
    while (auto child = NextAtom(atom)) {
        // Another handler ends the reading, as its 'ilst' would not be numbered by keys. A missing
        // 'hdlr' is tolerated.
        if (child->type == "hdlr" && !IsKeyedHandler(*child))
            break;
        if (child->type == "keys")
            keys = ReadKeys(*child, movie.tags);
        else if (child->type == "ilst")
            ReadKeyedItems(*child, keys);
    }
    // Keys alone are enough, even if none of them got a value.
    if (!keys.empty())
        context.options |= kOptionKeyedTagsRead;
    return Status::Ok;
}

} // namespace zelto::filelib
