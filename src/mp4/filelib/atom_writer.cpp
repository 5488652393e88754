/*
 * Builds nested atoms in one vector of bytes, with a Scope that leaves room for the size and fills
 * it in at its end. Entries only notes where a table belongs and adds its length to the total, so
 * the sizes are right before any entry exists. Emit then alternates between the held bytes and the
 * tables, which it produces block by block.
 */
#include "mp4/filelib/atom_writer.h"

#include <algorithm>
#include <cassert>

namespace zelto::filelib {
namespace {

// Small enough to stay in the cache between being written and being handed over.
constexpr size_t kBlockSize = 64 * 1024;

} // namespace

AtomWriter::Scope::Scope(AtomWriter& writer, const AtomType& type)
    : m_writer(writer), m_start(writer.m_bytes.size()), m_offset(writer.Size())
{
    writer.Fields(Reserved{4}, type.code);
    if (type.code == "uuid")
        writer.Fields(type.extension);
}

AtomWriter::Scope::~Scope()
{
    const uint64_t size = m_writer.Size() - m_offset;
    // The size field has 32 bits, and large atoms are not written, so a size beyond that fails the
    // whole writer.
    if (!std::in_range<uint32_t>(size))
        m_writer.Fail(Status::OutOfMemory);
    // The place is kept as an index because the vector may have moved since the scope began. A
    // size of 0x1234 is stored as 00 00 12 34.
    for (size_t i = 0; i < 4; ++i)
        m_writer.m_bytes[m_start + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
}

void AtomWriter::Fail(Status status)
{
    if (m_result == Status::Ok)
        m_result = status;
}

void AtomWriter::Bytes(ByteSpan bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void AtomWriter::Text(std::string_view text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void AtomWriter::TerminatedText(std::string_view text)
{
    Text(text);
    U8(0);
}

void AtomWriter::Field(Reserved reserved)
{
    m_bytes.resize(m_bytes.size() + reserved.size);
}

void AtomWriter::Entries(size_t count, size_t entrySize, EntryWriter write)
{
    if (count == 0)
        return;
    m_entries.push_back({m_bytes.size(), count, entrySize, std::move(write)});
    m_entryBytes += uint64_t{count} * entrySize;
}

Status AtomWriter::EmitEntries(const DeferredEntries& entries, const Sink& sink) const
{
    // Entries of 12 bytes go out 5461 at a time, 65'532 bytes; one larger than a block goes alone.
    // The entry size must not be 0.
    const size_t perBlock = std::max<size_t>(1, kBlockSize / entries.entrySize);
    AtomWriter block;
    block.Reserve(perBlock * entries.entrySize);
    for (size_t first = 0; first < entries.count; first += perBlock) {
        const size_t end = std::min(entries.count, first + perBlock);
        block.m_bytes.clear();
        entries.write(block, first, end);
        assert(block.m_bytes.size() == (end - first) * entries.entrySize);
        ZM4F_RETURN_IF_FAILED(sink(block.Written()));
    }
    return Status::Ok;
}

Status AtomWriter::Emit(const Sink& sink) const
{
    ZM4F_RETURN_IF_FAILED(m_result);
    const ByteSpan held = m_bytes;
    size_t done = 0;
    for (const DeferredEntries& entries : m_entries) {
        ZM4F_RETURN_IF_FAILED(sink(held.subspan(done, entries.at - done)));
        ZM4F_RETURN_IF_FAILED(EmitEntries(entries, sink));
        // Table bytes are not among those held, so the position does not count them.
        done = entries.at;
    }
    return sink(held.subspan(done));
}

} // namespace zelto::filelib
