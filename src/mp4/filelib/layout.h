// Where the top-level atoms of a written file go. Media data is appended to one 'mdat'; the headers
// are placed last, each into the first free region that has room for it.
#pragma once

#include "mp4/filelib/atom_writer.h"
#include "mp4/filelib/io.h"

#include <optional>
#include <string>

namespace zelto::filelib {

class FileLayout {
public:
    explicit FileLayout(Io& io) : m_io(io) {}

    // Everything from the position on is free.
    void Start(uint64_t position, const ZM4F_OpenParams& params);
    // An atom of an existing file that has to stay. They are named in file order.
    void Keep(uint64_t start, uint64_t end);
    bool IsFree(uint64_t position) const;

    // Starts a new file with its 'ftyp' and a 'free' atom of the reserved size, unless that is 0.
    Status WriteFileHeader(ByteSpan ftyp, uint32_t reserve);

    // Appends both pieces and gives the offset of the first. After a failure neither counts.
    Status AppendMedia(ByteSpan first, ByteSpan second, uint64_t& offset);
    Status EndMedia();

    // The atoms keep their order. What they leave of a region becomes a 'free' atom.
    Status PlaceTopLevelAtoms(std::span<const AtomWriter* const> atoms);

private:
    struct Region {
        uint64_t start = 0;
        uint64_t end = 0;
    };

    Status BeginMedia();
    Status WriteFreeAtom(uint64_t position, uint64_t size);
    Status WriteAtoms(uint64_t position, const AtomWriter& atoms);

    Io& m_io;
    std::string m_filler;
    uint64_t m_mediaSizeHint = 0;
    std::vector<Region> m_freeRegions; // all but the last
    uint64_t m_lastRegionStart = 0;    // the last runs to the end of the file
    uint32_t m_reserve = 0;            // media data starts this far into the last region
    std::optional<Region> m_media;
};

} // namespace zelto::filelib
