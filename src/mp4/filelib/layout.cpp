/*
 * Tracks which stretches of an output file are free and writes media, headers and filler there.
 * Start comes first, followed by Keep for an existing file or WriteFileHeader for a new one.
 * AppendMedia then grows one 'mdat' inside the last region. EndMedia has to precede
 * PlaceTopLevelAtoms: it moves the last region's start behind the media, which the headers would
 * otherwise overwrite.
 */
#include "mp4/filelib/layout.h"

#include "mp4/filelib/atom_writer.h"

#include <algorithm>

namespace zelto::filelib {
namespace {

constexpr std::string_view kDefaultFiller = "zm4f ";
constexpr uint64_t kFillerBlockSize = 64 * 1024;

AtomWriter Header(FourCC type, uint64_t size)
{
    AtomWriter header;
    if (std::in_range<uint32_t>(size))
        header.Fields(static_cast<uint32_t>(size), type);
    else
        header.Fields(kLargeSizeMark, type, size);
    return header;
}

// An atom must fill its room or leave enough for a 'free' atom.
bool Fits(uint64_t size, uint64_t room)
{
    // With 100 bytes of room, 100 and 92 fit but 95 does not: the 5 bytes left could not hold an
    // atom header.
    return size == room || size + kAtomHeaderSize <= room;
}

} // namespace

void FileLayout::Start(uint64_t position, const ZM4F_OpenParams& params)
{
    m_lastRegionStart = position;
    m_filler = params.filler.empty() ? kDefaultFiller : params.filler;
    m_mediaSizeHint = params.mediaSizeHint;
}

void FileLayout::Keep(uint64_t start, uint64_t end)
{
    if (start > m_lastRegionStart)
        m_freeRegions.push_back({m_lastRegionStart, start});
    m_lastRegionStart = end;
}

bool FileLayout::IsFree(uint64_t position) const
{
    // An empty sample may stand at the very end of its 'mdat', so a region's start is not counted.
    const auto region = std::ranges::upper_bound(m_freeRegions, position, {}, &Region::end);
    // The search needs the regions in file order. With 32 to 100 free and the last region starting
    // at 300, positions 33 and 301 are free, while 32, 100 and 300 are not.
    return position > (region == m_freeRegions.end() ? m_lastRegionStart : region->start);
}

Status FileLayout::WriteFileHeader(ByteSpan ftyp, uint32_t reserve)
{
    ZM4F_RETURN_IF_FAILED(m_io.Write(m_lastRegionStart, ftyp));
    m_lastRegionStart += ftyp.size();
    m_reserve = reserve;
    return WriteFreeAtom(m_lastRegionStart, reserve);
}

Status FileLayout::BeginMedia()
{
    // A short header is followed by eight zero bytes: room for a 64-bit size, should it be needed.
    AtomWriter header = Header("mdat", m_mediaSizeHint + kLargeAtomHeaderSize);
    header.Fields(Reserved{static_cast<uint32_t>(kLargeAtomHeaderSize - header.Written().size())});
    const uint64_t start = m_lastRegionStart + m_reserve;
    ZM4F_RETURN_IF_FAILED(m_io.Write(start, header.Written()));
    m_media = {start, start + kLargeAtomHeaderSize};
    return Status::Ok;
}

Status FileLayout::AppendMedia(ByteSpan first, ByteSpan second, uint64_t& offset)
{
    if (!m_media)
        ZM4F_RETURN_IF_FAILED(BeginMedia());
    offset = m_media->end;
    ZM4F_RETURN_IF_FAILED(m_io.Write(offset, first));
    ZM4F_RETURN_IF_FAILED(m_io.Write(offset + first.size(), second));
    // The end moves only after both writes, so the next append overwrites a failed one.
    m_media->end += first.size() + second.size();
    return Status::Ok;
}

Status FileLayout::EndMedia()
{
    if (!m_media)
        return Status::Ok;
    Keep(m_media->start, m_media->end);
    // The first header rested on a size hint. If the final one is short, the second half of the 16
    // bytes set aside counts as media that no returned offset points to.
    return m_io.Write(m_media->start, Header("mdat", m_media->end - m_media->start).Written());
}

Status FileLayout::PlaceTopLevelAtoms(std::span<const AtomWriter* const> atoms)
{
    // An atom that does not fit waits for a later region, and so do those behind it, which keeps
    // their order.
    for (auto [position, end] : m_freeRegions) {
        for (; !atoms.empty() && Fits(atoms[0]->Size(), end - position); atoms = atoms.subspan(1)) {
            ZM4F_RETURN_IF_FAILED(WriteAtoms(position, *atoms[0]));
            position += atoms[0]->Size();
        }
        ZM4F_RETURN_IF_FAILED(WriteFreeAtom(position, end - position));
    }

    uint64_t position = m_lastRegionStart;
    for (const AtomWriter* atom : atoms) {
        ZM4F_RETURN_IF_FAILED(WriteAtoms(position, *atom));
        position += atom->Size();
    }
    // A provider cannot shorten its file, so whatever remains is covered.
    uint64_t fileSize = 0;
    ZM4F_RETURN_IF_FAILED(m_io.Size(fileSize));
    if (fileSize <= position)
        return Status::Ok;
    // With 3 bytes left over, an atom of 8 is written and the file grows by 5.
    return WriteFreeAtom(position, std::max<uint64_t>(fileSize - position, kAtomHeaderSize));
}

Status FileLayout::WriteFreeAtom(uint64_t position, uint64_t size)
{
    if (size == 0)
        return Status::Ok;
    const uint64_t end = position + size;
    const AtomWriter header = Header("free", size);
    ZM4F_RETURN_IF_FAILED(m_io.Write(position, header.Written()));
    position += header.Written().size();

    AtomWriter block;
    // Whole copies of the filler let the text run on from block to block. An empty filler would
    // make this loop endless, hence the default in Start.
    while (block.Written().size() < std::min(end - position, kFillerBlockSize))
        block.Text(m_filler);
    while (position < end) {
        const auto count = std::min<uint64_t>(block.Written().size(), end - position);
        ZM4F_RETURN_IF_FAILED(
            m_io.Write(position, block.Written().first(static_cast<size_t>(count))));
        position += count;
    }
    return Status::Ok;
}

Status FileLayout::WriteAtoms(uint64_t position, const AtomWriter& atoms)
{
    return atoms.Emit([&](ByteSpan bytes) {
        const Status status = m_io.Write(position, bytes);
        position += bytes.size();
        return status;
    });
}

} // namespace zelto::filelib
