#pragma once
// The resource fonts under the test's own watch root: "Resources/fonts" in the
// working folder holds links to the fonts the build made, and a test may put a
// broken or empty file in the place of one of them.
#include <string>

// Links every built font into ./Resources/fonts (a fresh folder each call).
void QxTestFonts_Install();
// Replaces one font file (by file name) with the given bytes.
void QxTestFonts_Replace(const std::string& file_name, const std::string& bytes);
// Host path of a built font.
std::string QxTestFonts_Built(const std::string& file_name);
