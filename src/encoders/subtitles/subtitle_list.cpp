#include "encoders/subtitles/subtitle_list.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <new>
#include <unordered_map>
#include <utility>

namespace zelto {
namespace {

constexpr LONGLONG kNever = std::numeric_limits<LONGLONG>::min();
// The cues of a run are searched one by one, which costs less than a tree that reaches each.
constexpr size_t kRun = 16;

LONGLONG EndOf(LONGLONG start, LONGLONG duration)
{
    constexpr LONGLONG kLast = std::numeric_limits<LONGLONG>::max();
    return start > 0 && duration > kLast - start ? kLast : start + duration;
}

// For a cue that has started by `time`.
bool IsOnShow(LONGLONG start, LONGLONG duration, LONGLONG time)
{
    return duration > 0 && EndOf(start, duration) > time;
}

} // namespace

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
    // Without one of its stretches the stack no longer follows from its cues: what is left stands
    // for itself from now on.
    if (!m_cues.empty() && index < m_stackedCount)
        Unstack();
    if (!IsStacked(m_entries[index]))
        m_liveText -= PlainText(m_entries[index]).size() + 1;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_texts.size() <= 2 * m_liveText + 4096)
        return;
    try {
        Compact();
    } catch (const std::bad_alloc&) {
        // Compacting only gives memory back; without the memory for it the texts stay as they are.
    }
}

void SubtitleList::Clear()
{
    m_entries.clear();
    m_cues.clear();
    m_shown.Clear();
    m_texts.clear();
    m_styles.clear();
    m_liveText = 0;
    m_stackedCount = 0;
}

void SubtitleList::SortAndStack()
{
    // A stack is made again from its cues, so that the order in which they show does not depend
    // on which of them came in a later stack.
    std::vector<Stored> restacked;
    if (!m_cues.empty()) {
        restacked.reserve(m_cues.size() + m_entries.size() - m_stackedCount);
        restacked = m_cues;
        restacked.insert(restacked.end(),
                         m_entries.begin() + static_cast<std::ptrdiff_t>(m_stackedCount),
                         m_entries.end());
    }
    std::vector<Stored>& cues = m_cues.empty() ? m_entries : restacked;
    std::ranges::stable_sort(cues, {}, &Stored::start);
    std::vector<LONGLONG> times;
    bool overlaps = false;
    LONGLONG shownUntil = kNever;
    for (const Stored& entry : cues) {
        if (entry.duration <= 0)
            continue;
        const LONGLONG end = EndOf(entry.start, entry.duration);
        overlaps |= entry.start < shownUntil;
        shownUntil = std::max(shownUntil, end);
        times.insert(times.end(), {entry.start, end});
    }
    std::ranges::sort(times);
    times.erase(std::unique(times.begin(), times.end()), times.end());

    // The list stays as it is until the new one is whole, in case memory runs out.
    ShowIndex shown;
    shown.Build(cues);
    std::vector<Stored> stacked = Stretches(cues, times, shown);
    if (overlaps) {
        m_cues = std::move(cues);
        m_shown = std::move(shown);
    } else {
        m_cues = {};
        m_shown.Clear();
    }
    m_entries = std::move(stacked);
    m_stackedCount = m_entries.size();
    CountLiveText();
}

// A sweep over the times at which a cue starts or ends. The cues on show between two of them are
// the cues that have started and not yet ended; the earliest of them gives the entry its place,
// and the latest is found through the index, so that no stretch looks at every cue on show.
std::vector<SubtitleList::Stored> SubtitleList::Stretches(std::span<const Stored> cues,
                                                          std::span<const LONGLONG> times,
                                                          const ShowIndex& shown)
{
    std::vector<Stored> stretches;
    stretches.reserve(cues.size());
    size_t next = 0, earliest = 0;
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const LONGLONG from = times[i], to = times[i + 1];
        for (; next < cues.size() && cues[next].start <= from; ++next) {
            if (cues[next].duration <= 0)
                stretches.push_back(cues[next]);
        }
        // No cue before the earliest on show can be on show again, as time only goes on.
        while (earliest < next && !IsOnShow(cues[earliest].start, cues[earliest].duration, from))
            ++earliest;
        if (earliest == next)
            continue;
        Stored& entry = stretches.emplace_back(cues[earliest]);
        entry.start = from;
        entry.duration = to - from;
        if (const size_t latest = *shown.LatestBefore(cues, next, from); latest != earliest)
            entry.text = kStacked | static_cast<uint32_t>(latest);
    }
    stretches.insert(stretches.end(), cues.begin() + static_cast<std::ptrdiff_t>(next), cues.end());
    return stretches;
}

void SubtitleList::Unstack()
{
    for (Stored& entry : m_entries) {
        if (IsStacked(entry))
            entry.text = AddText(StackedText(entry.text & ~kStacked, entry.start));
    }
    m_cues = {};
    m_shown.Clear();
    CountLiveText();
}

