#pragma once
// Benchmarks that draw or measure text start the font service on the resource
// fonts: the watch's root is the working folder, which gets links to them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "products/common/src/qx_gui/qx_gui_font_ft.h"

// Links every font of font_dir into "Resources/fonts" of the working folder and
// starts the fonts in English (US); false (with a line on standard error naming
// the benchmark) when they do not start.
inline bool QxBench_StartFonts(const char* name, const char* font_dir) {
    constexpr uint32_t kEnUs = ('e' << 24) | ('n' << 16) | ('u' << 8) | 's';
    std::error_code ec;
    std::filesystem::create_directories("Resources/fonts", ec);
    for (const auto& e : std::filesystem::directory_iterator(font_dir, ec)) {
        std::filesystem::create_symlink(e.path(), std::filesystem::path("Resources/fonts") / e.path().filename(), ec);
    }
    if (Qx_Gui_FontInit() != kqx_ok || Qx_Gui_Font_SetLocale(kEnUs) != kqx_ok) {
        std::fprintf(stderr, "%s: fonts did not start\n", name);
        return false;
    }
    return true;
}
