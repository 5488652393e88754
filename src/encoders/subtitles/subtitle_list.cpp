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
    const uint32_t at = AddText(text);
    if (m_styles.empty() || m_styles.back() != style)
        m_styles.push_back(style);
    m_entries.push_back(
        {entry.start, entry.duration, at, static_cast<uint32_t>(m_styles.size() - 1)});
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

namespace {

LONGLONG EndOf(LONGLONG start, LONGLONG duration)
{
    constexpr LONGLONG kLast = std::numeric_limits<LONGLONG>::max();
    return start > 0 && duration > kLast - start ? kLast : start + duration;
}

} // namespace

void SubtitleList::SortAndStack()
{
    std::ranges::stable_sort(m_entries, {}, &Stored::start);
    const auto end = [](const Stored& cue) { return EndOf(cue.start, cue.duration); };
    std::vector<LONGLONG> times;
    for (const Stored& entry : m_entries) {
        if (entry.duration > 0)
            times.insert(times.end(), {entry.start, end(entry)});
    }
    std::ranges::sort(times);
    times.erase(std::unique(times.begin(), times.end()), times.end());

    std::vector<Stored> stacked;
    std::vector<const Stored*> shown;
    auto next = m_entries.begin();
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const LONGLONG from = times[i], to = times[i + 1];
        for (; next != m_entries.end() && next->start <= from; ++next) {
            if (next->duration > 0)
                shown.push_back(&*next);
            else
                stacked.push_back(*next);
        }
        std::erase_if(shown, [&](const Stored* cue) { return end(*cue) <= from; });
        if (shown.empty())
            continue;
        Stored& entry = stacked.emplace_back(*shown.front());
        entry.start = from;
        entry.duration = to - from;
        if (shown.size() > 1)
            entry.text = StackTexts(shown);
    }
    stacked.insert(stacked.end(), next, m_entries.end());
    m_entries = std::move(stacked);
    m_liveText = 0;
    for (const Stored& entry : m_entries)
        m_liveText += TextOf(entry).size() + 1;
}

// The texts of the cues on show, the latest on top: a cue that is already there stays in its place
// at the bottom. Whole texts that would not fit an entry are left out.
uint32_t SubtitleList::StackTexts(std::span<const Stored* const> shown)
{
    std::u16string text;
    for (auto cue = shown.rbegin(); cue != shown.rend(); ++cue) {
        const std::u16string_view more = TextOf(**cue);
        const bool breaks = !text.empty() && text.back() != u'\n';
        if (more.empty() || text.size() + breaks + more.size() >= std::size(SubtitleEntry{}.text))
            continue;
        if (breaks)
            text += u'\n';
        text += more;
    }
    return AddText(text);
}

uint32_t SubtitleList::AddText(std::u16string_view text)
{
    // The indexes are 32 bits wide; no file that the engine reads comes near that.
    if (m_texts.size() + text.size() >= std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    const auto at = static_cast<uint32_t>(m_texts.size());
    m_texts.append(text).push_back(u'\0');
    return at;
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
