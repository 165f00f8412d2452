#pragma once
// Documents loaded from markup files at watch paths: a glue context with its
// resource cache and handle context, the document errors the load reported
// (line and text), and record field access by element id.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/cache/tests/cache_test_env.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

struct tSvgmlReport {
    int32_t line;
    std::string text;
};

inline std::vector<tSvgmlReport>& svgml_reports() {
    static std::vector<tSvgmlReport> reports;
    return reports;
}

// The developer console counts lines from 0; the reports here from 1 like the parser.
inline eQxStatus svgml_record_report(const char*, int32_t line, int32_t, uint32_t, const char* message) {
    svgml_reports().push_back({line + 1, message});
    return kqx_ok;
}

class SvgmlLoadEnv : public CacheTestEnv {
protected:
    void SetUp() override {
        CacheTestEnv::SetUp();
        svgml_reports().clear();
        QxGuiGlue_SetConsoleHook(svgml_record_report);
    }
    void TearDown() override {
        QxGuiGlue_SetConsoleHook(nullptr);
        for (auto it = views_.rbegin(); it != views_.rend(); ++it) delete_svgml(*it);
        delete_handle_context(static_cast<PELUhandleTable*>(glueGetHandleContext(ctx_)));
        CacheTestEnv::TearDown();
    }
    // Writes a markup file and removes any compiled image of it.
    void Markup(const std::string& path, const std::string& text) {
        WriteText(path, text);
        Remove(CompiledPath(path));
        invalidate_cache_file(cache_, path.c_str());
    }
    std::string CompiledPath(const std::string& path) {
        char out[256];
        EXPECT_EQ(make_compiled_xml_path(ctx_, path.c_str(), out, sizeof(out), 1, 0), 0);
        return out;
    }
    PELUview* Load(const std::string& path, uint32_t flags = 0, PELUview* opener = nullptr) {
        PELUview* v = load_svgml(opener, ctx_, path.c_str(), 336, 336, flags, 0, 0, 0, nullptr);
        if (v != nullptr) views_.push_back(v);
        return v;
    }
    PELUelementOffset Find(PELUview* v, const char* id) {
        return find_relative_svgml_elem(v, 0, 0, PELU_FIND_FOLLOWING, 0, id);
    }
    const uint8_t* Rec(PELUview* v, const char* id) {
        PELUelementOffset off = Find(v, id);
        return off != PELUundefined ? get_svgml_elem(v, off, 0) : nullptr;
    }
    uint32_t U32(PELUview* v, const char* id, uint32_t at) {
        const uint8_t* r = Rec(v, id);
        EXPECT_NE(r, nullptr) << id;
        return r != nullptr ? pelu_rd32(r + at) : 0;
    }
    // Reports whose text holds `part`.
    std::vector<tSvgmlReport> Reports(const std::string& part) {
        std::vector<tSvgmlReport> out;
        for (const tSvgmlReport& r : svgml_reports()) {
            if (r.text.find(part) != std::string::npos) out.push_back(r);
        }
        return out;
    }
    // The element space of a document in order, as bytes.
    static std::vector<uint8_t> ElementBytes(PELUview* v) {
        std::vector<uint8_t> out;
        for (svgmlbuffer* b = get_svgml_first_buffer(v); b != nullptr; b = b->next) {
            out.insert(out.end(), b->data, b->data + b->used);
        }
        return out;
    }

    std::vector<PELUview*> views_;
};

// Kinds and record fields the tests read.
constexpr uint32_t kTestRectX = 48, kTestRectWidth = 64, kTestRootWidth = 72, kTestRootHeight = 76;
