// The creators of the companion's filters, for its class table.
#pragma once

#include "baseclasses/class_factory.h"

namespace zelto::companion {

using CreatorFunction = std::remove_pointer_t<Creator>;

CreatorFunction CreateColorConverter, CreateResizer, CreateDeinterlacer, CreateFrameRateConverter,
    CreateSoundProcessor, CreateAudioEncoder, CreateFlvMuxer, CreateAviMuxer, CreateMatroskaMuxer,
    CreateFileWriter;

} // namespace zelto::companion
