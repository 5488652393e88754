// The files and folders that a profile needs besides the input and the output. The module only
// fails to start an encode that lacks one, and says neither which nor why, so the host looks
// before it starts.
#pragma once

#include <zelto/profile.h>

namespace zelto::host {

/// Throws a Failure that names the file or folder and what is wrong with it: the watermark's
/// picture, when the profile stamps one from a file, and with two passes the folder in which the
/// module makes their statistics, unless the profile names files of its own for them.
void CheckProfileFiles(IZDProfile* profile, bool twoPasses);

} // namespace zelto::host
