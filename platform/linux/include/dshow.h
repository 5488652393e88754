// The part of the DirectShow API that this project calls, for Linux.
#pragma once

#include <windows.h>

#include "directshow/configuration.h"
#include "directshow/errors.h"
#include "directshow/filter.h"
#include "directshow/formats.h"
#include "directshow/graph.h"
#include "directshow/guids.h"
