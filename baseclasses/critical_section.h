// The lock of COM objects. It is recursive because a call to another object may call back.
#pragma once

#include <mutex>

namespace zelto {

using CCritSec = std::recursive_mutex;
using CAutoLock = std::lock_guard<CCritSec>;

} // namespace zelto
