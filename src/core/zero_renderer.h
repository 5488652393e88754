// The null sink. It takes the place of muxer and file writer in a first pass, so it answers like a
// file sink and a renderer, and throws away whatever it receives.
#pragma once

#include "baseclasses/filter.h"

namespace zelto {

ComPtr<IBaseFilter> NewZeroRenderer();

} // namespace zelto
