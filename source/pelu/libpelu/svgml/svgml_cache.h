#pragma once
// Compiled document images: a 20-byte header, the element space as it lies in
// memory and the document's name area. Images live in an application-writable
// folder, so every reader checks the whole image (header, each record's sizes,
// parents and text fields, the name entries) before the document changes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/svgml/svgml.h"

constexpr uint32_t PELU_IMAGE_MAGIC = 0x00697567u;  // "gui" and a NUL
constexpr uint32_t PELU_IMAGE_HEADER = 20;

int32_t write_svgml_buffer_to_file(PELUview* view, FILE* file);
// 0; 22 for an image that is not valid (the view unchanged); 12 out of memory.
int32_t read_svgml_buffer_from_file(PELUview* view, FILE* file);
int32_t read_svgml_buffer_from_mapped_memory(PELUview* view, const uint8_t* image, size_t length);
// A compiled image built into the product (a ROM file entry of the resource cache).
int32_t read_svgml_buffer_from_rom_file(PELUview* view, const PELUcacheSlot* entry);
// 0 when the element bytes form a well-built element space starting at `start`.
int32_t check_svgml_image_elements(const uint8_t* elements, uint32_t length, uint32_t start);
