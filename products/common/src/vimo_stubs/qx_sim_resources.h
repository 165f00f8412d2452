#pragma once
// The resource folders a run of the simulator reads (the build's list, laid out
// by "./sim" into the watch's Contents/Resources), and the start-up check that
// names those a root lacks.
#include <cstddef>

#include "qx_private/qx_include/qx_status.h"

// The listed folders, separated by spaces.
const char* Qx_SimResources_Folders();
// Writes the listed folders that are absent or empty under root/Resources into
// missing (separated by spaces); kqx_not_found when any is missing,
// kqx_insufficient_space when missing cannot hold their names.
eQxStatus Qx_SimResources_FindMissing(const char* root, char* missing, size_t size);
// One error line naming what the watch's root lacks and how to lay it out;
// kqx_ok when nothing is missing.
eQxStatus Qx_SimResources_CheckLayout();
