#pragma once
// Reading markup documents into views: path checks and resolution, the
// document list, and filling a document from its compiled image or by parsing
// its markup.
#include <cstddef>
#include <cstdint>

#include "source/pelu/libpelu/svgml/svgml.h"

// Creation flags.
constexpr uint32_t PELU_CREATE_DEFINITIONS = 0x2;
constexpr uint32_t PELU_CREATE_READ_ONLY = 0x4;
constexpr uint32_t PELU_CREATE_CONSTRUCT_ONLY = 0x10000;
constexpr uint32_t PELU_CREATE_READ_OPTIONS = 0x60000;
constexpr uint32_t PELU_CREATE_BELOW_OPENER = 0x100000;
constexpr uint32_t PELU_CREATE_REFUSED = 0xFE00FF00u;

// Glue option bits read here.
constexpr uint32_t PELU_OPTION_BINARY_OPEN = 5;
constexpr uint32_t PELU_OPTION_USE_ROM_FILES = 8;

// Clears the first error, the last-style offset and the layout bookkeeping, and
// empties the element buffer.
void reset_parser_state(PELUview* view);
int32_t check_svgml_path(PELUview* opener, const char* path);
PELUview* construct_svgml(PELUview* opener, PELUglueContext* ctx, const char* path, int32_t width, int32_t height,
                          uint32_t flags, uintptr_t a, uintptr_t b, uintptr_t c, PELUviewCallback callback);
PELUview* load_svgml(PELUview* opener, PELUglueContext* ctx, const char* path, int32_t width, int32_t height,
                     uint32_t flags, uintptr_t a, uintptr_t b, uintptr_t c, PELUviewCallback callback);
int32_t read_svgml(PELUview* view, uint32_t options);
PELUview* find_svgml_by_path(PELUview* view, const char* path);
int32_t make_svgml_path(const char* base, const char* path, char* out, int32_t size);
int32_t move_svgml(PELUview* view, PELUview* other);
int32_t read_and_parse_svgml_file(PELUview* view);
int32_t write_compiled_svgml(PELUview* view);
