// The metadata items of a movie, whichever atoms they came from.
#pragma once

#include "mp4/filelib/filelib.h"

#include <deque>
#include <map>
#include <optional>

namespace zelto::filelib {

class ZM4F_TagRegistry {
public:
    // A tag of that name and kind that exists stays as it is. Entries never move.
    ZM4F_TagEntry& Define(std::string_view name, TagKind kind, uint32_t extra, uint32_t flags);
    std::optional<uint32_t> Find(std::string_view name, TagKind kind) const;

    ZM4F_TagEntry& At(uint32_t index) { return m_entries[index]; }
    const std::deque<ZM4F_TagEntry>& Entries() const { return m_entries; }
    void Clear() noexcept;

private:
    using Key = std::pair<TagKind, std::string>;
    static Key MakeKey(std::string_view name, TagKind kind);

    std::deque<ZM4F_TagEntry> m_entries;
    std::map<Key, uint32_t> m_indexes;
};

// The last byte of a text value is taken for its terminator.
void AddValue(ZM4F_TagEntry& tag, ByteVector bytes, uint32_t extra = 0);

} // namespace zelto::filelib
