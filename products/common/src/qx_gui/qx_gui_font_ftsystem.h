#pragma once
// FreeType's system interface for the font system: every byte FreeType takes
// comes from one fixed pool ("Font Pool"), so fonts never pass their budget, and
// font files are read through the virtual file system.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include <cstdint>

// The pool the font system starts with: it holds the largest shipped face (a
// CJK face with its tables read in) with room for the others to open beside it.
constexpr uint64_t QX_GUI_FONT_POOL_SIZE = 0x600000;

// Size of the pool the next Qx_Gui_FontFt_NewMemory makes (0: the default).
void Qx_Gui_FontFt_SetPoolSize(uint64_t bytes);
// Creates the "Font Pool" and gives FreeType's memory record over it; a pool
// that cannot be made ends the process.
FT_Memory Qx_Gui_FontFt_NewMemory();
// Deletes the pool.
void Qx_Gui_FontFt_DoneMemory(FT_Memory memory);
// Bytes of the pool in use now, the most ever in use since it was made, and its
// capacity; zeros while there is no pool.
void Qx_Gui_FontFt_GetPoolUse(uint64_t* used, uint64_t* peak, uint64_t* capacity);
// Opens a font file as a FreeType stream: 0; 40 for a null stream; 1 for a null
// path or a file that does not open; 81 when its size cannot be read or is 0.
// The path must outlive the stream.
FT_Error Qx_Gui_FontFt_StreamOpen(FT_Stream stream, const char* path);
