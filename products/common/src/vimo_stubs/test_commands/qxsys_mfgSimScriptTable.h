#pragma once
// Console scripts, aliases and screenshots: the "script", "pause", "sleep",
// "alias", "lalias", "script-debug", "script-comments" and "sshot" commands.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_MFGSIM_ALIAS_COUNT = 100;
constexpr uint32_t QX_MFGSIM_ALIAS_NAME_SIZE = 51;
constexpr uint32_t QX_MFGSIM_ALIAS_NAME_MAX = 50;  // a name this long or longer is refused
constexpr uint32_t QX_MFGSIM_ALIAS_VALUE_SIZE = 1125;
constexpr uint32_t QX_MFGSIM_SCRIPT_LINE_MAX = 1124;
constexpr uint32_t QX_MFGSIM_PATH_SIZE = 1061;
constexpr uint32_t QX_MFGSIM_SCRIPT_DEPTH_MAX = 16;
constexpr uint32_t QX_MFGSIM_CRASH_LINE = 125;
constexpr uint32_t QX_MFGSIM_SLEEP_MAX_MS = 3600000;  // "sleep" waits at most an hour

struct tQxMfgAlias {
    char name[QX_MFGSIM_ALIAS_NAME_SIZE];
    char value[QX_MFGSIM_ALIAS_VALUE_SIZE];
};

// Joins a folder (its first dir_len bytes), a file name and a default extension
// (or none). True when the whole path fitted in size; otherwise it is cut.
bool Qx_MfgSim_BuildPath(char* out, size_t size, const char* dir, size_t dir_len, const char* name,
                         const char* default_ext);
// Bounded copy; the source's length.
size_t Qx_MfgSim_CopyString(char* dst, size_t size, const char* src);
// Bounded append; the appended text's length.
size_t Qx_MfgSim_AppendString(char* dst, size_t size, const char* src);

// Set at start by "--simulator-script-abort-on-error": a failing script ends the process.
void Qx_MfgSim_SetAbortOnError(bool on);
// Forgets every alias and restores the flags' initial values (for tests).
void Qx_MfgSim_ResetScriptState();

eQxStatus Qx_MfgCmd_sshot(int32_t count, char** words);
eQxStatus Qx_MfgCmd_script(int32_t count, char** words);
eQxStatus Qx_MfgCmd_pause(int32_t count, char** words);
eQxStatus Qx_MfgCmd_sleep(int32_t count, char** words);
eQxStatus Qx_MfgCmd_alias(int32_t count, char** words);
eQxStatus Qx_MfgCmd_lalias(int32_t count, char** words);
eQxStatus Qx_MfgCmd_script_debug(int32_t count, char** words);
eQxStatus Qx_MfgCmd_script_comments(int32_t count, char** words);
