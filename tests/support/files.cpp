/*
 * Creates temporary folders and reads or writes whole files in binary mode. The byte functions
 * convert and leave the work and the error checks to the text functions.
 */
#include "tests/support/files.h"

#include <fstream>
#include <random>

namespace zelto::test {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::random_device random;
    // create_directory gives false for a folder that exists, so another number is drawn until the
    // folder is new.
    do
        m_path = fs::temp_directory_path() / ("zelto-test-" + std::to_string(random()));
    while (!fs::create_directory(m_path));
}

TempFolder::~TempFolder()
{
    // With an error code remove_all does not throw on file errors, which a destructor must not do.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

Bytes ReadBytes(const fs::path& file)
{
    const std::string text = ReadText(file);
    return {text.begin(), text.end()};
}

std::string ReadText(const fs::path& file)
{
    std::string text(fs::file_size(file), '\0');
    if (!std::ifstream(file, std::ios::binary).read(text.data(), std::ssize(text)))
        throw fs::filesystem_error("cannot read", file, std::io_errc::stream);
    return text;
}

void WriteBytes(const fs::path& file, std::span<const std::uint8_t> bytes)
{
    WriteText(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

void WriteText(const fs::path& file, std::string_view text)
{
    // Flushing brings a late write error to light before the stream is closed.
    if (!std::ofstream(file, std::ios::binary).write(text.data(), std::ssize(text)).flush())
        throw fs::filesystem_error("cannot write", file, std::io_errc::stream);
}

} // namespace zelto::test
