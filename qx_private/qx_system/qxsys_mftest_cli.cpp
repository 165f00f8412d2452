#include "qx_private/qx_system/qxsys_mftest_cli.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "products/common/src/vimo_stubs/qx_platform_stubs_sim.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_mftest.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

static constexpr char kQxSource[] = "qx_private/qx_system/qxsys_mftest_cli";
static constexpr uint8_t kBackspace = 8;
static constexpr uint8_t kDelete = 127;
static constexpr uint8_t kEscape = 27;

// Everything here runs on the console's input thread only, so no lock.
static int8_t s_escape = 0;
static std::array<std::array<char, QX_MFTEST_HISTORY_ENTRY_SIZE>, QX_MFTEST_HISTORY_ENTRIES> s_history = {};
static uint16_t s_newest = 0;
static uint16_t s_browse = 0;
static std::array<char*, QX_MFTEST_WORD_SLOTS> s_words = {};
static uint8_t s_last_result = 0;
static bool s_recording = true;
static bool s_script_running = false;

void Qx_Mftest_SetLastResult(uint8_t failed) { s_last_result = failed != 0 ? 1 : 0; }
uint8_t Qx_Mftest_GetLastResult() { return s_last_result; }
void Qx_Mftest_SetRecording(bool on) { s_recording = on; }
void Qx_Mftest_SetScriptRunning(bool on) { s_script_running = on; }
bool Qx_Mftest_IsScriptRunning() { return s_script_running; }

void Qx_Mftest_ResetEditor() {
    s_escape = 0;
    s_history = {};
    s_newest = 0;
    s_browse = 0;
}

// ---- line editor ----

bool Qx_Mftest_EditorInEscape() { return s_escape > 0; }

static void prv_echo(bool echo, const char* bytes, uint32_t n) {
    if (echo && n > 0) {
        Qx_Mftest_Write(n, bytes);
    }
}

void Qx_Mftest_ClearLine(uint16_t* cursor, char* buffer, bool echo) {
    uint16_t n = *cursor;
    if (echo && n > 0) {
        char erase[3 * QX_MFTEST_LINE_LIMIT];
        memset(erase, kBackspace, n);
        memset(erase + n, ' ', n);
        memset(erase + 2 * n, kBackspace, n);
        Qx_Mftest_Write(3u * n, erase);
    }
    *cursor = 0;
    buffer[0] = '\0';
}

void Qx_Mftest_HistoryAdd(const char* line) {
    if (line != nullptr && line[0] != '\0' &&
        strncmp(line, s_history[s_newest].data(), QX_MFTEST_HISTORY_ENTRY_SIZE) != 0) {
        s_newest = static_cast<uint16_t>((s_newest + 1) % QX_MFTEST_HISTORY_ENTRIES);
        strncpy(s_history[s_newest].data(), line, QX_MFTEST_HISTORY_ENTRY_SIZE - 1);
        s_history[s_newest][QX_MFTEST_HISTORY_ENTRY_SIZE - 1] = '\0';
    }
    s_browse = s_newest;
}

// Backspace never eats into a prompt that the caller keeps at the head of the buffer.
static uint16_t prv_protected_length(const char* buffer, const char* prompt) {
    if (prompt == nullptr) {
        return 0;
    }
    size_t n = strlen(prompt);
    if (n > 0 && strncmp(buffer, prompt, n) == 0) {
        return static_cast<uint16_t>(n & 0xFF);
    }
    return 0;
}

static void prv_history_up(uint32_t limit, char* buffer, uint16_t* cursor, bool echo) {
    Qx_Mftest_ClearLine(cursor, buffer, echo);
    const char* entry = s_history[s_browse].data();
    if (entry[0] == '\0') {
        s_browse = s_newest;
        return;
    }
    size_t n = strnlen(entry, QX_MFTEST_HISTORY_ENTRY_SIZE);
    if (n > limit - 1) {
        n = limit - 1;
    }
    memcpy(buffer, entry, n);
    buffer[n] = '\0';
    *cursor = static_cast<uint16_t>(n);
    prv_echo(echo, buffer, static_cast<uint32_t>(n));
    s_browse = static_cast<uint16_t>(s_browse == 0 ? QX_MFTEST_HISTORY_ENTRIES - 1 : s_browse - 1);
}

