// The tables that locate and time the samples of a track. Samples are numbered from 1, as in files.
#pragma once

#include "mp4/filelib/types.h"

#include <deque>
#include <optional>

namespace zelto::filelib {

// A table grows by blocks: it never holds much more than it uses, and never moves.
template <class Entry>
using Table = std::deque<Entry>;

struct Run {
    uint32_t count = 0;
    uint32_t value = 0;

    bool operator==(const Run&) const = default;
};

// One value for each sample, run-length coded.
struct RunTable {
    Table<Run> runs;

    void Append(uint32_t count, uint32_t value);
    uint64_t SampleCount() const;
};

// Hands out the values of a run table one by one, and zeros after them.
class RunCursor {
public:
    explicit RunCursor(const RunTable& table) : m_next(table.runs.begin()), m_end(table.runs.end())
    {
    }

    uint32_t Next();

private:
    Table<Run>::const_iterator m_next;
    Table<Run>::const_iterator m_end;
    Run m_run;
};

struct ChunkRun {
    uint32_t firstChunk = 1;
    uint32_t samplesPerChunk = 1;
    uint32_t description = 1;

    bool operator==(const ChunkRun&) const = default;
};

struct SampleSizes {
    uint32_t constant = 0; // 0 when the sizes are listed
    uint32_t count = 0;
    Table<uint32_t> listed;

    void Append(uint32_t samples, uint32_t size);
    // The index counts from 0; beyond the count the size is 0.
    uint32_t At(uint32_t index) const;
};

// Four bytes for each offset: the high word seldom changes, and is kept only where it does.
class OffsetTable {
public:
    size_t size() const { return m_lowWords.size(); }
    bool empty() const { return m_lowWords.empty(); }
    uint64_t operator[](size_t index) const;
    void push_back(uint64_t offset);

    bool Needs64Bits() const { return !m_highWords.empty(); }

private:
    struct HighWord {
        size_t firstIndex = 0;
        uint32_t value = 0;
    };

    Table<uint32_t> m_lowWords;
    std::vector<HighWord> m_highWords; // 0 before the first
};

struct Chunk {
    uint32_t index = 0; // from 0
    uint32_t run = 0;   // its entry in the chunk runs
    uint32_t samples = 0;
};

// Consecutive samples that are alike.
struct SampleRun {
    uint32_t count = 1;
    uint32_t size = 0;
    uint32_t duration = 0;
    uint32_t compositionOffset = 0;
    bool sync = true;
};

struct SampleTables {
    RunTable durations;                         // 'stts'
    std::optional<RunTable> compositionOffsets; // 'ctts'
    Table<ChunkRun> chunkRuns;                  // 'stsc'
    SampleSizes sizes;                          // 'stsz' or 'stz2'
    OffsetTable chunkOffsets;                   // 'stco' or 'co64'
    std::optional<Table<uint32_t>> syncSamples; // 'stss'; without it all are sync samples

    uint32_t SampleCount() const { return sizes.count; }

    // Enters the samples into all tables but those of the chunks.
    void Append(const SampleRun& samples);
    // Gives the last chunk its number of samples.
    void EndChunk(uint32_t samples, uint32_t description = 1);

    // Visits the chunks that have an offset, in order, while the visitor returns true.
    void ForEachChunk(auto visit) const
    {
        Chunk chunk;
        for (; !chunkRuns.empty() && chunk.index < chunkOffsets.size(); ++chunk.index) {
            while (chunk.run + 1 < chunkRuns.size() &&
                   chunkRuns[chunk.run + 1].firstChunk <= chunk.index + 1)
                ++chunk.run;
            chunk.samples = chunkRuns[chunk.run].samplesPerChunk;
            if (!visit(chunk))
                return;
        }
    }

    // Whether all tables speak of the same number of samples.
    bool Agree() const;
    uint64_t MediaDuration() const;
    uint64_t FirstPresentationTime() const;

    // Drops a sync table that lists no sample or all, and composition offsets that are all equal.
    void DropRedundantTables();
};

} // namespace zelto::filelib
