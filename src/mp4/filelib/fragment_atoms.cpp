// 'mvex' and 'moof'. The samples of fragments join the ordinary tables, a chunk for each run.

#include "mp4/filelib/atoms.h"

namespace zelto::filelib {
namespace {

// The flags of 'tfhd'.
constexpr uint32_t kHasBaseOffset = 0x01;
constexpr uint32_t kHasDescription = 0x02;
constexpr uint32_t kHasDefaultDuration = 0x08;
constexpr uint32_t kHasDefaultSize = 0x10;
constexpr uint32_t kHasDefaultFlags = 0x20;
constexpr uint32_t kBaseIsFragmentStart = 0x20000;

// The flags of 'trun'.
constexpr uint32_t kHasDataOffset = 0x001;
constexpr uint32_t kHasFirstFlags = 0x004;
constexpr uint32_t kHasDurations = 0x100;
constexpr uint32_t kHasSizes = 0x200;
constexpr uint32_t kHasFlags = 0x400;
constexpr uint32_t kHasCompositionOffsets = 0x800;
constexpr uint32_t kSampleFields = kHasDurations | kHasSizes | kHasFlags | kHasCompositionOffsets;

// In the flags of a sample.
constexpr uint32_t kNotSync = 0x10000;

// Consumes four bytes only when the field is present, so calls have to follow the order in which
// the fields are stored.
uint32_t ReadIf(Atom& atom, bool present, uint32_t otherwise)
{
    return present ? atom.U32() : otherwise;
}

// One reader serves a whole 'moof', because m_offset carries on from run to run and from one track
// fragment to the next. The sample budget is the caller's variable, so what is spent here stays
// spent for later fragments.
class FragmentReader {
public:
    FragmentReader(Movie& movie, uint64_t start, uint64_t& sampleBudget)
        : m_movie(movie), m_sampleBudget(sampleBudget), m_start(start), m_offset(start)
    {
    }

    Status ReadTrackFragment(Atom& traf)
    {
        m_track = nullptr;
        // Without a base in its header, a track fragment counts from where the data of the one
        // before ended, or from the start of the 'moof' if it is the first.
        m_base = m_offset;
        while (auto atom = NextAtom(traf)) {
            if (atom->type == "tfhd")
                ZM4F_RETURN_IF_FAILED(ReadHeader(*atom));
            else if (atom->type == "trun")
                ZM4F_RETURN_IF_FAILED(ReadRun(*atom));
        }
        return Status::Ok;
    }

private:
    Status ReadHeader(Atom& tfhd)
    {
        const uint32_t flags = tfhd.U32();
        const uint32_t trackId = tfhd.U32();
        // Testing with contains first keeps the lookup by index below from inserting defaults for
        // an unknown track.
        if (!m_movie.mvex || !m_movie.mvex->trackDefaults.contains(trackId))
            return Status::Missing;
        const FragmentDefaults& trex = m_movie.mvex->trackDefaults[trackId];
        // If no track has this id, the failure is reported by the first run that needs it.
        m_track = m_movie.FindTrack(trackId);
        if (flags & kHasBaseOffset)
            m_base = m_offset = tfhd.U64();
        else if (flags & kBaseIsFragmentStart)
            m_base = m_offset = m_start;
        // Braced initialisers are evaluated from left to right, which keeps these reads in stored
        // order. An explicit base offset, if present, has to be consumed before them.
        m_defaults = {.description = ReadIf(tfhd, flags & kHasDescription, trex.description),
                      .duration = ReadIf(tfhd, flags & kHasDefaultDuration, trex.duration),
                      .size = ReadIf(tfhd, flags & kHasDefaultSize, trex.size),
                      .flags = ReadIf(tfhd, flags & kHasDefaultFlags, trex.flags)};
        return Status::Ok;
    }

    Status ReadRun(Atom& trun)
    {
        if (!m_track)
            return Status::Missing;
        const uint32_t flags = trun.U32();
        const uint32_t count = trun.U32();
        // Leaves before a chunk is entered, so the tables get no chunk without samples.
        if (count == 0)
            return Status::Ok;
        // The offset is signed and counts from the base, not from the end of the last run: with a
        // base of 5000 and a stored 0xFFFFFF9C, which is -100, the run starts at 4900.
        if (flags & kHasDataOffset)
            m_offset = m_base + static_cast<int32_t>(trun.U32());
        uint32_t defaultFlags = ReadIf(trun, flags & kHasFirstFlags, m_defaults.flags);

        // Each field present takes four bytes per sample: with durations and sizes an entry has 8
        // bytes, so 100 samples need 800 bytes left in the atom. With no such fields the entry
        // size is 0 and only the budget limits the count.
        const uint64_t entrySize = sizeof(uint32_t) * std::popcount(flags & kSampleFields);
        if (count > m_sampleBudget || count * entrySize > trun.Left())
            return Status::Malformed;
        m_sampleBudget -= count;

        m_track->tables.chunkOffsets.push_back(m_offset);
        // The count is entered ahead of the samples; the loop has no early return, so that as many
        // follow.
        m_track->tables.EndChunk(count, m_defaults.description);
        for (uint32_t i = 0; i < count; ++i) {
            SampleRun sample;
            sample.duration = ReadIf(trun, flags & kHasDurations, m_defaults.duration);
            sample.size = ReadIf(trun, flags & kHasSizes, m_defaults.size);
            sample.sync = !(ReadIf(trun, flags & kHasFlags, defaultFlags) & kNotSync);
            sample.compositionOffset = ReadIf(trun, flags & kHasCompositionOffsets, 0);
            m_track->Append(sample);
            // Samples of 100, 200 and 50 bytes from 4900 leave this at 5250, where a following run
            // without a data offset begins.
            m_offset += sample.size;
            // The special flags hold for the first sample only; from the second on the track's
            // defaults apply again.
            defaultFlags = m_defaults.flags;
        }
        return Status::Ok;
    }

    Movie& m_movie;
    uint64_t& m_sampleBudget;
    uint64_t m_start;
    uint64_t m_base = 0;
    uint64_t m_offset; // of the next sample
    Track* m_track = nullptr;
    FragmentDefaults m_defaults;
};

} // namespace

Status Read(Atom& atom, MovieExtends& mvex)
{
    while (auto child = NextAtom(atom)) {
        // The top byte of this word is the version; version 1 stores the duration of 'mehd' in 64
        // bits.
        const bool wide = child->U32() >> kVersionShift == 1;
        if (child->type == "mehd") {
            child->Time(mvex.duration, wide);
        } else if (child->type == "trex") {
            uint32_t trackId = 0;
            FragmentDefaults trex;
            child->Fields(trackId, trex.description, trex.duration, trex.size, trex.flags);
            // If a track id occurs twice, emplace keeps the first defaults.
            mvex.trackDefaults.emplace(trackId, trex);
        }
    }
    return Status::Ok;
}

Status ReadFragment(Atom& atom, Movie& movie, uint64_t& sampleBudget)
{
    FragmentReader reader{movie, atom.start, sampleBudget};
    while (auto child = NextAtom(atom)) {
        if (child->type == "traf")
            ZM4F_RETURN_IF_FAILED(reader.ReadTrackFragment(*child));
    }
    return Status::Ok;
}

} // namespace zelto::filelib
