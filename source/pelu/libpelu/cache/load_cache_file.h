#pragma once
// Filling one resource-cache slot from a file, by the file's extension: PNG
// images (9-patch insets worked out, a ".txi" companion preferred), JPEG images,
// ".txi" textures, fonts as binary data, everything else as text. Also the name
// of a markup file's compiled form.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/cache/create_cache.h"

// Pixel formats the loaders hand out (bits 16-23: bits per pixel).
constexpr uint32_t PELU_FORMAT_RGBA8888 = 0x00208888u;
constexpr uint32_t PELU_FORMAT_GREY8 = 0x00080008u;
constexpr uint32_t PELU_FORMAT_RGB565 = 0x01100565u;
constexpr uint32_t PELU_FORMAT_RGB888 = 0x01180888u;

// Where a loader's input comes from.
enum : int32_t {
    PELU_SOURCE_FILE = 1,    // source is an open FILE*
    PELU_SOURCE_MEMORY = 3,  // source is a block; *data_size carries its length
};

// Loads path into slot (claimed by open_cache_file, which holds one reference):
// 0, or an error with the slot left without data.
int32_t load_cache_file(PELUcacheSlot* slot, const char* path);

// The loaders. buffer and capacity come in from the slot and go out possibly
// reallocated: on failure too, so the caller frees whatever is there.
int32_t load_cache_text(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                        int32_t* data_size, int32_t* capacity, uint8_t** buffer);
int32_t load_cache_binary(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width,
                          int16_t* height, int32_t* data_size, int32_t* capacity, uint8_t** buffer);
int32_t load_cache_png(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                       int32_t* data_size, int32_t* capacity, uint8_t** buffer);
int32_t load_cache_txi(PELUcache* cache, void* source, int32_t kind, uint32_t* format, int16_t* width, int16_t* height,
                       int32_t* data_size, int32_t* capacity, uint32_t* pad, uint8_t** buffer);

// The compiled form of a markup file: under "/mnt/cache/" when in_cache_folder,
// named after the path, or after its hash when by_hash. 7 when out is too small.
int32_t make_compiled_xml_path(PELUglueContext* ctx, const char* path, char* out, size_t size, int32_t in_cache_folder,
                               int32_t by_hash);
