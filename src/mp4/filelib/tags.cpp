/*
 * Keeps tags in the order of their definition and finds them by kind and name, ignoring case,
 * through a map from key to position.
 */
#include "mp4/filelib/tags.h"

#include <algorithm>

namespace zelto::filelib {
namespace {

constexpr size_t kMaxNameLength = 255;

} // namespace

ZM4F_TagRegistry::Key ZM4F_TagRegistry::MakeKey(std::string_view name, TagKind kind)
{
    // Cut as in Define, so names that differ only after 255 bytes are the same tag.
    Key key{kind, name.substr(0, kMaxNameLength)};
    std::ranges::transform(key.second, key.second.begin(), LowerCase);
    return key;
}

ZM4F_TagEntry& ZM4F_TagRegistry::Define(std::string_view name, TagKind kind, uint32_t extra,
                                        uint32_t flags)
{
    if (const auto index = Find(name, kind))
        return m_entries[*index];
    m_entries.push_back({kind, flags, std::string{name.substr(0, kMaxNameLength)}, extra});
    m_indexes.emplace(MakeKey(name, kind), static_cast<uint32_t>(m_entries.size() - 1));
    return m_entries.back();
}

std::optional<uint32_t> ZM4F_TagRegistry::Find(std::string_view name, TagKind kind) const
{
    const auto found = m_indexes.find(MakeKey(name, kind));
    return found == m_indexes.end() ? std::nullopt : std::optional{found->second};
}

void ZM4F_TagRegistry::Clear() noexcept
{
    m_entries.clear();
    m_indexes.clear();
}

void AddValue(ZM4F_TagEntry& tag, ByteVector bytes, uint32_t extra)
{
    if (!(tag.flags & kTagBinary)) {
        if (bytes.empty())
            bytes.push_back(0);
        // This overwrites rather than appends: "abc" without a terminator becomes "ab". An empty
        // text becomes a lone zero byte.
        bytes.back() = 0;
    }
    tag.values.push_back({std::move(bytes), extra});
}

} // namespace zelto::filelib
