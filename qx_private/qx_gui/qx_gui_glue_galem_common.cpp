#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool prv_valid(const PELUglueContext* ctx) {
    if (ctx == nullptr) {
        return false;
    }
    uint32_t magic = 0;
    memcpy(&magic, ctx, sizeof(magic));
    return magic == PELU_GLUE_MAGIC;
}

void* glueAllocMemory(PELUglueContext* ctx, int32_t kind, size_t size) {
    (void)kind;
    if (!prv_valid(ctx)) {
        glueReportError(PELU_ERR_INVALID, "glueAllocMemory", __LINE__);
        return nullptr;
    }
    void* block = malloc(size);
    if (block == nullptr) {
        glueReportError(PELU_ERR_NO_MEMORY, "glueAllocMemory", __LINE__);
    }
    return block;
}

int32_t glueFreeMemory(PELUglueContext* ctx, void* block) {
    if (!prv_valid(ctx)) {
        glueReportError(PELU_ERR_INVALID, "glueFreeMemory", __LINE__);
        return PELU_ERR_INVALID;
    }
    free(block);
    return 0;
}

// Until the window manager is in place there is no window to invalidate: the
// next frame is drawn anyway.
int32_t gluePostRedisplay(PELUglueContext* ctx) {
    if (!prv_valid(ctx)) {
        glueReportError(PELU_ERR_INVALID, "gluePostRedisplay", __LINE__);
        return PELU_ERR_INVALID;
    }
    return 0;
}

int32_t glueReportError(int32_t code, const char* name, int32_t line) {
    return printf("[%s:%d] PELU error = %d\r\n", name != nullptr ? name : "", line, code);
}
