// The file in which an encoder keeps its statistics between two passes.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>

namespace zelto {

/// The key, in an encoder's object, that names the file.
inline constexpr char kTwoPassFileKey[] = "rate_control.temporary_two_pass_file";

/// What names no file yet, as in the built-in profiles.
inline constexpr wchar_t kNoTwoPassFile[] = L"tmp";

/// Whether the name is a word that profiles store for "no file yet", such as "avc" or "tmp". A file
/// that happens to have such a name is not ours to overwrite or delete.
bool IsTwoPassPlaceholder(std::wstring_view name);

/// Whether the name is no placeholder, and that of a regular file that may be read and written.
bool IsUsableTwoPassFile(std::wstring_view name);

/// Keeps a usable name. Any other is replaced by that of a new, empty file in the folder of the
/// setting "Encoding.Temp"; E_FAIL, with the name kept, when no file can be made there.
HRESULT EnsureTwoPassTempFile(std::wstring& name);
HRESULT EnsureTwoPassTempFile(BSTR* name);

/// Deletes the file if EnsureTwoPassTempFile made it in this module, and says whether it did. Those
/// that are left go when the module unloads; a file that the host named always stays.
bool ReleaseMadeTwoPassFile(std::wstring_view name);

/// After the file was deleted otherwise, so that the module never deletes a later file of that
/// name.
void ForgetMadeTwoPassFile(std::wstring_view name);

} // namespace zelto
