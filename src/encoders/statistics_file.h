// The file in which the kit keeps its statistics between two passes. It is named while the filter
// is stopped, and used by the kit's callbacks, one at a time.
#pragma once

#include "core/two_pass_file.h"

#include <filesystem>
#include <fstream>
#include <string_view>

namespace zelto {

class StatisticsFile {
public:
    enum class Access { Read, Write };
    /// What the calls that give a count give for a failure, and when no file is open.
    static constexpr int kFailed = -1;

    void SetName(std::wstring_view name) { m_name = name; }
    const std::wstring& Name() const { return m_name; }

    /// Writing starts with an empty file. A file that has been read, as by a second pass, is
    /// spent: it goes with this object if the system made it.
    bool Open(Access access);
    bool IsOpen() const { return m_file.is_open(); }
    /// True also when no file is open.
    [[nodiscard]] bool Close();

    bool Seek(std::streamoff offset);
    /// Fewer bytes at the end of the file.
    int Read(void* buffer, int bytes);
    /// All bytes, handed on to the system, or a failure.
    int Write(const void* buffer, int bytes);
    int Size();

private:
    std::wstring m_name = L"zd_2pass_stat.log";
    SpentTwoPassFile m_spent; // goes after the file is closed
    std::fstream m_file;
};

} // namespace zelto
