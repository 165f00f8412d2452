#pragma once
// What the widget tests share: a headless UI context (the runtime's event test
// set-up: glue and event contexts, the 336 x 336 canvas, views built from
// markup) with the product widget types installed; the hand-set clock and the
// glue timers it fires; synthetic pointer events with a chosen pointer
// velocity; a fake text measurer; and the vibration record. Tests built on it
// link the qx_widget_test_env library.
#include <gtest/gtest.h>

#include <string>

#include "products/common/src/qx_apps/widgets/qx_widget_classes.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

// The fake measurer: every byte is size / 2 pixels wide (at least 1).
constexpr int32_t QX_FAKE_TEXT_DIVISOR = 2;
inline int32_t qx_fake_text_width(const char*, uint32_t size, uint32_t, const char*, int32_t length) {
    int32_t w = static_cast<int32_t>(size) / QX_FAKE_TEXT_DIVISOR;
    return length * (w > 0 ? w : 1);
}

class WidgetTestEnv : public EventTestEnv {
protected:
    void SetUp() override {
        EventTestEnv::SetUp();
        ASSERT_EQ(Qx_Widgets_Install(), 0);
        Qx_Widget_SetTextMeasurer(qx_fake_text_width);
        Qxsys_Vibration_ResetRecord();
    }
    void TearDown() override {
        if (classes_.header != 0) glueSetApplicationDefinition(ctx_, nullptr);
        Qx_Widget_SetTextMeasurer(nullptr);
        pelu_set_application_types(nullptr, 0);
        pelu_set_product_classes(nullptr, 0);
        EventTestEnv::TearDown();
    }

    // Hands the product's application class table to the UI library, as the
    // system application's UI definition does; taken back at tear-down.
    void UseApplicationClasses() {
        classes_.header = PELU_APP_DEFINITION_HEADER;
        classes_.classes = Qx_Widgets_ApplicationClasses();
        classes_.class_count = QX_APPLICATION_CLASSES;
        glueSetApplicationDefinition(ctx_, &classes_);
    }
    PELUapplicationDefinition classes_ = {};

    // ---- markup ----
    // A view of inner under a recording root, each typed element marked to take
    // the system's events (the load passes among them); files named prefix and a
    // running number.
    PELUview* EventView(const std::string& prefix, const std::string& inner) {
        static int views = 0;
        std::string marked = inner;
        for (size_t at = marked.find("type=\""); at != std::string::npos; at = marked.find("type=\"", at + 30)) {
            marked.insert(at, "system-events=\"all\" ");
        }
        return Open("/mnt/assets/widgets/" + prefix + std::to_string(views++) + ".view",
                    "<svg id=\"root\" type=\"test-recorder\">" + marked + "</svg>");
    }
    // A tile-list entry of a height (pixels) with an optional transform group.
    static std::string Tile(const std::string& id, int32_t height, bool group = true,
                            const char* type = "tile-list-item", const std::string& inner = "") {
        std::string s = "<svg id=\"" + id + "\" type=\"" + type +
                        "\" data-size=\"128\" x=\"0\" y=\"0\" width=\"336\" height=\"" + std::to_string(height) + "\">";
        if (group) s += "<g id=\"transform\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></g>";
        return s + inner + "</svg>";
    }
    static std::string Var(const char* id, int32_t value) {
        return std::string("<var id=\"") + id + "\" value=\"" + std::to_string(value) + "\"/>";
    }
    // A view whose root records what reaches it, holding one tile list.
    static std::string ListView(const std::string& inner, const char* id = "list") {
        return std::string("<svg id=\"root\" type=\"test-recorder\"><svg id=\"") + id +
               "\" type=\"tile-list\" system-events=\"all\" pointer-events=\"all\" data-size=\"352\" x=\"0\" y=\"0\" "
               "width=\"336\" height=\"336\">" +
               inner + "</svg></svg>";
    }

    // ---- synthetic input ----
    // A pointer event handed straight to an element, as a capture callback gets it.
    int32_t Pointer(PELUview* v, int32_t element, uint32_t code, int32_t x, int32_t y, int64_t value = 0) {
        int32_t status = 0;
        InLoop([&] { status = call_event_handler(v, PELU_REF_SYSTEM, element, Now(), code, x, y, value); });
        return status;
    }
    // Makes the pointer history report this vertical velocity (pixels per 1024 ms).
    void SetPointerVelocity(int32_t vy) {
        for (uint32_t s = 0; s < PELU_HISTORY; ++s) {
            ec_->history_time[s] = Now() - 1024;
            ec_->history_x[s] = 0;
            ec_->history_y[s] = 0;
        }
        ec_->history_newest = 0;
        ec_->history_time[0] = Now();
        ec_->history_y[0] = static_cast<int16_t>(vy);
    }
    // An event from the application (-2) to an element.
    int32_t Send(PELUview* v, int32_t element, uint32_t code, int64_t value, int64_t first, int64_t second) {
        int32_t status = 0;
        InLoop(
            [&] { status = call_event_handler(v, PELU_REF_APPLICATION, element, Now(), code, value, first, second); });
        return status;
    }

    // ---- time ----
    // Moves the clock on in 10 ms steps, firing the due timers at each.
    void Run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) RunTimersAfter(ms - t < 10 ? ms - t : 10);
    }

    // ---- devices ----
    static uint32_t LastVibration() { return Qxsys_Vibration_LastPattern(); }
    static uint32_t Vibrations() { return Qxsys_Vibration_PlayCount(); }
};
