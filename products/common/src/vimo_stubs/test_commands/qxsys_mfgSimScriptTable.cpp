/*
 * Runs console command files line by line, and provides the commands that steer them and one that
 * saves the display as a picture. A script is looked up by name; its lines are echoed, swapped for
 * an alias when the whole line matches one, and dispatched through the same root table as typed
 * input, so a line may start another script. The flags, aliases and nesting depth are statics that
 * outlive a script, so what one script sets still applies in the next. Failing commands record a
 * test result, which the script loop reads after a line to decide whether to stop.
 */
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimScriptTable.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "source/pelu/libpelu/graphics/save_graphics_image.h"
#include "qx_private/qx_system/qxsys_mftest.h"
#include "qx_private/qx_system/qxsys_mftest_cli.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

// The fatal end of a failing script names this file and line, as test jobs expect.
static constexpr char kQxCrashSource[] = "qxsys_mfgSimScriptTable.cpp";
static constexpr char kScriptPathEnv[] = "QX_GALEM_SCRIPT";
static constexpr char kScriptExt[] = ".cli";
static constexpr uint32_t QX_MFGSIM_WORD_COPY = 64;

// All of these are used by the console's input thread only.
static std::array<tQxMfgAlias, QX_MFGSIM_ALIAS_COUNT> s_aliases = {};
// Entries below this index are in use. New ones go at the end, and they are dropped only all
// together, by the reset.
static uint32_t s_alias_count = 0;
// While set, a script line that is about to run first stops at the prompt.
static bool s_debug = false;
static bool s_comments = true;
static bool s_abort_on_error = false;
// Number of scripts now running inside one another: 0 at the plain console, 2 when a script has
// started a second one.
static uint32_t s_depth = 0;

void Qx_MfgSim_SetAbortOnError(bool on) { s_abort_on_error = on; }

// Call this only between scripts. A script still running would lower the zeroed depth below 0,
// which wraps to a huge unsigned value, and the next script would be refused as nested too deeply.
void Qx_MfgSim_ResetScriptState() {
    s_aliases = {};
    s_alias_count = 0;
    s_debug = false;
    s_comments = true;
    s_abort_on_error = false;
    s_depth = 0;
    Qx_Mftest_SetScriptRunning(false);
}

// ---- strings and paths ----

size_t Qx_MfgSim_CopyString(char* dst, size_t size, const char* src) {
    // The full length is returned even when the copy is cut, so a result of size or more means
    // that text was lost. With size 4, "abcdef" leaves "abc" and returns 6.
    size_t n = strlen(src);
    if (dst != nullptr && size > 0) {
        size_t k = n < size - 1 ? n : size - 1;
        memcpy(dst, src, k);
        dst[k] = '\0';
    }
    return n;
}

size_t Qx_MfgSim_AppendString(char* dst, size_t size, const char* src) {
    // A buffer with no terminator in its first size bytes counts as full and is left as it is.
    size_t used = strnlen(dst, size);
    if (used < size) {
        Qx_MfgSim_CopyString(dst + used, size - used, src);
    }
    return strlen(src);
}

bool Qx_MfgSim_BuildPath(char* out, size_t size, const char* dir, size_t dir_len, const char* name,
                         const char* default_ext) {
    std::string path;
    // Such a name is a path of its own, and the folder is ignored.
    if (name[0] == '.' || name[0] == '/') {
        path = name;
    } else {
        if (dir != nullptr && dir_len > 0) {
            // The folder need not be terminated at dir_len: the script search passes a pointer
            // into a colon-separated list, where the other folders follow.
            path.assign(dir, strnlen(dir, dir_len));
            if (!path.empty() && path.back() != '/') {
                path += '/';
            }
        }
        // The tilde is only dropped here; a caller that wants the home folder passes it as dir.
        // With dir "/home/u", both "~/a" and "~a" give "/home/u/a".
        if (name[0] == '~' && name[1] == '/') {
            path += name + 2;
        } else if (name[0] == '~') {
            path += name + 1;
        } else {
            path += name;
        }
    }
    if (default_ext != nullptr && default_ext[0] != '\0') {
        size_t dot = path.rfind('.');
        size_t slash = path.rfind('/');
        // Only a dot after the last slash counts as an extension: "/v1.2/run" gets the default
        // one, "/v1/run.txt" keeps its own.
        bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        if (!has_ext) {
            path += default_ext;
        }
    }
    if (size == 0) {
        return false;
    }
    // A path that is too long is still written, cut, because callers show it in their error
    // message. A path of exactly size characters does not fit, as the terminator needs a byte.
    Qx_MfgSim_CopyString(out, size, path.c_str());
    return path.size() < size;
}

