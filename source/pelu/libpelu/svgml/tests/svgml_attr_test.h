/*
 * Collects the messages that the code under test sends to the console, so that tests can check an
 * error by its text. SetUp empties the shared list and then installs the hook; each message is
 * appended until TearDown removes the hook again. The remaining helpers go straight to a type's
 * table row to parse or print one value, or switch the parse state.
 */
#pragma once
// The document fixture with the document error reports captured, and the steps
// that parse and print values of one type.
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/svgml/svgml_attributes.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/tests/svgml_test_doc.h"

inline std::vector<std::string>& svgml_test_reports() {
    static std::vector<std::string> reports;
    return reports;
}

inline eQxStatus svgml_test_console(const char*, int32_t, int32_t, uint32_t, const char* message) {
    svgml_test_reports().push_back(message);
    return kqx_ok;
}

class SvgmlAttrDoc : public SvgmlDoc {
protected:
    void SetUp() override {
        SvgmlDoc::SetUp();
        svgml_test_reports().clear();
        QxGuiGlue_SetConsoleHook(svgml_test_console);
    }
    void TearDown() override {
        // Unhooked first, so that messages from the base teardown are not collected.
        QxGuiGlue_SetConsoleHook(nullptr);
        SvgmlDoc::TearDown();
    }
    // True when a report holds the text.
    bool reported(const std::string& text) const {
        for (const std::string& r : svgml_test_reports()) {
            if (r.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string all_reports() const {
        std::string s;
        for (const std::string& r : svgml_test_reports()) s += r + "\n";
        return s;
    }
    // Parses text with the type's parser; the stored bytes.
    int32_t parse(uint32_t type, const std::string& text, std::vector<uint8_t>* bytes) {
        const PELUvalueType* row = get_svgml_value_type(type);
        // The buffer is zeroed and at least 40 bytes long, whatever the type, but the parser is
        // told the type's real size; the vector is then cut to that size for comparing.
        bytes->assign(row->size < 40 ? 40 : row->size, 0);
        int32_t rc = row->parse(view_, text.data(), text.size(), bytes->data(), row->size, 0);
        bytes->resize(row->size);
        return rc;
    }
    std::string print(uint32_t type, const void* value) {
        char out[128];
        int32_t rc = get_svgml_value_type(type)->print(view_, value, 0, out, sizeof(out));
        EXPECT_EQ(rc, 0);
        return out;
    }
    // Switches the document into its parse state (edits allowed).
    void parsing(bool on) {
        if (on)
            view_->flags_b |= PELU_VIEW_B_PARSING;
        else
            view_->flags_b &= ~PELU_VIEW_B_PARSING;
        // The coverage is brought up to date after the flag change, as the tests also do when they
        // clear the loading flag.
        update_svgml_view_coverage(view_);
    }
};

// at counts bytes, not words; at + 4 must lie within b.
inline uint32_t svgml_test_u32(const std::vector<uint8_t>& b, size_t at = 0) { return pelu_rd32(b.data() + at); }
inline uint16_t svgml_test_u16(const std::vector<uint8_t>& b, size_t at = 0) { return pelu_rd16(b.data() + at); }
