// The files and folders that an encode needs besides the input and the output. The module only
// fails to start one that lacks them, and says neither which nor why, so the host looks for itself.
#pragma once

#include <zelto/profile.h>

#include <filesystem>
#include <string>

namespace zelto::host {

/// Throws a Failure that names the watermark's picture and what is wrong with it, when the profile
/// stamps one from a file that the filter cannot load, and UsageError when it names no file, a
/// folder or the output.
void CheckWatermark(IZDProfile* profile, const std::wstring& output);

/// Throws a Failure that names the folder in which the module makes the statistics of two passes,
/// the setting or variable that gave it, and what is wrong with it, when no file can be made there.
void CheckStatisticsFolder();

/// Where no new file can be made as `file`, in a folder that is there, says so with the system's
/// reason (", a folder that is there; the system says: ..."); otherwise nothing. A file that was
/// not there is not left behind.
std::string RefusedByTheSystem(const std::filesystem::path& file);

} // namespace zelto::host