// ---- "script" ----

// Ends a failing script: with the abort flag the whole run fails at once.
static eQxStatus prv_script_fail(FILE* file) {
    if (s_abort_on_error) {
        Qx_Print_Format("Crashing the simulator\r\n");
        // Pushes the message out before the process ends, when buffered text could be lost.
        fflush(stdout);
        QX_Assert_Fatal(kQxCrashSource, QX_MFGSIM_CRASH_LINE);
    }
    // The file is taken over from the caller, who must not close it again. It is null when the
    // failure came before a script was opened.
    if (file != nullptr) {
        Qx_Vfs_Fclose(file);
    }
    Qx_Mftest_Fail(1);
    return kqx_error;
}

// Tries the name as given, then the folders of the list in order; the first file that opens wins.
// Only the folder search adds the extension: with the list "/s", the name "boot" is tried as
// "boot" and then as "/s/boot.cli". The caller gets null when nothing opens.
static FILE* prv_open_script(const char* command, const char* name) {
    FILE* file = Qx_Vfs_Fopen(name, "r");
    if (file != nullptr) {
        return file;
    }
    const char* list = getenv(kScriptPathEnv);
    if (list == nullptr || list[0] == '\0') {
        Qx_Print_Format("(WARNING) %s path list is not defined\r\n", kScriptPathEnv);
        fflush(stdout);
        return Qx_Vfs_Fopen(name, "r");
    }
    const char* element = list;
    for (;;) {
        const char* colon = strchr(element, ':');
        bool last = colon == nullptr;
        size_t len = last ? strlen(element) : static_cast<size_t>(colon - element);
        // An empty element is skipped unless it is the last one: "/a::/b" searches two folders,
        // while "/a:" ends with a try of the name without a folder but with the extension.
        if (len > 0 || last) {
            char path[QX_MFGSIM_PATH_SIZE];
            if (!Qx_MfgSim_BuildPath(path, sizeof(path), element, len, name, kScriptExt)) {
                Qx_Print_Format("%s: file path that is too long \"%s\" (max path=%d) -- ignoring\r\n", command, path,
                                static_cast<int>(QX_MFGSIM_PATH_SIZE));
                fflush(stdout);
            } else {
                file = Qx_Vfs_Fopen(path, "r");
                if (file != nullptr) {
                    return file;
                }
            }
        }
        if (last) {
            return nullptr;
        }
        element = colon + 1;
    }
}

// One line of the script: false at the end of the file. *too_long when the line
// did not fit; buffer then holds its first 1124 characters.
static bool prv_read_line(FILE* file, bool* ended, char* buffer, bool* too_long) {
    uint32_t n = 0;
    *too_long = false;
    bool got_any = false;
    while (!*ended) {
        int c = fgetc(file);
        // A 0xFF byte ends the script just as the end of the file does. The caller keeps the ended
        // flag between calls, so a last line without a newline is returned first and the end is
        // reported by the next call.
        if (c == EOF || c == 0xFF) {
            *ended = true;
            break;
        }
        // Set for a bare newline as well, so that an empty line is not taken for the end of the
        // script.
        got_any = true;
        if (c == '\n') {
            break;
        }
        // Characters past the limit are dropped but still read up to the newline, so the next call
        // starts on a fresh line.
        if (n < QX_MFGSIM_SCRIPT_LINE_MAX) {
            buffer[n++] = static_cast<char>(c);
        } else {
            *too_long = true;
        }
    }
    buffer[n] = '\0';
    return got_any;
}

