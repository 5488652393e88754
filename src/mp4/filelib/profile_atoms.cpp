// The uuid atoms PROF and USMT of memory-stick video.

#include "mp4/filelib/atoms.h"

namespace zelto::filelib {
namespace {

// Size, data type, language and encoding take 2 + 4 + 2 + 2 bytes. An item's size field counts
// them too.
constexpr uint16_t kItemHeaderSize = 10;
// The top bit of the 16-bit language word, which the packed language leaves free.
constexpr uint16_t kItemFlag = 0x8000;
constexpr size_t kMaxFixedItemSize = 32;

// The fields common to video and sound, which both put first. The order of the arguments is the
// order in the file, and the width of each field is that of its member.
void TrackProfileLayout(auto& io, auto& track)
{
    io.Fields(track.versionAndFlags, track.trackId, track.codec, track.codecWord, track.flags,
              track.averageKbps, track.maximumKbps);
}

} // namespace

// One list of fields serves whatever io is passed in, so reading and writing cannot drift apart.
static void Layout(auto& io, Like<VideoProfile> auto& video)
{
    TrackProfileLayout(io, video);
    io.Fields(video.averageFrameRate, video.nominalFrameRate, video.width, video.height,
              video.horizontalSpacing, video.verticalSpacing);
}

static void Layout(auto& io, Like<AudioProfile> auto& audio)
{
    TrackProfileLayout(io, audio);
    io.Fields(audio.samplingRate, audio.channels);
}

Status Read(Atom& atom, Profile& profile, ReadContext& context)
{
    profile.versionAndFlags = atom.U32();
    // The count includes the file profile: 3 means FPRF and two more atoms.
    uint32_t count = atom.U32();
    auto entry = NextAtom(atom);
    // FPRF has to come first. Refusing a count of 0 also keeps the decrement below from wrapping.
    if (count == 0 || !entry || entry->type != "FPRF")
        return Status::Malformed;
    entry->Fields(profile.fileProfile);
    // The list may end before the count does, and that is accepted. Atoms of other types use up
    // the count but are not stored.
    while (--count > 0 && (entry = NextAtom(atom))) {
        if (entry->type == "VPRF")
            Layout(*entry, profile.video.emplace_back());
        else if (entry->type == "APRF")
            Layout(*entry, profile.audio.emplace_back());
    }
    // Records that the file had these atoms. Import copies the options to the file at its end.
    context.options |= kOptionProfileAtoms;
    return Status::Ok;
}

void Write(AtomWriter& writer, const Profile& profile)
{
    writer.U32(profile.versionAndFlags);
    // Counted from what is stored, with 1 for FPRF, so it always matches the atoms written below.
    writer.U32(1 + profile.video.size() + profile.audio.size());
    {
        // The braces limit the life of this object to the one atom, so the track profiles follow
        // as siblings and not as children.
        const auto atom = writer.Begin("FPRF");
        writer.Fields(profile.fileProfile);
    }
    for (const VideoProfile& video : profile.video)
        WriteAtom(writer, "VPRF", video);
    for (const AudioProfile& audio : profile.audio)
        WriteAtom(writer, "APRF", audio);
}

static Status Read(Atom& atom, std::vector<MetadataItem>& items)
{
    // Both atom types share this parser, but MTDF has stricter rules: no flag, and 1 to 32 bytes
    // of data in each item.
    const bool fixed = atom.type == "MTDF";
    for (uint16_t count = atom.U16(); count > 0; --count) {
        MetadataItem& item = items.emplace_back();
        uint16_t size = 0;
        uint16_t language = 0;
        atom.Fields(size, item.dataType, language, item.encoding);
        // Without this test the subtraction below could go below zero. An item of size 14 has 4
        // bytes of data. Truncated input reads as size 0 and stops here as well.
        if (size < kItemHeaderSize)
            return Status::Malformed;
        item.language = UnpackLanguage(language);
        // In MTDF the bit is ignored, so it is not set again when such an item is written.
        item.flag = !fixed && (language & kItemFlag);
        item.data = atom.Copy(size - kItemHeaderSize);
        // Asked once for the whole item, since a failed reader stays failed and hands out zeros
        // and empty data.
        if (atom.Failed() || (fixed && (item.data.empty() || item.data.size() > kMaxFixedItemSize)))
            return Status::Malformed;
    }
    return Status::Ok;
}

static void Write(AtomWriter& writer, const std::vector<MetadataItem>& items)
{
    writer.U16(items.size());
    for (const MetadataItem& item : items) {
        // The reverse of reading: 4 bytes of data give a size of 14.
        writer.U16(kItemHeaderSize + item.data.size());
        writer.U32(item.dataType);
        writer.U16(PackLanguage(item.language) | (item.flag ? kItemFlag : 0));
        writer.U16(item.encoding);
        writer.Bytes(item.data);
    }
}

// Ties each member to its atom type. Reading and writing both go by this table, so a new entry
// takes effect in both.
constexpr std::array kMetadataSchema{Slot<&Metadata::mtdf>("MTDF"), Slot<&Metadata::mtdt>("MTDT")};

Status Read(Atom& atom, Metadata& usmt, ReadContext& context)
{
    return ZM4F_ReadChildren(atom, kMetadataSchema, usmt, context);
}

void Write(AtomWriter& writer, const Metadata& usmt)
{
    ZM4F_WriteChildren(writer, kMetadataSchema, usmt);
}

} // namespace zelto::filelib
