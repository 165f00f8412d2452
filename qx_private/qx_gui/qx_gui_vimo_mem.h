#pragma once
// The framework's block pools in the application's host record: first-fit free
// lists with a header before every block, so that a block frees itself without
// being told its pool. Pools 0 to 2 spill into the next pools up to 2; pool 3
// (the glyph pool) serves only itself.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

// Every block carries this much ahead of the caller's bytes.
constexpr uint32_t QX_GUI_VIMO_MEM_HEADER = 32;
// A rest of at most this many bytes stays with the block it was cut from.
constexpr uint32_t QX_GUI_VIMO_MEM_MIN_SPLIT = 40;
constexpr uint32_t QX_GUI_VIMO_MEM_GUARD = 0xCAFECAFEu;

// Sets up pool index of host on area as one free block of size bytes; file names
// the caller in the fatal assertion of a bad index or area.
void QxGui_VimoMem_InitPool(tQxGuiVimoPool* pool, tQxGuiVimoCtx* host, int32_t index, void* area, uint32_t size,
                            const char* file);
void* QxGui_VimoMem_Alloc(uint32_t size, tQxGuiVimoPool* pool);
void QxGui_VimoMem_Free(void* pointer);
void* QxGui_VimoMem_Realloc(void* pointer, uint32_t size, tQxGuiVimoPool* pool);
void* QxGui_VimoMem_Calloc(uint32_t count, uint32_t size, tQxGuiVimoPool* pool);
