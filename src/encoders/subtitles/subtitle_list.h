// The entries of a subtitle engine, held compactly. As public records a file of short cues would
// take a hundred times its size, so each entry keeps its times and two indexes: its text lies in
// one buffer shared by all, its placement and colour, alike for nearly every entry, in a table.
// An entry in which cues are stacked keeps, in place of a text, the latest of those cues, and its
// text is made when it is asked for: stacked texts written out would take far more than the file.
// The engine's lock guards it.
#pragma once

#include <zelto/subtitles.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelto {

class SubtitleList {
public:
    /// The most cues that an entry stacks: the latest of those on show.
    static constexpr size_t kMostStacked = 16;

    size_t Size() const { return m_entries.size(); }
    void Reserve(size_t count) { m_entries.reserve(count); }
    void Add(const SubtitleEntry& entry);
    SubtitleEntry At(size_t index) const;
    void Remove(size_t index);
    void Clear();
    // Sorts by start time, keeping the order of equal starts. Cues that overlap are shown together:
    // the list becomes a run of entries that do not overlap, one for each stretch of time in which
    // the same cues are on show, their texts stacked. A cue without a duration stays as it is.
    // Entries added to a stacked list are stacked with its cues, as if all had come at once; once
    // one of its stretches is removed, the stretches left are cues in their own right.
    void SortAndStack();

private:
    struct Style {
        bool operator==(const Style&) const = default;
        float left, top, right, bottom;
        DWORD color, reserved;
    };
    struct Stored {
        LONGLONG start, duration;
        // Where its terminated text starts in m_texts; with kStacked, the index in m_cues of the
        // latest cue that the entry stacks.
        uint32_t text;
        uint32_t style;
    };
    static constexpr uint32_t kStacked = uint32_t{1} << 31;

    // Finds the cues on show at a time among those sorted by start, with the latest end of each
    // run of them.
    class ShowIndex {
    public:
        void Build(std::span<const Stored> cues);
        void Clear() { *this = {}; }
        // The latest of the cues before `before` that is still on show at `time`.
        std::optional<size_t> LatestBefore(std::span<const Stored> cues, size_t before,
                                           LONGLONG time) const;

    private:
        std::vector<LONGLONG> m_ends; // a tree over the runs, the root at 1
        size_t m_leaves = 0;
    };

    static bool IsStacked(const Stored& entry) { return entry.text & kStacked; }
    // The entries for sorted cues, one for each stretch between two of the times.
    static std::vector<Stored> Stretches(std::span<const Stored> cues,
                                         std::span<const LONGLONG> times, const ShowIndex& shown);
    std::u16string_view PlainText(const Stored& entry) const;
    std::u16string TextOf(const Stored& entry) const;
    std::u16string StackedText(size_t latest, LONGLONG time) const;
    uint32_t AddText(std::u16string_view text);
    // Writes out the texts of stacked entries, so that they no longer need m_cues. If memory runs
    // out part way, the entries not yet written out stay stacked, and show the same.
    void Unstack();
    void CountLiveText();
    // Drops the texts and styles of removed entries once they outweigh the rest; all or nothing.
    void Compact();

    std::vector<Stored> m_entries;
    // The cues that the stacked entries show, sorted by start; their texts are never stacked.
    std::vector<Stored> m_cues;
    size_t m_stackedCount = 0; // the entries, at the front, that the last stack made of m_cues
    ShowIndex m_shown;
    std::u16string m_texts;
    std::vector<Style> m_styles;
    size_t m_liveText = 0; // letters of m_texts that entries and cues still use, with terminators
};

} // namespace zelto