// The texts of the latest cues on show, the latest on top: a cue that is already there stays in
// its place at the bottom. Whole texts that would not fit an entry are left out.
std::u16string SubtitleList::StackedText(size_t latest, LONGLONG time) const
{
    std::u16string text;
    std::optional<size_t> cue = latest;
    for (size_t taken = 0; cue && taken < kMostStacked;
         ++taken, cue = m_shown.LatestBefore(m_cues, *cue, time)) {
        const std::u16string_view more = PlainText(m_cues[*cue]);
        const bool breaks = !text.empty() && text.back() != u'\n';
        if (more.empty() || text.size() + breaks + more.size() >= std::size(SubtitleEntry{}.text))
            continue;
        if (breaks)
            text += u'\n';
        text += more;
    }
    return text;
}

uint32_t SubtitleList::AddText(std::u16string_view text)
{
    // An index has 31 bits; no file that the engine reads comes near that.
    if (m_texts.size() + text.size() >= kStacked)
        throw std::bad_alloc();
    const auto at = static_cast<uint32_t>(m_texts.size());
    m_texts.append(text).push_back(u'\0');
    return at;
}

std::u16string_view SubtitleList::PlainText(const Stored& entry) const
{
    return m_texts.c_str() + entry.text;
}

std::u16string SubtitleList::TextOf(const Stored& entry) const
{
    return IsStacked(entry) ? StackedText(entry.text & ~kStacked, entry.start)
                            : std::u16string(PlainText(entry));
}

void SubtitleList::CountLiveText()
{
    m_liveText = 0;
    for (const std::vector<Stored>* list : {&m_cues, &m_entries}) {
        for (const Stored& entry : *list) {
            if (!IsStacked(entry))
                m_liveText += PlainText(entry).size() + 1;
        }
    }
}

void SubtitleList::Compact()
{
    constexpr uint32_t kUnmoved = std::numeric_limits<uint32_t>::max();
    std::u16string texts;
    std::vector<Style> styles;
    std::unordered_map<uint32_t, uint32_t> movedTexts;
    std::vector<uint32_t> movedStyles(m_styles.size(), kUnmoved);
    texts.reserve(m_liveText);
    const auto move = [&](Stored& entry) {
        if (!IsStacked(entry)) {
            const auto [moved, isNew] =
                movedTexts.try_emplace(entry.text, static_cast<uint32_t>(texts.size()));
            if (isNew)
                texts.append(PlainText(entry)).push_back(u'\0');
            entry.text = moved->second;
        }
        uint32_t& style = movedStyles[entry.style];
        if (style == kUnmoved) {
            style = static_cast<uint32_t>(styles.size());
            styles.push_back(m_styles[entry.style]);
        }
        entry.style = style;
    };
    // Nothing changes until all has moved, in case memory runs out.
    std::vector<Stored> cues = m_cues, entries = m_entries;
    std::ranges::for_each(cues, move);
    std::ranges::for_each(entries, move);
    m_cues = std::move(cues);
    m_entries = std::move(entries);
    m_texts = std::move(texts);
    m_styles = std::move(styles);
    CountLiveText();
}

void SubtitleList::ShowIndex::Build(std::span<const Stored> cues)
{
    const size_t runs = (cues.size() + kRun - 1) / kRun;
    // A leaf more than the runs, so that a search may start just after the last cue.
    m_leaves = std::bit_ceil(runs + 1);
    m_ends.assign(2 * m_leaves, kNever);
    for (size_t i = 0; i < cues.size(); ++i) {
        if (cues[i].duration > 0) {
            LONGLONG& end = m_ends[m_leaves + i / kRun];
            end = std::max(end, EndOf(cues[i].start, cues[i].duration));
        }
    }
    for (size_t node = m_leaves - 1; node >= 1; --node)
        m_ends[node] = std::max(m_ends[2 * node], m_ends[2 * node + 1]);
}

std::optional<size_t> SubtitleList::ShowIndex::LatestBefore(std::span<const Stored> cues,
                                                            size_t before, LONGLONG time) const
{
    const auto latestIn = [&](size_t from, size_t to) -> std::optional<size_t> {
        for (size_t i = to; i > from;) {
            if (--i; IsOnShow(cues[i].start, cues[i].duration, time))
                return i;
        }
        return {};
    };
    const size_t run = before / kRun;
    if (const std::optional<size_t> found = latestIn(run * kRun, before))
        return found;
    // Up from the run's leaf to the first subtree on its left that ends after the time, then down
    // its right side to the last run that does.
    size_t node = m_leaves + run;
    for (; node > 1 && !(node % 2 == 1 && m_ends[node - 1] > time); node /= 2)
        ;
    if (node <= 1)
        return {};
    for (--node; node < m_leaves;)
        node = m_ends[2 * node + 1] > time ? 2 * node + 1 : 2 * node;
    const size_t found = node - m_leaves;
    return latestIn(found * kRun, std::min(cues.size(), (found + 1) * kRun));
}

} // namespace zelto
