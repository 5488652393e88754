// Assembles atoms in memory. The first failure sticks, so a writer of atoms need not return one.
// The entries of large tables are only counted here: they are written out in blocks when the atoms
// are emitted, so that the header of a movie of millions of samples never stands in memory whole.
#pragma once

#include "mp4/filelib/atom.h"

#include <functional>
#include <string_view>
#include <utility>

namespace zelto::filelib {

class AtomWriter {
public:
    // An open atom, which gets its size when the scope ends.
    class [[nodiscard]] Scope {
    public:
        Scope(AtomWriter& writer, const AtomType& type);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        AtomWriter& m_writer;
        size_t m_start;    // in the bytes held
        uint64_t m_offset; // in the bytes emitted
    };

    // Writes the entries [first, end) of a table into a block.
    using EntryWriter = std::function<void(AtomWriter& block, size_t first, size_t end)>;
    using Sink = std::function<Status(ByteSpan)>;

    explicit AtomWriter(uint32_t options = 0) : m_options(options) {}

    // The option flags of the file.
    uint32_t Options() const { return m_options; }
    Status Result() const { return m_result; }
    // The bytes held: all of them unless entries were left for Emit.
    ByteSpan Written() const { return m_bytes; }
    // What Emit hands over.
    uint64_t Size() const { return m_bytes.size() + m_entryBytes; }

    void Fail(Status status);
    void Reserve(size_t size) { m_bytes.reserve(size); }
    Scope Begin(const AtomType& type) { return {*this, type}; }

    void Bytes(ByteSpan bytes);
    void Text(std::string_view text);
    void TerminatedText(std::string_view text);

    // These keep the low bits of their value.
    void U8(uint64_t value) { Field(static_cast<uint8_t>(value)); }
    void U16(uint64_t value) { Field(static_cast<uint16_t>(value)); }
    void U32(uint64_t value) { Field(static_cast<uint32_t>(value)); }

    // Each field takes as many bytes as its type has.
    void Fields(const auto&... fields) { (Field(fields), ...); }
    void Time(uint64_t time, bool wide) { wide ? Field(time) : U32(time); }

    // Entries of entrySize bytes each, written by the function when the atoms are emitted. What
    // they refer to has to outlive this writer.
    void Entries(size_t count, size_t entrySize, EntryWriter write);

    // Hands everything over in order, in pieces of a bounded size. The first failure ends it.
    Status Emit(const Sink& sink) const;

private:
    struct DeferredEntries {
        size_t at = 0; // where they go among the bytes held
        size_t count = 0;
        size_t entrySize = 0;
        EntryWriter write;
    };

    template <std::integral T>
    void Field(T field)
    {
        for (size_t i = sizeof(T); i-- > 0;)
            m_bytes.push_back(static_cast<uint8_t>(field >> 8 * i));
    }
    template <class T, size_t N>
    void Field(const std::array<T, N>& fields)
    {
        for (const T& field : fields)
            Field(field);
    }
    void Field(FourCC field) { Field(field.value); }
    void Field(Reserved reserved);

    Status EmitEntries(const DeferredEntries& entries, const Sink& sink) const;

    uint32_t m_options;
    ByteVector m_bytes;
    std::vector<DeferredEntries> m_entries;
    uint64_t m_entryBytes = 0;
    Status m_result = Status::Ok;
};

} // namespace zelto::filelib
