#pragma once
// The markup printer: writes a document (or a range of its elements) back out
// as markup, one element per line indented by depth, with every attribute that
// holds a value; and the document statistics and list summaries for the UI
// library's log.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "source/pelu/libpelu/svgml/svgml.h"

constexpr uint32_t PELU_PRINT_LINE_BYTES = 256;
// Documents print only with this state bit (flag word B): they have elements
// and are drawn.
constexpr uint32_t PELU_VIEW_B_PRINTABLE = 1u << 16;

// One print: output to a file through the glue, or to a caller's buffer kept
// NUL-terminated (what passes size - 1 bytes is dropped).
struct PELUprintRecord {
    PELUglueContext* glue;
    FILE* file;
    char* memory;
    uint32_t memory_size;
    uint32_t memory_used;
    char line[PELU_PRINT_LINE_BYTES];
    uint32_t line_size;
    uint32_t line_used;
};

void print_svgml(FILE* file, PELUview* view, PELUelementOffset first, PELUelementOffset end, int32_t depth);
int32_t print_svgml_to_memory(char* buffer, uint32_t size, PELUview* view, PELUelementOffset first,
                              PELUelementOffset end, int32_t depth);
// first 0: the document's top-level range; end 0: first's subtree.
int32_t print_svgml_to_printfile(PELUprintRecord* print, PELUview* view, PELUelementOffset first, PELUelementOffset end,
                                 int32_t depth);
void format_message(PELUprintRecord* print, const char* format, ...);

int32_t print_svgml_statistics(PELUview* view);
void print_svgml_list(PELUview* view);
void print_svgml_summary(PELUview* view);
// The document's state flags as letters and creation and state tags; 84 when
// the buffer is too small.
int32_t get_svgml_state_as_string(PELUview* view, char* buffer, uint32_t size);
