#pragma once

#include <dshow.h>
