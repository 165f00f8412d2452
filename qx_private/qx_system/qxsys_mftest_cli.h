#pragma once
// The console's line handling: the line editor with its history, the parser that
// cuts a line into words and finds its command row, the dispatcher that checks
// the word count and runs the handler, sub-menus and the help listings.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// One console command. The handler gets the word count and the words, word 0
// being the command word; it reports through the result records, so the
// dispatcher ignores what it returns.
typedef eQxStatus (*tQxMftestHandlerFn)(int32_t count, char** words);

struct tQxMftestCmd {
    const char* name;  // matched without regard to case; null ends a table
    const char* help;
    tQxMftestHandlerFn handler;
    uint8_t spec;  // low nibble minimum words (0 = 1), high nibble maximum (0 = 224)
};

constexpr uint32_t QX_MFTEST_LINE_LIMIT = 1124;
constexpr uint32_t QX_MFTEST_MAX_WORDS = 224;
constexpr uint32_t QX_MFTEST_WORD_SLOTS = QX_MFTEST_MAX_WORDS + 1;
constexpr uint32_t QX_MFTEST_HISTORY_ENTRIES = 5;
constexpr uint32_t QX_MFTEST_HISTORY_ENTRY_SIZE = 192;
constexpr uint32_t QX_MFTEST_MENU_WORD_MAX = 11;
constexpr uint32_t QX_MFTEST_EVENT_ID = 52;
constexpr uint32_t QX_MFTEST_EVENT_RECORD_SIZE = 18;

enum eQxMftestOutcome : uint8_t {
    kqx_mftest_not_found = 0,
    kqx_mftest_found = 1,
    kqx_mftest_empty = 2,
};

// Applies one input byte to the line being edited; true when the line is complete.
bool Qx_Mftest_EditLine(uint8_t byte, uint32_t limit, char* buffer, uint16_t* cursor, const char* prompt, bool echo);
void Qx_Mftest_HistoryAdd(const char* line);
// Erases the line up to the cursor on the terminal (when echoing) and empties it.
// True while the editor is inside an escape sequence (its bytes are keys, not text).
bool Qx_Mftest_EditorInEscape();
void Qx_Mftest_ClearLine(uint16_t* cursor, char* buffer, bool echo);
// Cuts the line in place into at most max_words words; the matching row or null.
const tQxMftestCmd* Qx_Mftest_ParseLine(const tQxMftestCmd* table, char* line, uint32_t length, uint32_t max_words,
                                        int32_t* count, char** words, eQxMftestOutcome* outcome);
// Runs one line over a table; true only for an empty line.
bool Qx_Mftest_Dispatch(const tQxMftestCmd* table, uint32_t length, char* line);
// True when the word count suited the row and its handler ran.
bool Qx_Mftest_CheckArgsAndRun(const tQxMftestCmd* row, int32_t count, char** words);
const tQxMftestCmd* Qx_Mftest_FindCommand(const tQxMftestCmd* table, const char* word, eQxMftestOutcome* outcome);
void Qx_Mftest_NotFound(const tQxMftestCmd* table, const char* word);
// The body of every sub-menu row: the menu word alone opens the menu's prompt,
// more words run one of its commands.
eQxStatus Qx_Mftest_RunSubMenu(const tQxMftestCmd* table, int32_t count, char** words);
void Qx_Mftest_RunMenuLoop(const char* prompt, char* buffer, const tQxMftestCmd* table, uint32_t limit,
                           bool exit_on_empty);
void Qx_Mftest_PrintHelp(const tQxMftestCmd* table);
void Qx_Mftest_PrintTable(const tQxMftestCmd* rows);
// Row order of the sorted help: names by strcmp, ties by help text (qsort style).
int Qx_Mftest_CompareRows(const void* a, const void* b);
// The root command table the console reads lines into: the console tables install
// theirs (qxsys_mfgCmdTable) at start-up. Until then the root is empty and every
// command is unknown.
void Qx_Mftest_SetRootTable(const tQxMftestCmd* table);
const tQxMftestCmd* Qx_Mftest_GetRootTable();
// Handler of the root row "?": every root row in table order, help unchanged.
eQxStatus Qx_MfgCmd_help(int32_t count, char** words);

// The last-result flag: 0 after PASS, 1 after FAIL (or an unknown command).
void Qx_Mftest_SetLastResult(uint8_t failed);
uint8_t Qx_Mftest_GetLastResult();
void Qx_Mftest_SetRecording(bool on);
// While a script runs, a menu word alone (which would wait for a person at the
// menu's prompt) is refused with its reason instead.
void Qx_Mftest_SetScriptRunning(bool on);
bool Qx_Mftest_IsScriptRunning();

// Forgets the history and the escape state (tests start from a fresh editor).
void Qx_Mftest_ResetEditor();