bool Qx_Mftest_EditLine(uint8_t byte, uint32_t limit, char* buffer, uint16_t* cursor, const char* prompt, bool echo) {
    QX_CHECK_AT(*cursor < QX_MFTEST_LINE_LIMIT && limit >= 2, kQxSource, 110);
    if (s_escape > 0) {
        switch (byte) {
            case 'A':
                s_escape = 0;
                prv_history_up(limit, buffer, cursor, echo);
                break;
            case 'B':
                s_escape = 0;
                s_browse = s_newest;
                Qx_Mftest_ClearLine(cursor, buffer, echo);
                break;
            case 'C':
                s_escape = 0;
                if (buffer[*cursor] != '\0' && *cursor < limit - 1) {
                    prv_echo(echo, &buffer[*cursor], 1);
                    ++*cursor;
                }
                break;
            case 'D':
                s_escape = 0;
                if (*cursor > 0) {
                    --*cursor;
                    const char bs = static_cast<char>(kBackspace);
                    prv_echo(echo, &bs, 1);
                }
                break;
            default: --s_escape; break;
        }
        return false;
    }
    switch (byte) {
        case kBackspace:
        case kDelete:
            if (*cursor > prv_protected_length(buffer, prompt)) {
                --*cursor;
                buffer[*cursor] = '\0';
            }
            return false;
        case '\n':
        case '\r':
            buffer[*cursor] = '\0';
            *cursor = 0;
            return true;
        case kEscape: s_escape = 2; return false;
        default:
            buffer[*cursor] = static_cast<char>(byte);
            ++*cursor;
            if (*cursor >= limit) {
                *cursor = static_cast<uint16_t>(limit - 1);
            }
            return false;
    }
}

// ---- parser ----

const tQxMftestCmd* Qx_Mftest_FindCommand(const tQxMftestCmd* table, const char* word, eQxMftestOutcome* outcome) {
    if (word == nullptr || word[0] == '\0') {
        *outcome = kqx_mftest_empty;
        return nullptr;
    }
    for (const tQxMftestCmd* row = table; row != nullptr && row->name != nullptr; ++row) {
        if (strcasecmp(row->name, word) == 0) {
            *outcome = kqx_mftest_found;
            return row;
        }
    }
    *outcome = kqx_mftest_not_found;
    return nullptr;
}

const tQxMftestCmd* Qx_Mftest_ParseLine(const tQxMftestCmd* table, char* line, uint32_t length, uint32_t max_words,
                                        int32_t* count, char** words, eQxMftestOutcome* outcome) {
    *outcome = kqx_mftest_not_found;
    *count = 0;
    words[0] = nullptr;
    if (line == nullptr || line[0] == '\0' || length < 1) {
        *outcome = kqx_mftest_empty;
        return nullptr;
    }
    if (max_words > QX_MFTEST_MAX_WORDS) {
        max_words = QX_MFTEST_MAX_WORDS;
    }
    bool in_quotes = false;
    bool in_word = false;
    uint32_t n = 0;
    for (uint32_t i = 0; i < length && line[i] != '\0' && n < max_words; ++i) {
        char c = line[i];
        if ((in_quotes && c == '"') || (!in_quotes && c == ' ')) {
            line[i] = '\0';
            in_quotes = false;
            in_word = false;
        } else if (c == '"') {
            // A quote opening a word is dropped (the word starts after it); inside
            // a word it stays, and blanks up to the closing quote join the word.
            in_quotes = true;
        } else if (!in_word) {
            words[n++] = &line[i];
            in_word = true;
        }
    }
    words[n] = nullptr;
    *count = static_cast<int32_t>(n);
    if (n == 0 || words[0][0] == '\0') {
        *outcome = kqx_mftest_empty;
        return nullptr;
    }
    return Qx_Mftest_FindCommand(table, words[0], outcome);
}

// ---- dispatcher ----

