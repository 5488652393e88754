// The null sink. It takes the place of muxer and file writer in a first pass, so it answers like a
// file sink and a renderer, and throws away whatever it receives. IStream::Stat on its pin gives
// the bytes that it took, received or written, so that a host can learn from a first pass how
// large a stream comes out. Samples arrive on the upstream thread; any thread may ask.
#pragma once

#include "baseclasses/filter.h"

namespace zelto {

ComPtr<IBaseFilter> NewZeroRenderer();

} // namespace zelto
