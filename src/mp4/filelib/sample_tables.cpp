/*
 * Builds and queries the compact tables that describe a track's samples. SampleTables::Append
 * spreads a run of like samples over the tables for duration, composition offset, sync and size,
 * and EndChunk then records how many samples the latest chunk has. The size table's count is the
 * sample count that the others are measured against. Optional tables come into being only when a
 * sample first needs them and are then filled in for the samples before it.
 */
#include "mp4/filelib/sample_tables.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace zelto::filelib {

void RunTable::Append(uint32_t count, uint32_t value)
{
    if (count == 0)
        return;
    // Equal neighbours share a run: 3 samples of 100 and then 2 of 100 make one run of 5.
    // DropRedundantTables relies on this to see that all values are equal.
    if (!runs.empty() && runs.back().value == value)
        runs.back().count += count;
    else
        runs.push_back({count, value});
}

uint64_t RunTable::SampleCount() const
{
    uint64_t count = 0;
    for (const Run& run : runs)
        count += run.count;
    return count;
}

uint32_t RunCursor::Next()
{
    // A loop, not a single test, because tables from a file may hold runs with a count of 0.
    while (m_run.count == 0) {
        if (m_next == m_end)
            return 0;
        m_run = *m_next++;
    }
    --m_run.count;
    return m_run.value;
}

void SampleSizes::Append(uint32_t samples, uint32_t size)
{
    // A constant of 0 announces a list, so empty samples are always listed.
    if (size != 0 && (count == 0 || size == constant)) {
        constant = size;
    } else {
        // The first size that differs turns the constant into a list: 3 samples of 100 and one of
        // 50 become 100, 100, 100, 50. It stays a list from then on.
        if (constant != 0)
            listed.assign(count, constant);
        constant = 0;
        std::fill_n(std::back_inserter(listed), samples, size);
    }
    count += samples;
}

uint32_t SampleSizes::At(uint32_t index) const
{
    if (index >= count)
        return 0;
    return constant != 0 ? constant : listed[index];
}

uint64_t OffsetTable::operator[](size_t index) const
{
    if (m_highWords.empty())
        return m_lowWords[index];
    // Finds the first change after the index; the one before it is in force. With a single entry
    // {1, 1}, offset 0 has the high word 0 and offset 1 has 1.
    const auto next = std::ranges::upper_bound(m_highWords, index, {}, &HighWord::firstIndex);
    const uint64_t high = next == m_highWords.begin() ? 0 : std::prev(next)->value;
    return high << 32 | m_lowWords[index];
}

void OffsetTable::push_back(uint64_t offset)
{
    const auto high = static_cast<uint32_t>(offset >> 32);
    if (high != (m_highWords.empty() ? 0 : m_highWords.back().value))
        m_highWords.push_back({size(), high});
    m_lowWords.push_back(static_cast<uint32_t>(offset));
}

void SampleTables::Append(const SampleRun& samples)
{
    // Taken before anything is added. SampleCount() is the count of the sizes, which are therefore
    // appended last.
    const uint32_t before = SampleCount();
    durations.Append(samples.count, samples.duration);

    // The first offset other than 0 creates the table, with zeros for all earlier samples.
    if (!compositionOffsets && samples.compositionOffset != 0)
        compositionOffsets.emplace().Append(before, 0);
    if (compositionOffsets)
        compositionOffsets->Append(samples.count, samples.compositionOffset);

    if (!syncSamples && !samples.sync) {
        // The first sample that is not sync creates the table. Until then all were sync, so their
        // numbers 1 to before are listed. After two sync samples and one other it holds 1 and 2,
        // and a sync sample after these adds 4.
        syncSamples.emplace(before);
        std::iota(syncSamples->begin(), syncSamples->end(), 1u);
    }
    if (syncSamples && samples.sync) {
        for (uint32_t i = 0; i < samples.count; ++i)
            syncSamples->push_back(before + i + 1);
    }
    sizes.Append(samples.count, samples.size);
}

// Call this after the chunk's offset has been added, since the number of offsets is then the
// chunk's number counted from 1. Chunks of 5, 5 and 3 samples give two runs, starting at chunks 1
// and 3.
void SampleTables::EndChunk(uint32_t samples, uint32_t description)
{
    if (chunkRuns.empty() || chunkRuns.back().samplesPerChunk != samples ||
        chunkRuns.back().description != description)
        chunkRuns.push_back({static_cast<uint32_t>(chunkOffsets.size()), samples, description});
}

bool SampleTables::Agree() const
{
    uint64_t inChunks = 0;
    ForEachChunk([&](const Chunk& chunk) {
        inChunks += chunk.samples;
        return true;
    });
    return inChunks == SampleCount() && durations.SampleCount() == SampleCount() &&
           (!compositionOffsets || compositionOffsets->SampleCount() == SampleCount()) &&
           (chunkRuns.empty() || chunkRuns.back().firstChunk <= chunkOffsets.size());
}

uint64_t SampleTables::MediaDuration() const
{
    // Some writers step back in time with a negative duration. The sum may wrap, hence unsigned.
    uint64_t total = 0;
    // The value is read as signed: 3 samples of 100 and one of -50 make 250.
    for (const Run& run : durations.runs)
        total += static_cast<uint64_t>(int64_t{run.count} * static_cast<int32_t>(run.value));
    return static_cast<int64_t>(total) < 0 ? 0 : total;
}

// Finds the earliest time at which any sample is shown. With durations of 10 and offsets of 20 and
// 0 the times are 20 and 10, so the result is 10, from the second sample.
uint64_t SampleTables::FirstPresentationTime() const
{
    // Without offsets the first sample is shown at its decoding time, 0.
    if (!compositionOffsets || SampleCount() == 0)
        return 0;
    RunCursor duration{durations};
    RunCursor offset{*compositionOffsets};
    uint64_t decodingTime = 0;
    int64_t first = std::numeric_limits<int64_t>::max();
    // All samples are visited, since the earliest picture need not be the first one decoded.
    for (uint32_t i = 0; i < SampleCount(); ++i) {
        const uint64_t time = decodingTime + static_cast<int32_t>(offset.Next());
        first = std::min(first, static_cast<int64_t>(time));
        decodingTime += duration.Next();
    }
    return static_cast<uint64_t>(std::max<int64_t>(first, 0));
}

void SampleTables::DropRedundantTables()
{
    // No table means that all samples are sync, so a full list adds nothing, and an empty one is
    // treated in the same way.
    if (syncSamples && (syncSamples->empty() || syncSamples->size() == SampleCount()))
        syncSamples.reset();
    if (compositionOffsets && compositionOffsets->runs.size() == 1)
        compositionOffsets.reset();
}

} // namespace zelto::filelib