static const tQxMfgAlias* prv_find_alias(const char* name) {
    // The whole text must match: an alias "go" replaces the line "go" but not "go 1".
    for (uint32_t i = 0; i < s_alias_count; ++i) {
        if (strcmp(s_aliases[i].name, name) == 0) {
            return &s_aliases[i];
        }
    }
    return nullptr;
}

// The prompt that "pause" and debug mode share: console lines, unechoed, until an
// empty one.
static void prv_pause_prompt() {
    char line[QX_MFTEST_LINE_BUFFER_SIZE] = {};
    Qx_Print_Format(">> ");
    fflush(stdout);
    // The lines typed here come from a person, who may open a menu's prompt.
    const bool in_script = Qx_Mftest_IsScriptRunning();
    Qx_Mftest_SetScriptRunning(false);
    for (;;) {
        Qx_Mftest_ReadLine(sizeof(line), line, nullptr, false);
        if (Qx_Mftest_Dispatch(Qx_Mftest_GetRootTable(), sizeof(line), line)) {
            break;
        }
    }
    // Put back to the saved value rather than set, because "pause" can also be typed with no
    // script running.
    Qx_Mftest_SetScriptRunning(in_script);
}

// Owns the file: it is closed here at the end of the script, or by prv_script_fail when a line
// stops the run.
static eQxStatus prv_run_script(const char* command, const char* name, FILE* file) {
    char line[QX_MFGSIM_SCRIPT_LINE_MAX + 1];
    bool ended = false;
    int line_no = 0;
    for (;;) {
        bool too_long = false;
        bool got = prv_read_line(file, &ended, line, &too_long);
        ++line_no;
        if (!got) {
            Qx_Vfs_Fclose(file);
            Qx_Mftest_Pass();
            return kqx_ok;
        }
        if (too_long) {
            Qx_Print_Format("%s: line too long in %s(%d): \"%s\"\r\n", command, name, line_no, line);
            fflush(stdout);
            return prv_script_fail(file);
        }
        if (line[0] == '#') {
            if (s_comments) {
                Qx_Print_Format("[%s:%d] %s\r\n", name, line_no, line);
                fflush(stdout);
            }
            continue;
        }
        if (line[0] == '\0') {
            continue;
        }
        Qx_Print_Format("[%s:%d] %s", name, line_no, line);
        // The value is not looked up again, so one alias cannot lead to another. The echo then
        // shows both texts, as in "go => sleep 5".
        const tQxMfgAlias* alias = prv_find_alias(line);
        if (alias != nullptr) {
            Qx_MfgSim_CopyString(line, sizeof(line), alias->value);
            Qx_Print_Format(" => %s", alias->value);
        }
        Qx_Print_Format("\r\n");
        fflush(stdout);
        bool run = true;
        // Commands typed at the prompt may switch debugging off, so the flag is read again
        // afterwards. A "pause" line is skipped only while debugging is still on, since the prompt
        // has just stopped the script once for it.
        if (s_debug) {
            prv_pause_prompt();
            run = !(s_debug && strncmp(line, "pause", 5) == 0);
        }
        if (run) {
            Qx_Mftest_Dispatch(Qx_Mftest_GetRootTable(), sizeof(line), line);
        }
        // In debug mode a failed line does not end the script, so a person can step on past it.
        if (Qx_Mftest_GetLastResult() != 0 && !s_debug) {
            Qx_Print_Format("%s: aborting script\r\n\r\n", command);
            fflush(stdout);
            return prv_script_fail(file);
        }
    }
}

