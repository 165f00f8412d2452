/*
 * Fills a relative folder with symbolic links to the build's .ttf files and lets a test swap one
 * for a real file. Install must come first, since replacing a font does not create the folder.
 */
#include "tests/support/qx_test_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

static const char kFolder[] = "Resources/fonts";

void QxTestFonts_Install() {
    std::error_code ec;
    fs::remove_all(kFolder, ec);
    fs::create_directories(kFolder);
    for (const fs::directory_entry& e : fs::directory_iterator(QX_TEST_FONT_DIR)) {
        if (e.path().extension() == ".ttf") {
            fs::create_symlink(e.path(), fs::path(kFolder) / e.path().filename());
        }
    }
}

void QxTestFonts_Replace(const std::string& file_name, const std::string& bytes) {
    const fs::path path = fs::path(kFolder) / file_name;
    // The link must go first: opening it for writing would follow it and overwrite the built font.
    fs::remove(path);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good());
}

std::string QxTestFonts_Built(const std::string& file_name) { return std::string(QX_TEST_FONT_DIR) + "/" + file_name; }
