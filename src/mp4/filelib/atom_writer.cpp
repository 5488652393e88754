#include "mp4/filelib/atom_writer.h"

namespace zelto::filelib {

AtomWriter::Scope::Scope(AtomWriter& writer, const AtomType& type)
    : m_writer(writer), m_start(writer.m_bytes.size())
{
    writer.Fields(Reserved{4}, type.code);
    if (type.code == "uuid")
        writer.Fields(type.extension);
}

AtomWriter::Scope::~Scope()
{
    const size_t size = m_writer.m_bytes.size() - m_start;
    if (!std::in_range<uint32_t>(size))
        m_writer.Fail(Status::OutOfMemory);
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

} // namespace zelto::filelib
