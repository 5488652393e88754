// What is refused on Linux, where a message box is a line on standard error.

#include "tests/graph/plugin_rig.h"

#include <gmock/gmock.h>

namespace zelto::test {
namespace {

TEST(PluginProxy, SaysWhyItRefusesAPlugin)
{
    // Each row breaks one condition: the class is no plug-in's, the video plug-in goes into an
    // audio list, or the index is 1 while the list is empty and takes only 0.
    const struct {
        const char* list;
        ULONG index;
        CLSID clsid;
        HRESULT result;
        const char* message;
    } cases[] = {{kVideoList, 0, CLSID_ZDChapters, E_INVALIDARG, "_find_plugin_info"},
                 {"audio.plugingraph.0", 0, kBrightnessClass, E_FAIL, "type != pPluginInfo->type"},
                 {kVideoList, 1, kBrightnessClass, E_INVALIDARG, "plugins.insert"}};
    for (const auto& refused : cases) {
        PluginRig rig(refused.list);
        rig.brightness->clsid = refused.clsid;
        // Begun only after the rig is made, so that the text holds what InsertPlugin says and
        // nothing from the setting up.
        testing::internal::CaptureStderr();
        const HRESULT hr = rig.proxy->InsertPlugin(refused.index, rig.brightness.get());
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(refused.message));
        EXPECT_HR(hr, refused.result);
        EXPECT_TRUE(PluginsOf(rig.proxy).empty());
    }
}

TEST(PreviewRenderer, CannotBeCreatedWithoutDirectDraw)
{
    ComPtr<IBaseFilter> renderer;
    EXPECT_HR(CreateObjectInstance(CLSID_ZDPreviewRenderer, renderer), E_NOTIMPL);
}

} // namespace
} // namespace zelto::test
