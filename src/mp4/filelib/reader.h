// The bounded reader under the MP4, AVI and ASF parsers.
#pragma once

#include "mp4/filelib/atom.h"
#include "mp4/filelib/io.h"

#include <bit>
#include <optional>
#include <string>

namespace zelto::filelib {

// The bytes of a file, seen through a window that moves as needed, or bytes in memory.
class Source {
public:
    Source(Io& io, uint64_t size) : m_io(&io), m_size(size) {}
    explicit Source(ByteSpan memory) : m_size(memory.size()), m_window(memory) {}
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    uint64_t Size() const { return m_size; }
    // The provider's first failure. Nothing is loaded after it.
    Status Result() const { return m_result; }

    // The range lies within the size. The bytes last until the next call; a failure gives none.
    ByteSpan Fetch(uint64_t position, uint64_t count)
    {
        if (position < m_windowStart || position + count > m_windowStart + m_window.size())
            return Load(position, count);
        return m_window.subspan(static_cast<size_t>(position - m_windowStart),
                                static_cast<size_t>(count));
    }

private:
    ByteSpan Load(uint64_t position, uint64_t count);

    Io* m_io = nullptr;
    uint64_t m_size;
    uint64_t m_windowStart = 0;
    ByteSpan m_window;
    ByteVector m_buffer;
    Status m_result = Status::Ok;
};

// Reads a range of a source and cannot leave it. What lies beyond the end reads as zero and fails
// the reader for good, so a parser may read a whole record and ask once. A copy reads on its own.
class Reader {
public:
    explicit Reader(Source& source, std::endian order = std::endian::big)
        : m_source(&source), m_end(source.Size()), m_order(order)
    {
    }

    uint64_t Position() const { return m_position; }
    uint64_t End() const { return m_end; }
    uint64_t Left() const { return m_end - m_position; }
    uint64_t SourceSize() const { return m_source->Size(); }
    bool Failed() const { return m_failed; }
    // Whether so many entries fit into what is left: to be asked before a count is believed.
    bool Holds(uint64_t count, uint64_t entrySize) const { return count <= Left() / entrySize; }

    void Fail();
    void Skip(uint64_t count);
    // Moves past the next bytes and returns a reader of them. Ranges nest only so deep.
    Reader Range(uint64_t count);
    // Loads what is left with one read.
    void Preload() const { m_source->Fetch(m_position, Left()); }

    // The bytes last until the source is read again.
    ByteSpan Bytes(uint64_t count)
    {
        const ByteSpan bytes = count <= Left() ? m_source->Fetch(m_position, count) : ByteSpan{};
        m_position += bytes.size();
        if (bytes.size() != count)
            Fail();
        return bytes;
    }
    ByteVector Copy(uint64_t count);
    // So many bytes, up to the first zero among them.
    std::string Text(uint64_t count);

    uint8_t U8() { return Number<uint8_t>(m_order); }
    uint16_t U16() { return Number<uint16_t>(m_order); }
    uint32_t U32() { return Number<uint32_t>(m_order); }
    uint64_t U64() { return Number<uint64_t>(m_order); }
    FourCC Code() { return FourCC{Number<uint32_t>(std::endian::big)}; }

    // Each field takes as many bytes as its type has.
    void Fields(auto&&... fields) { (Field(fields), ...); }
    void Time(uint64_t& time, bool wide) { time = wide ? U64() : U32(); }

private:
    template <std::unsigned_integral T>
    T Number(std::endian order)
    {
        const ByteSpan bytes = Bytes(sizeof(T));
        if (bytes.empty())
            return 0;
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>(value << 8 |
                                   bytes[order == std::endian::big ? i : sizeof(T) - 1 - i]);
        return value;
    }

    template <std::integral T>
    void Field(T& field)
    {
        field = static_cast<T>(Number<std::make_unsigned_t<T>>(m_order));
    }
    template <class T, size_t N>
    void Field(std::array<T, N>& fields)
    {
        for (T& field : fields)
            Field(field);
    }
    void Field(FourCC& field) { field = Code(); }
    void Field(Reserved reserved) { Skip(reserved.size); }

    Source* m_source;
    uint64_t m_position = 0;
    uint64_t m_end;
    std::endian m_order;
    int m_depth = 0;
    bool m_failed = false;
};

// The payload of an atom.
struct Atom : Reader {
    AtomType type;
    uint64_t start = 0;
    bool openEnded = false; // its size field says "to the end of the file"
};

// Takes the next atom from its parent. One that does not fit there fails the parent.
std::optional<Atom> NextAtom(Reader& parent);

} // namespace zelto::filelib
