// The file in which an encoder keeps its statistics between two passes.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>

namespace zelto {

/// The key, in an encoder's object, that names the file.
inline constexpr char kTwoPassFileKey[] = "rate_control.temporary_two_pass_file";

/// Whether the name is a word that profiles store for "no file yet", such as "avc" or "tmp". A file
/// that happens to have such a name is not ours to overwrite or delete.
bool IsTwoPassPlaceholder(std::wstring_view name);

/// Whether the name is no placeholder, and that of a regular file that may be read and written.
bool IsUsableTwoPassFile(std::wstring_view name);

/// Keeps a usable name. Any other is replaced by that of a new, empty file in the folder of the
/// setting "Encoding.Temp"; E_FAIL, with the name kept, when no file can be made there.
HRESULT EnsureTwoPassTempFile(std::wstring& name);
HRESULT EnsureTwoPassTempFile(BSTR* name);

/// Held by what runs a second pass, for as long as it may read the file. When it lets go, the file
/// goes too if EnsureTwoPassTempFile made it in this process; a file that the host named stays.
class SpentTwoPassFile {
public:
    SpentTwoPassFile() = default;
    SpentTwoPassFile(const SpentTwoPassFile&) = delete;
    SpentTwoPassFile& operator=(const SpentTwoPassFile&) = delete;
    ~SpentTwoPassFile() { Reset(); }

    /// Lets go of the file held until now, unless it has this name.
    void Reset(std::wstring_view name = {});

private:
    std::wstring m_name;
};

} // namespace zelto
