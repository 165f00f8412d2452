#pragma once
// What the small widget families' tests share: the widget harness with every
// markup event a widget fires on its parts recorded (element id, code, flags),
// and readers of a part's text and private data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_widget_parts.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "tests/support/qx_widget_test_env.h"

struct tFired {
    std::string id;
    uint32_t code;
    uint32_t flags;
};

inline std::vector<tFired>& fired_events() {
    static std::vector<tFired> fired;
    return fired;
}

inline void record_fired(PELUview* view, int32_t element, uint32_t code, uint32_t flags) {
    fired_events().push_back({pelu_elem_id_text(view, element), code, flags});
}

class SmallWidgetTest : public WidgetTestEnv {
protected:
    void SetUp() override {
        WidgetTestEnv::SetUp();
        fired_events().clear();
        Qx_Widget_SetFireObserver(record_fired);
    }
    void TearDown() override {
        Qx_Widget_SetFireObserver(nullptr);
        WidgetTestEnv::TearDown();
    }

    // Codes fired on the parts with this id, in order.
    static std::vector<uint32_t> Fired(const std::string& id) {
        std::vector<uint32_t> out;
        for (const tFired& f : fired_events()) {
            if (f.id == id) out.push_back(f.code);
        }
        return out;
    }
    // The last code fired on a part, 0 when none.
    static uint32_t LastFired(const std::string& id) {
        std::vector<uint32_t> codes = Fired(id);
        return codes.empty() ? 0 : codes.back();
    }

    std::string Text(PELUview* v, const char* id) {
        char buffer[64] = {};
        int32_t length = 0;
        InLoop([&] {
            default_widget_event(v, PELU_REF_APPLICATION, Elem(v, id), Now(), 59, sizeof buffer,
                                 static_cast<int64_t>(reinterpret_cast<intptr_t>(&length)),
                                 static_cast<int64_t>(reinterpret_cast<intptr_t>(buffer)));
        });
        return std::string(buffer, static_cast<size_t>(length > 0 ? length : 0));
    }

    template <typename T>
    T Data(PELUview* v, const char* id) {
        T out{};
        uint8_t* d = Qx_Widget_Data(v, Elem(v, id));
        if (d != nullptr) std::memcpy(&out, d, sizeof out);
        return out;
    }

    int64_t IntAttr(PELUview* v, const char* id, uint32_t attribute) {
        int64_t value = 0;
        InLoop([&] { value = pelu_widget_int(v, Elem(v, id), attribute); });
        return value;
    }

    static int64_t Word(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }
};
