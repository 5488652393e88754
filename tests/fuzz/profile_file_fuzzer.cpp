// Any bytes give a list of parameter sets or an error. A list that can be saved reads back, and
// saves again, as the same text.

#include "core/param_set_list.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelto;

namespace {

ComPtr<IStream> NewStream()
{
    ComPtr<IStream> stream;
    // TRUE frees the memory together with the last reference to the stream.
    ThrowHError(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    return stream;
}

// Writing leaves the position at the end, so without the seek the parser would find nothing.
// Trouble with the stream throws, while the parser's own verdict is returned, as bad text is an
// expected outcome.
HRESULT Open(std::string_view text, ComPtr<IZDEnumParamSets>& sets)
{
    const ComPtr<IStream> stream = NewStream();
    ThrowHError(stream->Write(text.data(), static_cast<ULONG>(text.size()), nullptr));
    ThrowHError(stream->Seek({}, STREAM_SEEK_SET, nullptr));
    return MakeObject<CStreamParamSets>()->Open(stream, sets.Put());
}

HRESULT Save(IZDEnumParamSets* sets, std::string& text)
{
    const ComPtr<IStream> stream = NewStream();
    RETURN_IF_FAILED(MakeObject<CStreamParamSets>()->Save(stream, sets));
    STATSTG status;
    ThrowHError(stream->Stat(&status, STATFLAG_NONAME));
    text.resize(status.cbSize.QuadPart);
    ThrowHError(stream->Seek({}, STREAM_SEEK_SET, nullptr));
    return stream->Read(text.data(), static_cast<ULONG>(text.size()), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ComPtr<IZDEnumParamSets> sets;
    std::string first, second;
    if (FAILED(Open({reinterpret_cast<const char*>(data), size}, sets)) ||
        FAILED(Save(sets, first)))
        return 0;
    // The input may be laid out differently from what Save writes, so the second text is compared
    // with the first saved one, not with the input.
    if (FAILED(Open(first, sets)) || FAILED(Save(sets, second)) || first != second)
        std::abort();
    return 0;
}