eQxStatus Qx_MfgCmd_script(int32_t count, char** words) {
    (void)count;
    // The words live in a line buffer that the script's own lines reuse.
    char command[QX_MFGSIM_WORD_COPY];
    char name[QX_MFGSIM_PATH_SIZE];
    Qx_MfgSim_CopyString(command, sizeof(command), words[0]);
    Qx_MfgSim_CopyString(name, sizeof(name), words[1]);
    // A script that runs itself (directly or through others) would otherwise
    // recurse until the console thread's stack overflows.
    if (s_depth >= QX_MFGSIM_SCRIPT_DEPTH_MAX) {
        Qx_Print_Format("%s: scripts nest too deeply (max=%d), not running \"%s\"\r\n", command,
                        static_cast<int>(QX_MFGSIM_SCRIPT_DEPTH_MAX), name);
        fflush(stdout);
        return prv_script_fail(nullptr);
    }
    FILE* file = prv_open_script(command, name);
    if (file == nullptr) {
        Qx_Print_Format("%s: cannot find and/or read \"%s\"\r\n", command, name);
        fflush(stdout);
        return prv_script_fail(nullptr);
    }
    // The depth rises only around the run, so the refusals above leave it alone. Afterwards the
    // running flag follows the depth: when an inner script ends and the depth drops from 2 to 1,
    // the outer script still counts as running.
    ++s_depth;
    Qx_Mftest_SetScriptRunning(true);
    eQxStatus rc = prv_run_script(command, name, file);
    --s_depth;
    Qx_Mftest_SetScriptRunning(s_depth > 0);
    return rc;
}

// ---- the other script commands ----

