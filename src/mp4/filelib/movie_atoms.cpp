// 'ftyp', and 'moov' down to the sample table.

#include "mp4/filelib/atoms.h"

#include <zlib.h>

namespace zelto::filelib {
namespace {

// Tracks are found by walking their list, and each costs far more memory than its smallest atom.
constexpr size_t kMaxTracks = 1024;

// A compressed header may inflate to this multiple of the file's size, and always to the minimum.
constexpr uint64_t kMaxInflation = 32;
constexpr uint64_t kMinInflationLimit = 1 << 20;

constexpr uint32_t kVersion1 = 1 << kVersionShift;

// By ReferenceType and by HandlerType; an empty code stands for a type that files don't have.
constexpr std::array<FourCC, 8> kReferenceCodes{FourCC{}, "hint", "cdsc", "dpnd",
                                                "ipir",   "mpod", "sync", "chap"};
// The enum value is the index, so the order has to follow HandlerType exactly. Interleaved has an
// empty code, which makes the Write for a Handler refuse it.
constexpr std::array<FourCC, 16> kHandlerCodes{FourCC{}, "vide",   "soun", "hint", "odsm", "crsm",
                                               "sdsm",   "m7sm",   "ocsm", "ipsm", "mjsm", "subp",
                                               "subt",   FourCC{}, "strx", "text"};

// The index of the code becomes the enum value: 'soun' is at 2, hence HandlerType::Sound. Unlisted
// codes give the zero value, and so does an empty code, since the first match counts.
template <class Enum>
Enum FromCode(std::span<const FourCC> codes, FourCC code)
{
    const auto found = std::ranges::find(codes, code);
    return found == codes.end() ? Enum{} : static_cast<Enum>(found - codes.begin());
}

// These two begin a timed header, and tell whether its times have 64 bits.
bool BeginTimed(Reader& reader, TimedHeader& header)
{
    const uint32_t word = reader.U32();
    // Only version 1 has 64-bit times; any other version is read with 32 bits.
    const bool wide = word >> kVersionShift == 1;
    header.flags = word & kFlagsMask;
    reader.Time(header.creationTime, wide);
    reader.Time(header.modificationTime, wide);
    return wide;
}

bool BeginTimed(AtomWriter& writer, const TimedHeader& header)
{
    // The OR of the three fits in 32 bits exactly when each of them does. The duration counts
    // although the caller writes it later, because one version governs all three.
    const bool wide =
        !std::in_range<uint32_t>(header.creationTime | header.modificationTime | header.duration);
    writer.U32((wide ? kVersion1 : 0) | header.flags);
    writer.Time(header.creationTime, wide);
    writer.Time(header.modificationTime, wide);
    return wide;
}

} // namespace

// One listing serves both directions, with io as the atom read or the writer, so the field order
// cannot differ between them. BeginTimed stops before the duration because each kind of header
// puts other fields ahead of it.
static void Layout(auto& io, Like<MovieHeader> auto& mvhd)
{
    const bool wide = BeginTimed(io, mvhd);
    io.Fields(mvhd.timescale);
    io.Time(mvhd.duration, wide);
    io.Fields(mvhd.rate, mvhd.volume, Reserved{10}, mvhd.matrix, Reserved{24}, mvhd.nextTrackId);
}

static void Layout(auto& io, Like<TrackHeader> auto& tkhd)
{
    const bool wide = BeginTimed(io, tkhd);
    io.Fields(tkhd.id, Reserved{4});
    io.Time(tkhd.duration, wide);
    io.Fields(Reserved{8}, tkhd.layer, tkhd.alternateGroup, tkhd.volume, Reserved{2}, tkhd.matrix,
              tkhd.width, tkhd.height);
}

static void Layout(auto& io, Like<VideoMediaHeader> auto& vmhd)
{
    io.Fields(vmhd.versionAndFlags, vmhd.graphicsMode, vmhd.opColor);
}

static void Layout(auto& io, Like<SoundMediaHeader> auto& smhd)
{
    io.Fields(smhd.versionAndFlags, smhd.balance, Reserved{2});
}

static void Layout(auto& io, Like<HintMediaHeader> auto& hmhd)
{
    io.Fields(hmhd.versionAndFlags, hmhd.maximumPduSize, hmhd.averagePduSize, hmhd.maximumBitRate,
              hmhd.averageBitRate, Reserved{4});
}

static void Layout(auto& io, Like<NullMediaHeader> auto& nmhd)
{
    io.Fields(nmhd.versionAndFlags);
}

Language UnpackLanguage(uint16_t packed)
{
    // Each letter takes five bits, counted from 0x60: 0x55C4 splits into 21, 14 and 4, which gives
    // 'und'. The top bit is ignored.
    const auto letter = [=](int shift) { return static_cast<char>(0x60 + (packed >> shift & 31)); };
    return {letter(10), letter(5), letter(0)};
}

uint16_t PackLanguage(const Language& language)
{
    // 'u' is 0x75, whose low five bits are 21. Upper-case letters share those bits, so they come
    // back from UnpackLanguage in lower case.
    return static_cast<uint16_t>((language[0] & 31) << 10 | (language[1] & 31) << 5 |
                                 (language[2] & 31));
}

// Reading and writing are separate here because the language needs converting to and from its
// packed form.
static Status Read(Atom& atom, MediaHeader& mdhd)
{
    const bool wide = BeginTimed(atom, mdhd);
    mdhd.timescale = atom.U32();
    atom.Time(mdhd.duration, wide);
    mdhd.language = UnpackLanguage(atom.U16());
    return Status::Ok;
}

static void Write(AtomWriter& writer, const MediaHeader& mdhd)
{
    const bool wide = BeginTimed(writer, mdhd);
    writer.Fields(mdhd.timescale);
    writer.Time(mdhd.duration, wide);
    writer.Fields(PackLanguage(mdhd.language), Reserved{2});
}

Status Read(Atom& atom, FileType& ftyp)
{
    atom.Fields(ftyp.majorBrand, ftyp.minorVersion);
    // The brands have no count and run to the end of the atom; a tail shorter than one code is
    // ignored.
    while (atom.Holds(1, sizeof(FourCC)))
        ftyp.compatibleBrands.push_back(atom.Code());
    return Status::Ok;
}

void Write(AtomWriter& writer, const FileType& ftyp)
{
    writer.Fields(ftyp.majorBrand, ftyp.minorVersion);
    for (const FourCC brand : ftyp.compatibleBrands)
        writer.Fields(brand);
}

static Status Read(Atom& atom, TrackReference& tref)
{
    // Only the first list is taken. A type that kReferenceCodes lacks ends as the zero value,
    // though its track ids are kept.
    if (auto list = NextAtom(atom)) {
        tref.type = FromCode<ReferenceType>(kReferenceCodes, list->type.code);
        while (list->Holds(1, sizeof(uint32_t)))
            tref.trackIds.push_back(list->U32());
    }
    return Status::Ok;
}

static void Write(AtomWriter& writer, const TrackReference& tref)
{
    if (tref.type == ReferenceType::None)
        return writer.Fail(Status::Unwritable);
    const auto list = writer.Begin(kReferenceCodes[static_cast<size_t>(tref.type)]);
    for (const uint32_t id : tref.trackIds)
        writer.U32(id);
}

static Status Read(Atom& atom, EditList& elst)
{
    const bool wide = atom.U32() >> kVersionShift == 1;
    const uint32_t count = atom.U32();
    // An edit takes 8 + 8 + 4 bytes when wide, otherwise 4 + 4 + 4. The data present also ends the
    // loop, so an overstated count adds no edits.
    while (elst.edits.size() < count && atom.Holds(1, wide ? 20 : 12)) {
        Edit& edit = elst.edits.emplace_back();
        atom.Time(edit.duration, wide);
        // The cast to int32_t keeps the sign: 0xFFFFFFFF has to become -1, which is Edit::kEmpty,
        // and not 4294967295.
        edit.mediaTime = wide ? static_cast<int64_t>(atom.U64()) : static_cast<int32_t>(atom.U32());
        edit.rate = atom.U32();
    }
    return Status::Ok;
}

static void Write(AtomWriter& writer, const EditList& elst)
{
    // Media times are tested against the signed range: -1 fits in 32 bits, but 0x80000000 would be
    // read back as negative and needs the wide form.
    const bool wide = std::ranges::any_of(elst.edits, [](const Edit& edit) {
        return !std::in_range<uint32_t>(edit.duration) || !std::in_range<int32_t>(edit.mediaTime);
    });
    writer.U32(wide ? kVersion1 : 0);
    writer.U32(elst.edits.size());
    for (const Edit& edit : elst.edits) {
        writer.Time(edit.duration, wide);
        writer.Time(static_cast<uint64_t>(edit.mediaTime), wide);
        writer.U32(edit.rate);
    }
}

static Status Read(Atom& atom, Handler& hdlr, ReadContext& context)
{
    FourCC code;
    atom.Fields(hdlr.versionAndFlags, Reserved{4}, code, hdlr.manufacturer, Reserved{8});
    hdlr.type = FromCode<HandlerType>(kHandlerCodes, code);
    // After the manufacturer 'appl' a length byte precedes the name. Otherwise the name fills the
    // atom up to a closing zero, which Left() - 1 leaves out.
    if (atom.Left() > 0)
        hdlr.name = atom.Text(hdlr.manufacturer == "appl" ? atom.U8() : atom.Left() - 1);
    context.sawHandler = true;
    return Status::Ok;
}

static void Write(AtomWriter& writer, const Handler& hdlr)
{
    const FourCC code = kHandlerCodes[static_cast<size_t>(hdlr.type)];
    if (code == FourCC{})
        return writer.Fail(Status::Unwritable);
    // The twelve bytes include the manufacturer. Were 'appl' kept, the first letter of the
    // zero-terminated name would be read back as its length.
    writer.Fields(hdlr.versionAndFlags, Reserved{4}, code, Reserved{12});
    if (!hdlr.name.empty())
        writer.TerminatedText(hdlr.name);
}

static Status Read(Atom& atom, std::vector<DataReference>& dref)
{
    atom.Skip(4);
    const uint32_t count = atom.U32();
    for (std::optional<Atom> entry; dref.size() < count && (entry = NextAtom(atom));) {
        DataReference& reference = dref.emplace_back();
        reference.kind = entry->type.code;
        reference.versionAndFlags = entry->U32();
        if (reference.kind == "urn ") {
            // The name is read through a copy of the reader, so the entry does not move yet. It
            // then skips the name and its zero byte, 3 bytes for 'ab', to reach the location.
            reference.name = Reader{*entry}.Text(entry->Left());
            entry->Skip(reference.name.size() + 1);
        }
        if (reference.kind == "urn " || reference.kind == "url ")
            reference.location = entry->Text(entry->Left());
    }
    return Status::Ok;
}

static void Write(AtomWriter& writer, const std::vector<DataReference>& dref)
{
    writer.U32(0);
    writer.U32(dref.size());
    for (const DataReference& reference : dref) {
        const auto entry = writer.Begin(reference.kind);
        writer.U32(reference.versionAndFlags);
        if (reference.kind == "urn ") {
            writer.TerminatedText(reference.name);
            if (!reference.location.empty())
                writer.TerminatedText(reference.location);
        } else if (reference.kind != "url ") {
            writer.Fail(Status::Unwritable);
        } else if (!(reference.versionAndFlags & DataReference::kSelfContained)) {
            // Written only when the data lies elsewhere; a self-contained entry ends after its
            // flags.
            writer.TerminatedText(reference.location);
        }
    }
}

namespace {

using TrackRow = Mp4AtomDescriptor<Track>;
using MovieRow = Mp4AtomDescriptor<Movie>;

constexpr std::array kEditSchema{Slot<&Track::elst>("elst")};

Status ReadEdits(Atom& atom, Track& track, ReadContext& context)
{
    return ZM4F_ReadChildren(atom, kEditSchema, track, context);
}

void WriteEdits(AtomWriter& writer, const AtomType& type, const Track& track)
{
    // Without an edit list, the 'edts' around it is left out too.
    if (!track.elst)
        return;
    const auto atom = writer.Begin(type);
    ZM4F_WriteChildren(writer, kEditSchema, track);
}

constexpr std::array kDataInformationSchema{Slot<&Track::dref>("dref")};

// Nesting exists only in the file: a container's rows work on the same Track as the rows around
// it. Inner schemas are template arguments, so they have to be defined first.
constexpr std::array kMediaInformationSchema{
    Slot<&Track::vmhd>("vmhd"),
    Slot<&Track::smhd>("smhd"),
    Slot<&Track::hmhd>("hmhd"),
    Slot<&Track::nmhd>("nmhd"),
    Container<kDataInformationSchema>("dinf"),
    TrackRow{"stbl", ReadSampleTable, WriteSampleTable},
};

constexpr std::array kMediaSchema{
    Slot<&Track::mdhd>("mdhd"),
    Slot<&Track::hdlr>("hdlr"),
    Container<kMediaInformationSchema>("minf"),
};

constexpr std::array kTrackSchema{
    Slot<&Track::tkhd>("tkhd"),
    Slot<&Track::tref>("tref"),
    TrackRow{"edts", ReadEdits, WriteEdits},
    Container<kMediaSchema>("mdia"),
    Slot<&Track::usmt>(kMetadataAtom),
};

Status ReadTrack(Atom& atom, Movie& movie, ReadContext& context)
{
    if (movie.tracks.size() == kMaxTracks)
        return Status::Malformed;
    Track track;
    // Without this reset, the handler of the previous track would pass for one of this track.
    context.sawHandler = false;
    if (ZM4F_ReadChildren(atom, kTrackSchema, track, context) != Status::Ok) {
        // The other tracks are still worth having.
        context.damaged = true;
        return Status::Ok;
    }
    // A track that reads well but lacks a 'hdlr' fails the movie, whereas a damaged one is merely
    // dropped.
    if (!context.sawHandler)
        return Status::Missing;
    movie.tracks.push_back(std::move(track));
    return Status::Ok;
}

void WriteTracks(AtomWriter& writer, const AtomType& type, const Movie& movie)
{
    for (const Track& track : movie.tracks) {
        const auto atom = writer.Begin(type);
        ZM4F_WriteChildren(writer, kTrackSchema, track);
    }
}

// The first header met is read and later ones are skipped. ReadCompressedMovie clears the flag, so
// an inflated header replaces one read before it.
Status ReadMovieHeader(Atom& atom, Movie& movie, ReadContext& context)
{
    // One may already have come out of a compressed header.
    if (!std::exchange(context.sawMovieHeader, true))
        Layout(atom, movie.mvhd);
    return Status::Ok;
}

void WriteMovieHeader(AtomWriter& writer, const AtomType& type, const Movie& movie)
{
    WriteAtom(writer, type, movie.mvhd);
}

// Expects 'dcom' with the method first, then 'cmvd' with the inflated size ahead of the compressed
// data.
Status Inflate(Atom& cmov, uint64_t fileSize, ByteVector& inflated)
{
    auto method = NextAtom(cmov);
    if (!method || method->type != "dcom")
        return Status::Malformed;
    if (method->Code() != "zlib")
        return Status::UnknownCompression;
    auto data = NextAtom(cmov);
    if (!data || data->type != "cmvd")
        return Status::Malformed;

    constexpr uint64_t kBestDeflateRatio = 1032;
    const uint64_t announced = data->U32();
    const ByteSpan compressed = data->Bytes(data->Left());
    const uint64_t limit = std::max(kMinInflationLimit, kMaxInflation * fileSize);
    // The smallest of three bounds sets the buffer. In a file of 100,000 bytes with 2,000
    // compressed ones, an announced 4 GB comes down to 2,064,000, as the limit is 3,200,000.
    inflated.resize(std::min({announced, kBestDeflateRatio * compressed.size(), limit}));
    auto size = static_cast<uLongf>(inflated.size());
    // On entry size is the room in the buffer, on return the bytes produced. Data that would need
    // more room makes uncompress fail.
    if (uncompress(inflated.data(), &size, compressed.data(),
                   static_cast<uLong>(compressed.size())) != Z_OK)
        return Status::InflateFailed;
    inflated.resize(size);
    return Status::Ok;
}

Status ReadCompressedMovie(Atom& atom, Movie& movie, ReadContext& context)
{
    // An inflated movie may not hold another 'cmov'. The flag stays set afterwards, so a second
    // one in the outer 'moov' is refused too.
    if (context.inflating)
        return Status::Malformed;
    ByteVector inflated;
    ZM4F_RETURN_IF_FAILED(Inflate(atom, context.fileSize, inflated));
    Source source{inflated};
    Reader reader{source};
    auto moov = NextAtom(reader);
    if (!moov || moov->type != "moov")
        return Status::Malformed;
    // Drops what the outer 'moov' gave so far, but only once an inflated one has been found. Atoms
    // after the 'cmov' still add to the new movie.
    movie = {};
    context.inflating = true;
    context.sawMovieHeader = false;
    return Read(*moov, movie, context);
}

// Rows without a writer, such as 'cmov', are read but not written by this schema, so a compressed
// header comes out uncompressed. One repeating row covers the tracks, and WriteTracks emits an
// atom for each.
constexpr std::array kMovieSchema{
    MovieRow{"mvhd", ReadMovieHeader, WriteMovieHeader},
    ReadOnlySlot<&Movie::iods>("iods"),
    MovieRow{"cmov", ReadCompressedMovie},
    ReadOnlySlot<&Movie::mvex>("mvex"),
    MovieRow{"meta", ReadKeyedMetadata},
    MovieRow{"trak", ReadTrack, WriteTracks, Occurs::Repeatedly},
    Slot<&Movie::usmt>(kMetadataAtom),
    MovieRow{"udta", ReadUserData, WriteUserData},
};

} // namespace

// ReadCompressedMovie enters this again for the inflated 'moov', with the same movie and context.
Status Read(Atom& atom, Movie& movie, ReadContext& context)
{
    return ZM4F_ReadChildren(atom, kMovieSchema, movie, context);
}

void Write(AtomWriter& writer, const Movie& movie)
{
    ZM4F_WriteChildren(writer, kMovieSchema, movie);
}

} // namespace zelto::filelib