static void prv_record_event(const char* line, uint8_t result) {
    uint8_t record[QX_MFTEST_EVENT_RECORD_SIZE] = {};
    for (uint32_t i = 0; i < QX_MFTEST_EVENT_RECORD_SIZE - 1 && line[i] != '\0'; ++i) {
        record[i] = static_cast<uint8_t>(line[i]);
    }
    record[QX_MFTEST_EVENT_RECORD_SIZE - 1] = result;
    Qxsys_EventLog_Record(nullptr, QX_MFTEST_EVENT_ID, 1, record, QX_MFTEST_EVENT_RECORD_SIZE);
}

bool Qx_Mftest_CheckArgsAndRun(const tQxMftestCmd* row, int32_t count, char** words) {
    int32_t minimum = (row->spec & 0x0F) != 0 ? (row->spec & 0x0F) : 1;
    int32_t maximum = (row->spec >> 4) != 0 ? (row->spec >> 4) : static_cast<int32_t>(QX_MFTEST_MAX_WORDS);
    if (count >= minimum && count <= maximum) {
        row->handler(count, words);
        return true;
    }
    Qx_DebugLog(kQxDebugLogLevel_Always, "Help: %s\r\n", row->help);
    if (count < minimum) {
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s: missing required argument(s), got %i, need between %i and %i args",
                    row->name, count, minimum, maximum);
    } else {
        Qx_DebugLog(kQxDebugLogLevel_Always, "%s: too many arguments, got %i, need between %i and %i args", row->name,
                    count, minimum, maximum);
    }
    return false;
}

bool Qx_Mftest_Dispatch(const tQxMftestCmd* table, uint32_t length, char* line) {
    if (s_recording && line != nullptr) {
        prv_record_event(line, 0);
    }
    // The 18-byte record must show the line as typed, before the parser cuts it.
    char original[QX_MFTEST_EVENT_RECORD_SIZE] = {};
    if (line != nullptr) {
        strncpy(original, line, QX_MFTEST_EVENT_RECORD_SIZE - 1);
    }
    // Each command starts from a clean flag: a FAIL left by an earlier line must not
    // make this one look failed (a script would abort on a line that passed).
    s_last_result = 0;
    int32_t count = 0;
    eQxMftestOutcome outcome = kqx_mftest_not_found;
    const tQxMftestCmd* row =
        Qx_Mftest_ParseLine(table, line, length, QX_MFTEST_MAX_WORDS, &count, s_words.data(), &outcome);
    if (outcome == kqx_mftest_found) {
        bool ran = Qx_Mftest_CheckArgsAndRun(row, count, s_words.data());
        if (!ran) {
            Qx_Mftest_Result(1);
        }
        bool failed = !ran || s_last_result != 0;
        s_last_result = failed ? 1 : 0;
        if (failed && s_recording) {
            prv_record_event(original, 1);
        }
        return false;
    }
    if (outcome == kqx_mftest_empty) {
        return true;
    }
    Qx_Mftest_NotFound(table, s_words[0]);
    return false;
}

void Qx_Mftest_NotFound(const tQxMftestCmd* table, const char* word) {
    if (word == nullptr) {
        Qx_DebugLog(kQxDebugLogLevel_Error, "Command string is null, check command table");
        return;
    }
    if (strcasecmp(word, "?") == 0 || strcasecmp(word, "help") == 0) {
        Qx_Mftest_PrintHelp(table);
        return;
    }
    Qx_Print_String("\r\n");
    Qx_Mftest_UnknownCommand();
}

