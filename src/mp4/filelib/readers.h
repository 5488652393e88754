// The readers of whole files. A probe recognises its format; an import fills the file's movie.
#pragma once

#include "mp4/filelib/file.h"
#include "mp4/filelib/reader.h"

namespace zelto::filelib {

bool Mp4Probe(Source& source);
Status Mp4Import(ZM4F_File& file, Source& source, const ZM4F_OpenParams& params);

bool AviProbe(Source& source);
Status AviImport(ZM4F_File& file, Source& source, const AviOptions& options);

bool AsfProbe(Source& source);
Status AsfImport(ZM4F_File& file, Source& source);

} // namespace zelto::filelib
