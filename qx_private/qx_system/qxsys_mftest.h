#pragma once
// The test console's threads and terminal input and output: "MftestRxDriver"
// reads, edits and dispatches lines; "MftestTxDriver" owns the output queue
// "MftstTx" and writes prompts and echo to standard output.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

constexpr uint32_t QX_MFTEST_OUT_PAYLOAD = 48;
constexpr uint32_t QX_MFTEST_OUT_TEXT = 44;
constexpr int16_t QX_MFTEST_OUT_DEPTH = 2;
constexpr uint32_t QX_MFTEST_INPUT_BIT = 0x20;
constexpr uint32_t QX_MFTEST_INPUT_MASK = 0x3F;
constexpr uint32_t QX_MFTEST_STARTUP_WAIT_MS = 60000;
constexpr uint32_t QX_MFTEST_LINE_BUFFER_SIZE = 1124;

// Takes one input byte; true when it is done and should be removed.
typedef bool (*tQxMftestKeyHookFn)(uint8_t byte);

// Body of "MftestRxDriver": waits for the Tx side and the nine start-up stages,
// prints the banner, runs the start-up commands, then reads lines for ever.
void Qx_Mftest_RunRxThread(void* arg);
// Body of "MftestTxDriver": drains "MftstTx" to standard output.
void Qx_Mftest_RunTxThread(void* arg);
// True once the Tx thread has made its queue, semaphore and flags: output is kept from then on.
bool Qx_Mftest_IsTxReady();

// Queues console output in pieces of at most 44 bytes; waits while the queue is
// full, so nothing is lost once the Tx thread runs. Dropped before that or muted.
void Qx_Mftest_Write(uint32_t length, const void* bytes);
// A null text writes "\r\n $".
void Qx_Mftest_PrintPrompt(const char* text);
// Reads one edited line (at most limit - 1 characters, NUL-terminated).
void Qx_Mftest_ReadLine(uint32_t limit, char* buffer, const char* prompt, bool echo);
// Up to count raw bytes; time_limit_ms -1 waits for ever; 0 on timeout.
uint32_t Qx_Mftest_ReadBytes(uint8_t* buffer, uint32_t count, int32_t time_limit_ms);
// Writes to standard output until every byte is out.
void Qx_Mftest_WriteRaw(const void* bytes, uint32_t length, bool yield);
// Installs the one-shot key hook (one already installed is a fatal assertion).
void Qx_Mftest_SetKeyHook(tQxMftestKeyHookFn hook);
// Feeds input bytes to an installed key hook until it is done, then removes it.
void Qx_Mftest_ServeKeyHook();
void Qx_Mftest_SignalResponse();
void Qx_Mftest_WaitResponse();
void Qx_Mftest_SetOutputEnabled(bool enabled);
void Qx_Mftest_SetEcho(bool on);
bool Qx_Mftest_GetEcho();
// Creates "Serial Cmd EFlag" and registers it with the standard-input service.
void Qx_Mftest_InputInit();
// The line buffer shared by the root loop, the start-up commands and sub-menus.
char* Qx_Mftest_GetLineBuffer();
// What the Rx thread runs before its first prompt; null texts are not given.
struct tQxMftestStartup {
    const char* locale;
    const char* script;
    const char* alias_script;
    int32_t script_delay_ms;
};
void Qx_Mftest_RunStartupCommands(const tQxMftestStartup* startup);
// What the Rx thread runs before its first prompt: start-up sets it from the
// command line (the texts must outlive the thread); nothing until then.
void Qx_Mftest_SetStartup(const tQxMftestStartup* startup);
// How long the Rx thread waits for the start-up stages (tests shorten it).
void Qx_Mftest_SetStartupWaitMs(uint32_t ms);
// Installed by start-up: waits, up to limit_ms, until the system the commands
// act on can serve (0, else a status). The Rx thread calls it after the
// start-up stages, before the start-up commands and the first prompt, so that a
// line given at once does what it says; a wait that fails is logged and the
// console comes up all the same. Null: no wait.
typedef eQxStatus (*tQxMftestReadyWaitFn)(uint32_t limit_ms);
void Qx_Mftest_SetReadyWait(tQxMftestReadyWaitFn wait);
