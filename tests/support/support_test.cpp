/*
 * Checks two of the test helpers themselves. One test shows that PrivateRegistry hides and then
 * discards what is written under three root keys; the other has ffmpeg convert packed pictures and
 * compares their luma with a planar one.
 */
#include "tests/support/check.h"
#include "tests/support/private_registry.h"
#include "tests/support/streams.h"
#include "tests/support/tool.h"

namespace zelto::test {
namespace {

TEST(PrivateRegistry, StartsEmptyAndLeavesNothingBehind)
{
    constexpr WCHAR kName[] = L"Software\\ZeltoPrivateKey";
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        HKEY key;
        // The second round must not find the key that the first one created.
        for (int round = 0; round < 2; ++round) {
            const PrivateRegistry registry;
            EXPECT_EQ(RegOpenKeyExW(root, kName, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
            ASSERT_EQ(
                RegCreateKeyExW(root, kName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
            RegCloseKey(key);
        }
        EXPECT_EQ(RegOpenKeyExW(root, kName, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    }
}

TEST(Pictures, HaveTheSameLumaInEveryYuvLayout)
{
    const std::pair<GUID, const char*> layouts[] = {{MEDIASUBTYPE_YUY2, "yuyv422"},
                                                    {MEDIASUBTYPE_UYVY, "uyvy422"}};
    const Bytes planar = Pictures({.count = 1}).AllPackets()[0].data;
    const TempFolder folder;
    for (const auto& [subtype, name] : layouts) {
        // ffmpeg is told 64x48, which must match the default size in PictureOptions.
        WriteBytes(folder / "raw", Pictures({.subtypes = {subtype}}).AllPackets()[0].data);
        const std::string converted =
            ToolOutput({"ffmpeg", "-f", "rawvideo", "-s", "64x48", "-pix_fmt", name, "-i",
                        folder / "raw", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
        ASSERT_EQ(converted.size(), planar.size());
        // Only the first 64 * 48 bytes, the luma plane, are compared: chroma is sampled
        // differently in these layouts, so its bytes may differ.
        EXPECT_EQ(Bytes(converted.begin(), converted.begin() + 64 * 48),
                  Bytes(planar.begin(), planar.begin() + 64 * 48))
            << name;
    }
}

} // namespace
} // namespace zelto::test
