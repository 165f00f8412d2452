#pragma once
// What the interface tests share: a fixture that builds views, takes
// temporary handles and captures what a call printed, and a small tree.
#include <string>

#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/pelu.h"
#include "source/pelu/libpelu/event/pelu_internal.h"
#include "source/pelu/libpelu/event/tests/event_test_env.h"

namespace pelu_api_test {

constexpr int64_t U = PELU_WORD_UNDEFINED;

class PeluApi : public EventTestEnv {
protected:
    PELUview* View(const std::string& markup) {
        static int n = 0;  // each view its own file
        return Open("/mnt/assets/api/v" + std::to_string(++n) + ".view", markup);
    }
    // A temporary handle of an element by id (inside the loop).
    PELUelementHandle H(PELUview* v, const char* id) {
        return create_temporary_xml_elem_handle(v, static_cast<uint32_t>(Elem(v, id)));
    }
    // Runs f inside the loop and returns what it printed.
    template <typename F>
    std::string Printed(F f) {
        testing::internal::CaptureStdout();
        InLoop(f);
        return testing::internal::GetCapturedStdout();
    }
};

// root "x" (class c): "a" (c) holding "x" (c) and "a1" (d), "b" (c) holding "b1", "d" (d).
inline const char* k_tree =
    "<svg id=\"x\" class=\"c\">"
    "<g id=\"a\" class=\"c\"><rect id=\"x\" class=\"c\"/><rect id=\"a1\" class=\"d\"/></g>"
    "<g id=\"b\" class=\"c\"><rect id=\"b1\"/></g>"
    "<g id=\"d\" class=\"d\"/>"
    "</svg>";

}  // namespace pelu_api_test
