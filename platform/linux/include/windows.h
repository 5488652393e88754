// The part of the Win32 and COM API that this project calls, for Linux.
#pragma once

#include "win32/types.h"

#include "win32/errors.h"
#include "win32/fonts.h"
#include "win32/system.h"

#include "win32/com.h"

#include "win32/automation.h"
