/*
 * Carries x264's two-pass statistics between a temporary folder and the host's callbacks, as one
 * stream: a header with a magic number and the size of each file, then the files' bytes in the
 * order of kFiles. A first pass calls Export() once x264 has closed its files. A second calls
 * Import() before x264 opens them, after which Pictures() can count what they plan for. Both
 * directions go through a Cursor, which keeps the offset in the stream, and InChunks(), which
 * bounds the memory used.
 */
#include "companion/kit/avc_statistics.h"

#include "companion/failure.h"
#include "platform/text.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <vector>

namespace zelto::companion {
namespace {

namespace fs = std::filesystem;

// x264 is told only the first name and makes the second itself by adding the suffix, so the two
// must keep this relation.
constexpr const char* kFiles[] = {"pass", "pass.mbtree"};
constexpr std::uint64_t kMagic = 0x3130'5453'4356'415A; // "ZAVCST01"
constexpr std::uint64_t kChunkSize = 1 << 20;

// The files' bytes follow it.
struct Header {
    std::uint64_t magic;
    std::uint64_t sizes[std::size(kFiles)];
};

// Moves the next bytes of the stream through a callback.
template <class Callback>
class Cursor {
public:
    Cursor(Callback callback, void* user, const char* failure)
        : m_callback{callback}, m_user{user}, m_failure{failure}
    {
    }

    void operator()(void* data, std::size_t size)
    {
        const int count = static_cast<int>(size);
        // The room left is checked before the callback runs, so the offset cannot overflow. A
        // callback that moves fewer bytes than asked counts as a failure, with no second try.
        if (!m_callback || m_offset > std::numeric_limits<std::ptrdiff_t>::max() - count ||
            m_callback(data, count, m_offset, m_user) != count)
            Fail(m_failure);
        m_offset += count;
    }

private:
    Callback m_callback;
    void* m_user;
    const char* m_failure;
    std::ptrdiff_t m_offset = 0;
};

// For 2.5 MiB, copy gets 1 MiB twice and then half of one. The last chunk shrinks to what is left,
// so size ends at exactly 0; an empty file makes no call.
template <class Copy>
void InChunks(std::uint64_t size, Copy copy)
{
    std::vector<char> chunk;
    for (; size > 0; size -= chunk.size()) {
        chunk.resize(std::min(size, kChunkSize));
        copy(chunk.data(), chunk.size());
    }
}

} // namespace

AvcStatisticsFolder::AvcStatisticsFolder(const EAVC_Statistics& callbacks) : m_callbacks{callbacks}
{
    GUID unique{};
    WCHAR name[39];
    ThrowHError(CoCreateGuid(&unique));
    StringFromGUID2(unique, name, std::size(name));
    std::error_code error;
    m_folder = fs::temp_directory_path(error) / ToPath(std::wstring{L"zelto-"} + name);
    // create_directory() also gives false for a folder that already exists, so the one used here
    // is new.
    if (error || !fs::create_directory(m_folder, error))
        Fail("cannot make a temporary folder for the two-pass statistics");
    m_name = ToUtf8(FromPath(m_folder / kFiles[0]));
}

AvcStatisticsFolder::~AvcStatisticsFolder()
{
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
}

void AvcStatisticsFolder::Export() const
{
    Header header{kMagic};
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        // Not every preset writes the second file.
        const fs::path path = m_folder / kFiles[i];
        header.sizes[i] = i == 0 || fs::exists(path) ? fs::file_size(path) : 0;
    }
    Cursor write{m_callbacks.write, m_callbacks.writeUser, "cannot write the two-pass statistics"};
    write(&header, sizeof header);
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        std::ifstream file{m_folder / kFiles[i], std::ios::binary};
        InChunks(header.sizes[i], [&](char* data, std::size_t size) {
            if (!file.read(data, static_cast<std::streamsize>(size)))
                Fail("cannot read x264's statistics");
            write(data, size);
        });
    }
}

void AvcStatisticsFolder::Import() const
{
    constexpr const char* kNoStatistics = "the first pass's statistics are missing or damaged";
    Cursor read{m_callbacks.read, m_callbacks.readUser, kNoStatistics};
    Header header{};
    read(&header, sizeof header);
    if (header.magic != kMagic)
        Fail(kNoStatistics);
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        std::ofstream file{m_folder / kFiles[i], std::ios::binary};
        InChunks(header.sizes[i], [&](char* data, std::size_t size) {
            read(data, size);
            file.write(data, static_cast<std::streamsize>(size));
        });
        // The writes above are not checked one by one: a failed one leaves the stream in error,
        // and flushing brings out what was still buffered.
        if (!file.flush())
            Fail("cannot write x264's statistics to the temporary folder");
    }
}

std::size_t AvcStatisticsFolder::Pictures() const
{
    // After a line of options, x264 writes a line for each picture, which begins with its number.
    std::ifstream file{m_folder / kFiles[0]};
    std::size_t pictures = 0;
    for (std::string line; std::getline(file, line);)
        pictures += line.starts_with("in:");
    return pictures;
}

} // namespace zelto::companion
