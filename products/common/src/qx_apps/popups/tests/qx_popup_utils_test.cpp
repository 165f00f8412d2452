// The shared popup helpers: class editing on real elements and the volume icon.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "products/common/src/qx_apps/popups/qx_popups_system.h"
#include "products/common/src/vimo_stubs/qx_music_sim.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace {

class PopupUtils : public EventTestEnv {
protected:
    // A view with one element of the given class text; the class after the edit.
    template <typename F>
    std::string Edit(const std::string& cls, F edit) {
        // The class text goes into the attribute unescaped, so it must not hold quotes or markup.
        std::string markup = "<svg id=\"root\"><rect id=\"e\" class=\"" + cls + "\"/></svg>";
        // Counting up gives each call within a test its own path, utils1.view, utils2.view and so
        // on, so a case can't be handed the view of an earlier one.
        PELUview* v = Open("/mnt/assets/popups/utils" + std::to_string(++n_) + ".view", markup);
        // This and "(null)" below keep failures apart from an empty class, which is a valid result
        // when the only class is stripped.
        std::string out = "(no view)";
        if (v == nullptr) return out;
        InLoop([&] {
            PELUelementHandle e = peluGetElementById(v, 0, "e", "*");
            edit(v, e);
            const char* now = peluGetElementClass(v, e);
            out = now != nullptr ? now : "(null)";
        });
        return out;
    }
    int n_ = 0;
};

TEST_F(PopupUtils, ClassEditsOnElements) {
    const char* big[] = {"big"};
    const char* two[] = {"a", "c"};
    // In "bigger big" the first hit for "big" lies inside "bigger"; it is not a whole word and
    // ends the search for that name, so the text stays. In "big bigger" the whole word comes first
    // and goes with its space. Stripping a and c from "a b c" leaves "b", and appending d gives "b
    // d".
    struct Case {
        const char* name;
        std::string cls;
        int kind;  // 0 strip, 1 strip-and-set with count 0
        const char* const* names;
        uint32_t count;
        const char* add;
        std::string expected;
    } cases[] = {
        {"whole word goes", "big bigger", 0, big, 1, nullptr, "bigger"},
        {"a longer word first stops the name", "bigger big", 0, big, 1, nullptr, "bigger big"},
        {"the only class", "big", 0, big, 1, nullptr, ""},
        {"the last class takes its space", "x big", 0, big, 1, nullptr, "x"},
        {"every occurrence", "big x big", 0, big, 1, nullptr, "x"},
        {"several names", "a b c", 0, two, 2, nullptr, "b"},
        {"append to a text", "a b", 1, nullptr, 0, "x", "a b x"},
        {"append to nothing", "", 1, nullptr, 0, "x", "x"},
        {"strip then append", "a b c", 1, two, 2, "d", "b d"},
    };
    for (const Case& c : cases) {
        std::string got = Edit(c.cls, [&](PELUview* v, PELUelementHandle e) {
            if (c.kind == 0) {
                EXPECT_EQ(0, Qxgui_PopupUtils_StripClasses(v, e, c.names, c.count)) << c.name;
            } else {
                EXPECT_EQ(0, Qxgui_PopupUtils_StripAndSetClass(v, e, c.add, c.names, c.count)) << c.name;
            }
        });
        EXPECT_EQ(c.expected, got) << c.name;
    }
}

TEST(PopupUtilsText, LongClassTextIsCutTo127Bytes) {
    std::string cls(130, 'k');
    char buffer[QX_POPUP_CLASS_BUFFER];
    // snprintf keeps the last byte for the terminator, so 130 letters become 127. The name to
    // strip doesn't occur, and StripText must leave that length alone.
    std::snprintf(buffer, sizeof(buffer), "%s", cls.c_str());
    const char* none[] = {"zz"};
    Qxgui_PopupUtils_StripText(buffer, none, 1);
    EXPECT_EQ(127u, std::strlen(buffer));
}

