#pragma once
// The package and application managers over the simulated file system and store,
// started as the system process starts them, with the helpers the install tests
// and benchmarks share.
#include <cstdint>
#include <string>

#include "qx_private/qx_include/qx_status.h"

// Standard output goes to a sink while this lives, so progress lines and the log
// stay off the terminal.
struct QxTestQuietStdout {
    QxTestQuietStdout();
    ~QxTestQuietStdout();
    QxTestQuietStdout(const QxTestQuietStdout&) = delete;
    QxTestQuietStdout& operator=(const QxTestQuietStdout&) = delete;
    int saved = -1;
};

// The system process id, the file system, the OS layer, the store, the package
// manager and its install results record, the settings manager; gives the OS
// layer's start status.
eQxStatus QxTestPkgEnv_Init();
// Starts the application manager and gives what it printed on the way.
std::string QxTestPkgEnv_StartAppmgr();
// Stops the application manager and deletes its table's store, as a test process
// of its own would leave it: the next start is the device's first, which prints
// the reset banner and removes every application's folders and stores.
void QxTestPkgEnv_StopAppmgrAndForget();
// Removes every installed application but the preinstalled ones and the system
// application, quietly: the packages a test installed live on in the file system
// and the store, and the next test installs them afresh.
void QxTestPkgEnv_RemoveInstalled();
// Opens the package at a virtual path and installs it through every install step.
eQxStatus QxTestPkgEnv_Install(const std::string& virtual_path);
// The index of the application with this UUID text, QXAPPID_INVALID when none.
uint8_t QxTestPkgEnv_IndexOf(const char* uuid_text);
// Standard base64 with padding, written here so that the decoder under test is not
// checked against itself.
std::string QxTestPkgEnv_Base64(const std::string& in);
