/*
 * Decodes images with stb_image and reduces them to black and white. The file and stream loaders
 * each hand ToMonochrome a lambda that puts their source before the shared arguments. Loading from
 * a resource gives an empty result.
 */
#include "platform/image.h"

#include <stb_image.h>

#include <limits>
#include <memory>

namespace zelto {
namespace {

// `decode` is one of stb_image's loaders, lacking only its last four arguments.
template <class Decode>
std::optional<MonoBitmap> ToMonochrome(Decode decode)
{
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        decode(&width, &height, &channels, STBI_grey_alpha), stbi_image_free);
    if (!pixels || width <= 0 || height <= 0)
        return {};
    MonoBitmap picture(width, height);
    const stbi_uc* pixel = pixels.get();
    for (int y = 0; y < height; ++y) {
        // Pure, fully opaque white counts as white; a grey of 254 or a slightly transparent white
        // doesn't.
        for (int x = 0; x < width; ++x, pixel += STBI_grey_alpha)
            picture.SetWhite(x, y, pixel[0] == 0xFF && pixel[1] == 0xFF);
    }
    return picture;
}

} // namespace

std::optional<MonoBitmap> LoadBitmapFile(const std::filesystem::path& file)
{
    return ToMonochrome([&](auto... results) { return stbi_load(file.c_str(), results...); });
}

std::optional<MonoBitmap> LoadBitmapResource(HMODULE, WORD)
{
    return {};
}

std::optional<MonoBitmap> LoadImageStream(IStream& stream)
{
    STATSTG status{};
    // stb_image takes the length as an int, so larger streams are refused.
    if (FAILED(stream.Stat(&status, STATFLAG_NONAME)) ||
        status.cbSize.QuadPart > std::numeric_limits<int>::max())
        return {};
    std::vector<stbi_uc> bytes(status.cbSize.QuadPart);
    ULONG size = 0;
    // Rewinds first, as the stream may have been read already. The count actually read is what
    // gets decoded.
    if (FAILED(stream.Seek({}, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream.Read(bytes.data(), static_cast<ULONG>(bytes.size()), &size)))
        return {};
    return ToMonochrome([&](auto... results) {
        return stbi_load_from_memory(bytes.data(), static_cast<int>(size), results...);
    });
}

} // namespace zelto
