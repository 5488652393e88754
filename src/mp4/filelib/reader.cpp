/*
 * Turns a byte source into nested, bounded readers and splits them into atoms. A Reader asks its
 * Source for bytes, and the Source refills its window when they lie outside it. NextAtom reads a
 * header and cuts the payload off as a child reader, leaving the parent at the next atom. Readers
 * share the source but have their own position and failure, so a failed child does not fail its
 * parent.
 */
#include "mp4/filelib/reader.h"

#include <algorithm>
#include <utility>

namespace zelto::filelib {
namespace {

constexpr uint64_t kReadAhead = 4096;
constexpr int kMaxDepth = 32;

} // namespace

ByteSpan Source::Load(uint64_t position, uint64_t count)
{
    if (count == 0 || m_result != Status::Ok)
        return {};
    // Four bytes at position 100 of a 1000-byte file load the remaining 900, while a request for
    // 8000 bytes loads just those.
    const uint64_t size = std::max(count, std::min(kReadAhead, m_size - position));
    // The old window points into the buffer that is about to be resized.
    m_window = {};
    if (!std::in_range<int32_t>(size)) {
        m_result = Status::OutOfMemory;
        return {};
    }
    m_buffer.resize(static_cast<size_t>(size));
    m_result = m_io->Read(position, m_buffer);
    if (m_result != Status::Ok)
        return {};
    m_windowStart = position;
    m_window = m_buffer;
    return m_window.first(static_cast<size_t>(count));
}

void Reader::Fail()
{
    m_failed = true;
    // With nothing left, loops over atoms end by themselves.
    m_position = m_end;
}

void Reader::Skip(uint64_t count)
{
    if (count > Left())
        Fail();
    else
        m_position += count;
}

Reader Reader::Range(uint64_t count)
{
    // The depth limit bounds the recursion of parsers that descend into nested atoms.
    if (count > Left() || m_depth == kMaxDepth) {
        Fail();
        return *this;
    }
    Reader range = *this;
    m_position += count;
    range.m_end = m_position;
    ++range.m_depth;
    return range;
}

ByteVector Reader::Copy(uint64_t count)
{
    const ByteSpan bytes = Bytes(count);
    return {bytes.begin(), bytes.end()};
}

std::string Reader::Text(uint64_t count)
{
    const ByteSpan bytes = Bytes(count);
    return {bytes.begin(), std::ranges::find(bytes, 0)};
}

std::optional<Atom> NextAtom(Reader& parent)
{
    // A few stray bytes at the end are no atom, and no failure either.
    if (parent.Left() < kAtomHeaderSize)
        return std::nullopt;
    const uint64_t start = parent.Position();
    uint64_t size = parent.U32();
    AtomType type = parent.Code();
    const bool openEnded = size == 0;
    if (openEnded && type.code == FourCC{})
        return std::nullopt; // QuickTime may end a list with zeros.
    if (openEnded)
        size = parent.SourceSize() - start;
    else if (size == kLargeSizeMark)
        size = parent.U64();
    if (type.code == "uuid")
        parent.Fields(type.extension);

    const uint64_t headerSize = parent.Position() - start;
    // The difference below would wrap here, but the failed parent has nothing left, so Range
    // refuses it.
    if (size < headerSize)
        parent.Fail();
    const Reader payload = parent.Range(size - headerSize);
    if (parent.Failed())
        return std::nullopt;
    return Atom{payload, type, start, openEnded};
}

} // namespace zelto::filelib