eQxStatus Qx_MfgCmd_pause(int32_t count, char** words) {
    (void)count;
    (void)words;
    prv_pause_prompt();
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_sleep(int32_t count, char** words) {
    (void)count;
    // A negative time would read as weeks once it reaches the OS layer's
    // unsigned wait, and a huge one holds the console as long: both are refused.
    errno = 0;
    char* end = nullptr;
    const long long ms = strtoll(words[1], &end, 10);
    // A word that does not begin with a number, such as "abc", succeeds without a wait. Text after
    // the digits is ignored, so "5x" waits 5 ms.
    if (end == words[1]) {
        return kqx_ok;
    }
    // Both ends are allowed: 3600000 waits the full hour and 3600001 is refused.
    if (ms < 0 || ms > QX_MFGSIM_SLEEP_MAX_MS || errno == ERANGE) {
        Qx_Print_Format("%s: %s ms is outside 0 to %u\r\n", words[0], words[1],
                        static_cast<unsigned>(QX_MFGSIM_SLEEP_MAX_MS));
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    if (ms > 0) {
        Qx_Vos_Sleep(static_cast<uint32_t>(ms));
    }
    return kqx_ok;
}

// Defines a name or replaces the value of an existing one, so a name has a single entry. Without a
// value the alias stands for an empty text.
eQxStatus Qx_MfgCmd_alias(int32_t count, char** words) {
    const char* command = words[0];
    const char* name = words[1];
    const char* value = count >= 3 ? words[2] : "";
    if (s_alias_count >= QX_MFGSIM_ALIAS_COUNT) {
        Qx_Print_Format("%s: too many aliases (max=%d)\"\r\n", command, static_cast<int>(QX_MFGSIM_ALIAS_COUNT));
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_no_resources;
    }
    for (uint32_t i = 0; i < s_alias_count; ++i) {
        tQxMfgAlias& alias = s_aliases[i];
        if (strcmp(alias.name, name) != 0) {
            continue;
        }
        // Repeating the same definition prints nothing, so a script that defines aliases can run
        // again without noise.
        if (strcmp(alias.value, value) != 0) {
            Qx_Print_Format("%s: new definition (was=\"%s\")\r\n", command, alias.value);
            fflush(stdout);
            Qx_MfgSim_CopyString(alias.value, sizeof(alias.value), value);
        }
        return kqx_ok;
    }
    // The longest name accepted has 49 characters. A longer one is refused rather than cut, since
    // a cut name would no longer match the line it was meant for.
    if (strlen(name) >= QX_MFGSIM_ALIAS_NAME_MAX) {
        Qx_Print_Format("%s: alias name \"%s\" too long (max=%d)\r\n", command, name,
                        static_cast<int>(QX_MFGSIM_ALIAS_NAME_MAX));
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    tQxMfgAlias& alias = s_aliases[s_alias_count++];
    Qx_MfgSim_CopyString(alias.name, sizeof(alias.name), name);
    // The field holds 1124 characters and the terminator, the same as a script line, so copying
    // the value into the line buffer later loses nothing.
    Qx_MfgSim_CopyString(alias.value, sizeof(alias.value), value);
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_lalias(int32_t count, char** words) {
    (void)count;
    if (s_alias_count == 0) {
        Qx_Print_Format("%s: none defined\r\n", words[0]);
    } else {
        for (uint32_t i = 0; i < s_alias_count; ++i) {
            Qx_Print_Format("%s\t\t= %s\r\n", s_aliases[i].name, s_aliases[i].value);
        }
        Qx_Print_Format("%d out of %d defined\r\n", static_cast<int>(s_alias_count),
                        static_cast<int>(QX_MFGSIM_ALIAS_COUNT));
    }
    fflush(stdout);
    return kqx_ok;
}

// "0" or "1" into *flag; anything else is refused with FAIL 1.
static eQxStatus prv_set_flag(const char* word, bool* flag) {
    char* end = nullptr;
    long v = strtol(word, &end, 10);
    // The whole word must be the number: "1x" and an empty word are refused. A refusal leaves the
    // flag as it was.
    if (end == word || *end != '\0' || (v != 0 && v != 1)) {
        Qx_Print_Format("argument must be 0 or 1 (instead of \"%s\")\r\n", word);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    *flag = v == 1;
    return kqx_ok;
}

eQxStatus Qx_MfgCmd_script_debug(int32_t count, char** words) {
    (void)count;
    return prv_set_flag(words[1], &s_debug);
}

eQxStatus Qx_MfgCmd_script_comments(int32_t count, char** words) {
    (void)count;
    return prv_set_flag(words[1], &s_comments);
}

// ---- "sshot" ----

eQxStatus Qx_MfgCmd_sshot(int32_t count, char** words) {
    // A copy, because the context lookup lowers the count when it takes a trailing "-sys" or
    // "-app" off the line. "sshot a -sys" goes from 3 to 2; "sshot -sys" goes to 1 and is refused
    // below for want of a file name.
    int32_t n = count;
    uint8_t app = 0;
    void* context = Qx_MfgSimXml_PickGuiContextEx(&n, words, &app);
    PELUglueContext* glue = context != nullptr ? Qx_MfgSimXml_GlueOf(context) : nullptr;
    if (glue == nullptr) {
        Qx_Print_Format("%s: cannot retrieve GLUE context\r\n", words[0]);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_object_unavailable;
    }
    if (n < 2) {
        Qx_Print_Format("%s: file name is missing\r\n", words[0]);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    const char* name = words[1];
    // A variable that is not set means no folder, and a relative name then stays relative.
    const char* dir = getenv(name[0] == '~' ? "HOME" : "AUTOTEST_OUTPUT");
    char path[QX_MFGSIM_PATH_SIZE];
    if (!Qx_MfgSim_BuildPath(path, sizeof(path), dir, dir != nullptr ? strlen(dir) : 0, name, ".png")) {
        Qx_Print_Format("File path is too long (\"%s\")\r\n", path);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_invalid_param;
    }
    FILE* file = Qx_Vfs_Fopen(path, "wb");
    if (file == nullptr) {
        Qx_Print_Format("%s: cannot open \"%s\"\r\n", words[0], path);
        fflush(stdout);
        Qx_Mftest_Fail(1);
        return kqx_error;
    }
    // The picture is the frame the display last presented; the file's opening
    // made the OpenGL context current here and its closing releases it.
    const int32_t rc = save_graphics_image(glueGetGraphicsContext(glue), file);
    // Closed on success and failure alike, and before a failed picture is removed.
    Qx_Vfs_Fclose(file);
    if (rc != 0) {
        // A failed write has removed its partial picture already.
        Qx_Vfs_Remove(path);
        Qx_Mftest_Fail(1);
        return kqx_error;
    }
    Qx_Mftest_Pass();
    return kqx_ok;
}