TEST_F(PopupUtils, LongClassAttributeIsCutWhenEdited) {
    std::string got = Edit(std::string(130, 'k'), [](PELUview* v, PELUelementHandle e) {
        EXPECT_EQ(0, Qxgui_PopupUtils_StripAndSetClass(v, e, "", nullptr, 0));
    });
    // 127 bytes kept, then the space before the empty added class.
    EXPECT_EQ(std::string(127, 'k'), got.substr(0, 127));
    // Together with the check above this fixes the result at exactly the 127 kept letters.
    EXPECT_LE(got.size(), 127u);
}

TEST(PopupUtilsVolume, IconOfEachLevel) {
    // The sets change icons at different levels. In set 1 level 34 gives icon 1, level 35 gives 2
    // and 68 gives 3; in set 2 level 34 already gives 2 and 51 gives 3. Set 2 names are searched
    // with their slash, so an "hv_" name can't match by its tail.
    struct Case {
        uint32_t set;
        uint32_t level;
        const char* icon;
    } cases[] = {
        {1, 0, "hv_volume_level_0"},  {2, 0, "/volume_level_0"},    {1, 34, "hv_volume_level_1"},
        {2, 34, "/volume_level_2"},   {1, 35, "hv_volume_level_2"}, {1, 50, "hv_volume_level_2"},
        {2, 50, "/volume_level_2"},   {2, 51, "/volume_level_3"},   {1, 68, "hv_volume_level_3"},
        {1, 67, "hv_volume_level_2"},
    };
    for (const Case& c : cases) {
        std::string path = Qxgui_PopupUtils_VolumeIconPath(c.set, c.level);
        EXPECT_NE(std::string::npos, path.find(c.icon)) << c.set << " " << c.level << " " << path;
    }
}

class VolumeButton : public PopupUtils {
protected:
    std::string IconAfter(uint32_t set, int32_t* status) {
        // The image starts at none.png, so an icon in the returned href proves that the helper
        // wrote it. The helper is given the button and has to find the image inside it.
        PELUview* v = Open("/mnt/assets/popups/volume.view",
                           "<svg id=\"root\"><g id=\"button\"><image id=\"image\" href=\"none.png\"/></g></svg>");
        std::string href;
        InLoop([&] {
            PELUelementHandle button = peluGetElementById(v, 0, "button", "*");
            *status = Qxgui_PopupUtils_SetVolumeButtonIcon(v, button, set);
            char text[128] = {};
            PELUelementHandle image = peluGetElementById(v, 0, "image", "*");
            peluGetElementAttributeValue(v, image, "href", text, sizeof(text));
            href = text;
        });
        return href;
    }
    void TearDown() override {
        Qxpub_Audio_Unmute(1);
        Qxpub_Audio_SetActiveStream(0);
        Qxpub_Music_SetSource(1);
        PopupUtils::TearDown();
    }
};

TEST_F(VolumeButton, MutedAssistantSpeechShowsIconZero) {
    Qxpub_Audio_SetActiveStream(2);
    Qxpub_Audio_Mute(2);
    // Starts at -1 so that the 0 checked below must come from the call.
    int32_t status = -1;
    EXPECT_NE(std::string::npos, IconAfter(1, &status).find("hv_volume_level_0"));
    EXPECT_EQ(0, status);
}

TEST_F(VolumeButton, MusicFromAnotherSourceShowsTheMiddleIcon) {
    Qxpub_Audio_SetActiveStream(1);
    Qxpub_Audio_Mute(1);  // not read: the source is not the watch's own
    Qxpub_Music_SetSource(2);
    int32_t status = -1;
    // A mute that counted would have given icon 0, as in the test above.
    EXPECT_NE(std::string::npos, IconAfter(2, &status).find("/volume_level_2"));
    EXPECT_EQ(0, status);
}

}  // namespace
