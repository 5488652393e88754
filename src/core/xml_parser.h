// Reads and writes the XML form of a list of parameter sets:
//
//     <ZeltoDigital>
//       <Profile>
//         <rate_control value="1" type="UI4"/>            a key of the default object
//         <avcenc.0>                                      an object: an element with children
//           <video.bitrate value="700000" type="UI4"/>
//
// It is written as UTF-8, without declaration or white space. A document type is refused.
#pragma once

#include "baseclasses/com_ptr.h"

#include <zelto/param_set_list.h>

namespace zelto {

/// A profile takes some 20 KB, so this holds hundreds. A larger text is refused with
/// ERROR_FILE_TOO_LARGE, so that a file from elsewhere cannot take all memory: opening takes
/// several times the text's size.
inline constexpr size_t kLargestProfileFile = 16 << 20;

class CXMLParser {
public:
    explicit CXMLParser(IZDEnumParamSets* sets) : m_sets(sets) {}

    /// Appends to the list; the sets that came before a failure stay in it.
    HRESULT Open(LPCWSTR file) const;
    HRESULT Open(IStream* stream) const;

    /// Nothing is written until the whole text stands, and a failure leaves the old file.
    HRESULT Save(LPCWSTR file) const;
    HRESULT Save(IStream* stream) const;

private:
    ComPtr<IZDEnumParamSets> m_sets;
};

} // namespace zelto
