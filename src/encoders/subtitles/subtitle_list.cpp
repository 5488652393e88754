#include "encoders/subtitles/subtitle_list.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace zelto {

void SubtitleList::Add(const SubtitleEntry& entry)
{
    const std::u16string_view text(entry.text, std::ranges::find(entry.text, u'\0'));
    const Style style{entry.left,   entry.top,   entry.right,
                      entry.bottom, entry.color, entry.reserved};
    // The indexes are 32 bits wide; no file that the engine reads comes near that.
    if (m_texts.size() + text.size() >= std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    if (m_styles.empty() || m_styles.back() != style)
        m_styles.push_back(style);
    m_entries.push_back({entry.start, entry.duration, static_cast<uint32_t>(m_texts.size()),
                         static_cast<uint32_t>(m_styles.size() - 1)});
    m_texts.append(text).push_back(u'\0');
    m_liveText += text.size() + 1;
}

SubtitleEntry SubtitleList::At(size_t index) const
{
    const Stored& stored = m_entries[index];
    const Style& style = m_styles[stored.style];
    SubtitleEntry entry{.start = stored.start,
                        .duration = stored.duration,
                        .left = style.left,
                        .top = style.top,
                        .right = style.right,
                        .bottom = style.bottom,
                        .color = style.color,
                        .reserved = style.reserved};
    std::ranges::copy(TextOf(stored), entry.text);
    return entry;
}

void SubtitleList::Remove(size_t index)
{
    m_liveText -= TextOf(m_entries[index]).size() + 1;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_texts.size() > 2 * m_liveText + 4096)
        Compact();
}

void SubtitleList::Clear()
{
    m_entries.clear();
    m_texts.clear();
    m_styles.clear();
    m_liveText = 0;
}

void SubtitleList::SortAndSeparate()
{
    std::ranges::stable_sort(m_entries, {}, &Stored::start);
    for (size_t next = 1; next < m_entries.size(); ++next) {
        Stored& entry = m_entries[next - 1];
        // Unsigned, it holds the distance between any two times.
        const ULONGLONG room = static_cast<ULONGLONG>(m_entries[next].start) - entry.start;
        if (std::cmp_greater(entry.duration, room))
            entry.duration = static_cast<LONGLONG>(room) - 1;
    }
}

std::u16string_view SubtitleList::TextOf(const Stored& entry) const
{
    return m_texts.c_str() + entry.text;
}

void SubtitleList::Compact()
{
    std::u16string texts;
    std::vector<Style> styles;
    texts.reserve(m_liveText);
    for (Stored& entry : m_entries) {
        const std::u16string_view text = TextOf(entry);
        entry.text = static_cast<uint32_t>(texts.size());
        texts.append(text).push_back(u'\0');
        const Style& style = m_styles[entry.style];
        if (styles.empty() || styles.back() != style)
            styles.push_back(style);
        entry.style = static_cast<uint32_t>(styles.size() - 1);
    }
    m_texts = std::move(texts);
    m_styles = std::move(styles);
}

} // namespace zelto
