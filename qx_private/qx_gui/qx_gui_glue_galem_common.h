#pragma once
// The host side of the UI library's glue: memory, redraw requests and error
// reports for one application's glue context.
#include <cstddef>
#include <cstdint>

// Every glue context starts with this word.
constexpr uint32_t PELU_GLUE_MAGIC = 0x20000108u;
// The library's code for a bad context or argument.
constexpr int32_t PELU_ERR_INVALID = 22;
constexpr int32_t PELU_ERR_NO_MEMORY = 12;

// The UI library's per-application glue context; its first word is the magic.
struct PELUglueContext;

// malloc and free of the host C library; kind names the purpose and is ignored.
// Null (free: 22) for a bad context.
void* glueAllocMemory(PELUglueContext* ctx, int32_t kind, size_t size);
int32_t glueFreeMemory(PELUglueContext* ctx, void* block);
// Asks for the whole application window to be redrawn at once.
int32_t gluePostRedisplay(PELUglueContext* ctx);
// Prints "[name:line] PELU error = code" and returns printf's result.
int32_t glueReportError(int32_t code, const char* name, int32_t line);
