#pragma once
// What the runtime tests share: a glue context with its cache, event context,
// the 336 x 336 test canvas and the type callbacks; a hand-set clock; views
// built from markup at watch paths inside the loop; a recorder that widget
// handlers and the view callback write every delivery to; and firing of the
// armed glue timers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "source/pelu/libpelu/event/event_asset_monitor.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_keys.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_pending.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/event/event_views.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"
#include "tests/support/fake_clock.h"

struct tEventRecord {
    PELUview* view;
    std::string id;  // element id; "SYSTEM", "APPLICATION" or "" for the roles
    uint32_t code;
    int64_t value;
    int64_t first;
    int64_t second;
    bool from_view_callback;
};

inline std::vector<tEventRecord>& event_records() {
    static std::vector<tEventRecord> records;
    return records;
}

// What a recorder widget does besides recording, per test.
using tWidgetAction = int32_t (*)(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t value, int64_t first, int64_t second);
inline tWidgetAction& widget_action() {
    static tWidgetAction action = nullptr;
    return action;
}

inline int32_t record_widget(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                             int64_t value, int64_t first, int64_t second) {
    event_records().push_back({view, pelu_elem_id_text(view, element), code, value, first, second, false});
    return widget_action() != nullptr ? widget_action()(view, source, element, time, code, value, first, second) : 0;
}

inline int32_t record_view(PELUview* view, uint32_t element, void*, int64_t, uint32_t code, int64_t value,
                           int64_t first, int64_t second) {
    auto e = static_cast<int32_t>(element);
    std::string id = e == PELU_REF_SYSTEM        ? "SYSTEM"
                     : e == PELU_REF_APPLICATION ? "APPLICATION"
                                                 : pelu_elem_id_text(view, e);
    event_records().push_back({view, id, code, value, first, second, true});
    return 0;
}

class EventTestEnv : public SvgmlLoadEnv {
protected:
    void SetUp() override {
        FakeClock_Install(1700000000, 0);
        SvgmlLoadEnv::SetUp();
        event_records().clear();
        widget_action() = nullptr;
        if (ctx_->system == nullptr) glueSetSystemContext(ctx_, &host_, nullptr);
        host_.glue.window = 1;  // the stand-in window manager answers 336 x 336
        ec_ = static_cast<PELUeventContext*>(std::calloc(1, sizeof(PELUeventContext)));
        ec_->glue = ctx_;
        ec_->pointer_down = PELU_REF_UNDEFINED;
        glueSetEventContext(ctx_, ec_);
        canvas_ = create_canvas(ctx_, 336, 336, 336, 0, 0);
        ASSERT_NE(canvas_, nullptr);
        glueSetTypeToTypeHandleCallback(ctx_, search_type_callback);
        glueSetTypeHandleToTypeCallback(ctx_, get_type_callback);
        ASSERT_EQ(register_event_handler(ctx_, "test-recorder", record_widget), 0);
    }
    void TearDown() override {
        // a loop the test ran started the context's asset monitor
        stop_asset_monitor(ctx_);
        for (PELUview* v = pelu_first_view(ctx_); v != nullptr; v = pelu_first_view(ctx_)) delete_svgml(v);
        glueSetEventContext(ctx_, nullptr);
        std::free(ec_);
        // the runtime's exit deletes the canvas itself
        if (canvas_ != nullptr && glueGetCanvasContext(ctx_) == canvas_) delete_canvas(canvas_);
        canvas_ = nullptr;
        glueSetCanvasContext(ctx_, nullptr);
        SvgmlLoadEnv::TearDown();
        FakeClock_Uninstall();
    }

    PELUcanvas* canvas_ = nullptr;

    static int64_t Now() { return glueGetTicks(); }
    static void Advance(int64_t ms) { FakeClock_AdvanceMs(ms); }

    // Builds a view from markup on top of the list and lets a leave step read it.
    PELUview* Open(const std::string& path, const std::string& markup, uint32_t flags = PELU_BUILD_INITIAL,
                   PELUview* opener = nullptr) {
        Markup(path, markup);
        EXPECT_EQ(pelu_event_enter_actions(ctx_), 1);
        PELUview* v = pelu_construct_view(opener, ctx_, path.c_str(), 336, 336, flags, nullptr, record_view, nullptr);
        EXPECT_NE(v, nullptr) << path;
        if (v != nullptr) v->flags_b |= PELU_VIEW_WAITS_READ;
        pelu_event_leave_actions(ctx_, Now());
        return v;
    }

    // Runs f inside the loop and leaves through the leave step.
    template <typename F>
    void InLoop(F f) {
        ASSERT_EQ(pelu_event_enter_actions(ctx_), 1);
        f();
        pelu_event_leave_actions(ctx_, Now());
    }

    int32_t Elem(PELUview* v, const char* id) { return static_cast<int32_t>(Find(v, id)); }

    // Armed glue timers with this callback.
    int32_t ArmedTimers(PELUtimerFunc callback) {
        int32_t n = 0;
        for (const tQxGuiGlueTimer& t : host_.glue.timers) n += t.callback == callback ? 1 : 0;
        return n;
    }
    // Moves the clock on and fires every glue timer due by then.
    void RunTimersAfter(int64_t ms) {
        Advance(ms);
        glueProcessTimers(ctx_);
    }

    // Codes the recorder saw for an element id, in order.
    std::vector<uint32_t> Codes(const std::string& id) {
        std::vector<uint32_t> out;
        for (const tEventRecord& r : event_records()) {
            if (r.id == id) out.push_back(r.code);
        }
        return out;
    }
    std::vector<tEventRecord> Of(uint32_t code) {
        std::vector<tEventRecord> out;
        for (const tEventRecord& r : event_records()) {
            if (r.code == code) out.push_back(r);
        }
        return out;
    }

    PELUeventContext* ec_ = nullptr;
};

// A document whose root covers nothing below it, with one recorder widget.
inline std::string one_button_markup(const char* id = "btn") {
    return std::string("<svg id=\"root\"><rect id=\"") + id +
           "\" type=\"test-recorder\" pointer-events=\"all\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/></svg>";
}