eQxStatus Qx_Mftest_RunSubMenu(const tQxMftestCmd* table, int32_t count, char** words) {
    if (count < 2 && s_script_running) {
        // The menu's prompt would read the console's input, which a script's
        // run does not give: the script would stop there, waiting for a person.
        Qx_Print_Format(
            "%s: a menu name alone opens its prompt, which a script cannot answer; line skipped "
            "(write \"%s <command>\")\r\n",
            words[0], words[0]);
        fflush(stdout);
        return kqx_ok;
    }
    if (count < 2) {
        const char* word = words[0];
        size_t n = strlen(word);
        QX_CHECK_AT(n <= QX_MFTEST_MENU_WORD_MAX, kQxSource, 285);
        char prompt[2 + QX_MFTEST_MENU_WORD_MAX + 1 + 3 + 1] = {};
        snprintf(prompt, sizeof(prompt), "\r\n%s $ ", word);
        Qx_Mftest_RunMenuLoop(prompt, Qx_Mftest_GetLineBuffer(), table, QX_MFTEST_LINE_LIMIT, true);
        return kqx_ok;
    }
    eQxMftestOutcome outcome = kqx_mftest_not_found;
    const tQxMftestCmd* row = Qx_Mftest_FindCommand(table, words[1], &outcome);
    if (outcome == kqx_mftest_found) {
        if (!Qx_Mftest_CheckArgsAndRun(row, count - 1, words + 1)) {
            Qx_Mftest_Result(1);
        }
        return kqx_ok;
    }
    Qx_Mftest_NotFound(table, words[1]);
    return kqx_ok;
}

void Qx_Mftest_RunMenuLoop(const char* prompt, char* buffer, const tQxMftestCmd* table, uint32_t limit,
                           bool exit_on_empty) {
    for (;;) {
        Qx_Vos_ThreadIdleHook();
        Qx_Mftest_ServeKeyHook();
        Qx_Mftest_PrintPrompt(prompt);
        Qx_Mftest_ReadLine(limit, buffer, prompt, Qx_Mftest_GetEcho());
        if (Qx_Mftest_Dispatch(table, limit, buffer) && exit_on_empty) {
            return;
        }
    }
}

// ---- help ----

int Qx_Mftest_CompareRows(const void* a, const void* b) {
    const tQxMftestCmd* x = static_cast<const tQxMftestCmd*>(a);
    const tQxMftestCmd* y = static_cast<const tQxMftestCmd*>(b);
    int by_name = strcmp(x->name, y->name);
    if (by_name != 0) {
        return by_name;
    }
    return strcmp(x->help != nullptr ? x->help : "", y->help != nullptr ? y->help : "");
}

void Qx_Mftest_PrintTable(const tQxMftestCmd* rows) {
    size_t width = 0;
    for (const tQxMftestCmd* row = rows; row->name != nullptr; ++row) {
        size_t n = strlen(row->name);
        width = n > width ? n : width;
    }
    for (const tQxMftestCmd* row = rows; row->name != nullptr; ++row) {
        const char* help = row->help != nullptr ? row->help : "";
        while (*help == ' ' || *help == '\t' || *help == '\r' || *help == '\n') {
            ++help;
        }
        Qx_Print_Format("%-*s\t%s\r\n", static_cast<int>(width), row->name, help);
    }
    fflush(stdout);
}

void Qx_Mftest_PrintHelp(const tQxMftestCmd* table) {
    Qx_Print_String("\r\n");
    Qx_Print_String("<Enter>\treturn to previous menu\r\n");
    size_t rows = 0;
    while (table[rows].name != nullptr) {
        ++rows;
    }
    tQxMftestCmd* sorted = static_cast<tQxMftestCmd*>(malloc((rows + 1) * sizeof(tQxMftestCmd)));
    if (sorted == nullptr) {
        Qx_Mftest_PrintTable(table);
        return;
    }
    memcpy(sorted, table, (rows + 1) * sizeof(tQxMftestCmd));
    qsort(sorted, rows, sizeof(tQxMftestCmd), Qx_Mftest_CompareRows);
    Qx_Mftest_PrintTable(sorted);
    free(sorted);
}

static const tQxMftestCmd kEmptyRoot[1] = {};
static std::atomic<const tQxMftestCmd*> s_root{kEmptyRoot};

void Qx_Mftest_SetRootTable(const tQxMftestCmd* table) { s_root = table != nullptr ? table : kEmptyRoot; }

const tQxMftestCmd* Qx_Mftest_GetRootTable() { return s_root.load(); }

eQxStatus Qx_MfgCmd_help(int32_t count, char** words) {
    (void)count;
    (void)words;
    Qx_Print_String("\r\n");
    for (const tQxMftestCmd* row = Qx_Mftest_GetRootTable(); row->name != nullptr; ++row) {
        Qx_Print_Format("%s\t%s\r\n", row->name, row->help);
    }
    fflush(stdout);
    return kqx_ok;
}
