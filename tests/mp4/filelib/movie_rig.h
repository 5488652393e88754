// Makes movies with ffmpeg, by hand and with the library, and takes them apart again.
#pragma once

#include "tests/mp4/filelib/memory_file.h"
#include "tests/support/files.h"
#include "tests/support/probe.h"

#include <gmock/gmock.h>

#include <ostream>

namespace zelto::filelib {

ByteVector operator+(ByteVector left, const ByteVector& right);
ByteVector Hex(std::string_view digits); // blanks are ignored
ByteVector Chars(std::string_view text);
ByteVector Words(std::initializer_list<uint32_t> words); // big-endian
ByteVector Box(std::string_view type, const ByteVector& payload);

// The position of the first occurrence; throws if there is none.
size_t Find(const ByteVector& bytes, const ByteVector& pattern);
bool Contains(const ByteVector& bytes, const ByteVector& pattern);
void Overwrite(ByteVector& bytes, size_t position, const ByteVector& patch);
// Of the first atom of that type, wherever it is.
ByteVector PayloadOf(const ByteVector& bytes, std::string_view type);
// The types of the top-level atoms, as in "ftyp mdat moov"; they must cover the file exactly.
std::string TopLevelAtoms(const ByteVector& bytes);

// One second of test picture and tone, with those output options, in the format of the extension.
ByteVector Clip(std::string_view extension, std::string_view options);
test::ProbeReport ProbeBytes(const ByteVector& bytes, const test::Command& options = {});
std::string DecodeErrorsOf(const ByteVector& bytes);

struct SampleRow {
    uint64_t offset = 0;
    uint32_t size = 0;
    int64_t time = 0;  // of decoding, from the first sample on
    int64_t delay = 0; // of presentation, less that of the first sample
    bool sync = false;

    bool operator==(const SampleRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const SampleRow& row);

std::vector<SampleRow> RowsOf(const Track& track);
std::vector<SampleRow> RowsOf(const std::vector<test::ProbeSection>& packets);

// A file that was opened with success.
class OpenMovie {
public:
    explicit OpenMovie(ByteVector bytes, OpenMode mode = OpenMode::Read,
                       const ZM4F_OpenParams& params = {});

    ZM4F_File* Get() const { return m_file.get(); }
    ZM4F_File* operator->() const { return Get(); }
    const Track& TrackAt(size_t index) const { return m_file->movie.tracks.at(index); }

    // These throw when the library fails.
    uint32_t Add(const ZM4F_TrackDesc& desc);
    void Write(uint32_t track, const ZM4F_Sample& sample, int times = 1);
    ByteVector Close();

private:
    MemoryFile m_memory;
    FilePtr m_file;
};

ZM4F_OpenParams MovieParams(uint32_t options = 0, uint32_t reserveSize = 0);
OpenMovie NewMovie(uint32_t options = 0, uint32_t reserveSize = 0);
Status OpenStatus(ByteVector bytes, OpenMode mode = OpenMode::Read,
                  const ZM4F_OpenParams& params = {});

// Tracks and samples for tests in which the codec does not matter.
ZM4F_TrackDesc VideoDesc(CodecDesc codec = MjpegDesc{});
ZM4F_TrackDesc SoundDesc(CodecDesc codec = MpegAudioDesc{}, uint32_t rate = 48000);
ZM4F_Sample Sample(size_t size, uint32_t duration = 1000, uint32_t compositionOffset = 0,
                   bool sync = true);

// Writes the samples of a track of one file into another.
void CopySamples(const ByteVector& bytes, const Track& from, OpenMovie& to, uint32_t track,
                 int64_t initialOffset = 0);

} // namespace zelto::filelib
