// The entries of a subtitle engine, held compactly. As public records a file of short cues would
// take a hundred times its size, so each entry keeps its times and two indexes: its text lies in
// one buffer shared by all, its placement and colour, alike for nearly every entry, in a table.
// The engine's lock guards it.
#pragma once

#include <zelto/subtitles.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

class SubtitleList {
public:
    size_t Size() const { return m_entries.size(); }
    void Reserve(size_t count) { m_entries.reserve(count); }
    void Add(const SubtitleEntry& entry);
    SubtitleEntry At(size_t index) const;
    void Remove(size_t index);
    void Clear();
    // Sorts by start time, keeping the order of equal starts. Cues that overlap are shown together:
    // the list becomes a run of entries that do not overlap, one for each stretch of time in which
    // the same cues are on show, their texts stacked. A cue without a duration stays as it is.
    void SortAndStack();

private:
    struct Style {
        bool operator==(const Style&) const = default;
        float left, top, right, bottom;
        DWORD color, reserved;
    };
    struct Stored {
        LONGLONG start, duration;
        uint32_t text; // where its terminated text starts in m_texts
        uint32_t style;
    };

    std::u16string_view TextOf(const Stored& entry) const;
    uint32_t AddText(std::u16string_view text);
    uint32_t StackTexts(std::span<const Stored* const> shown);
    // Drops the texts and styles of removed entries once they outweigh the rest.
    void Compact();

    std::vector<Stored> m_entries;
    std::u16string m_texts;
    std::vector<Style> m_styles;
    size_t m_liveText = 0; // letters of m_texts that entries still use, terminators included
};

} // namespace zelto
