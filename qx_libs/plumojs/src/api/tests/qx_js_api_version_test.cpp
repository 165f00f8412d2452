#include "qx_libs/plumojs/src/api/qx_js_api_version.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(JsApiVersion, ParseTakesReleasesTagsAndTheStarAndRefusesTheRest) {
    struct {
        const char* text;
        bool ok;
        uint16_t major, minor, patch;
        const char* tag;
    } const cases[] = {
        {"*", true, 8, 2, 0, ""},
        {"4.1.0-beta", true, 4, 1, 0, "beta"},
        {"5.1.1", true, 5, 1, 1, ""},
        {"4.1", false, 0, 0, 0, ""},
        {"4.1.0-", false, 0, 0, 0, ""},
        {"4.1.0x", false, 0, 0, 0, ""},
        {"1.0.0-0123456789abcdef", false, 0, 0, 0, ""},
        {"", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        tQxJsApiVersion v = {};
        ASSERT_EQ(c.ok, Qx_JsAPI_Version_Parse(c.text, &v)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.major, v.major) << c.text;
            EXPECT_EQ(c.minor, v.minor) << c.text;
            EXPECT_EQ(c.patch, v.patch) << c.text;
            EXPECT_STREQ(c.tag, v.tag) << c.text;
        }
    }
}

TEST(JsApiVersion, SupportedByRefusesZeroNewerAndTagged) {
    const tQxJsApiVersion* current = Qx_JsAPI_Version_GetCurrent();
    struct {
        tQxJsApiVersion a;
        bool supported;
    } const cases[] = {
        {{1, 0, 0, ""}, true},  {{8, 2, 0, ""}, true},   {{8, 2, 1, ""}, false},
        {{0, 0, 0, ""}, false}, {{1, 0, 0, "x"}, false}, {{7, 9, 9, ""}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.supported, Qx_JsAPI_Version_IsSupportedBy(&c.a, current))
            << c.a.major << "." << c.a.minor << "." << c.a.patch << c.a.tag;
    }
}

TEST(JsApiVersion, ATaggedVersionIsOlderThanItsRelease) {
    const tQxJsApiVersion beta = {2, 0, 0, "beta"};
    const tQxJsApiVersion release = {2, 0, 0, ""};
    int32_t d = 0;
    ASSERT_EQ(0u, Qx_JsAPI_Version_Compare(&beta, &release, &d));
    EXPECT_EQ(1, d);
    ASSERT_EQ(0u, Qx_JsAPI_Version_Compare(&release, &beta, &d));
    EXPECT_EQ(-1, d);
    EXPECT_EQ(2u, Qx_JsAPI_Version_Compare(nullptr, &beta, &d));
}

}  // namespace
