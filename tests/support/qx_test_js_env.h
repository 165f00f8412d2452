#pragma once
// The JavaScript runtime's test surroundings: settings and the file system of
// application 5 (working folder "/private/data/"), files written into its
// folders, and a running runtime (port, engine and utilities) on the calling
// thread for tests of the layers above the engine.
#include <string>

// Once per process: settings, then the application's folders for this thread.
void QxTestJsEnv_Init();
// Writes a file under a virtual path ("/mnt/assets/manifest.json").
void QxTestJsEnv_WriteFile(const std::string& path, const std::string& text);
// The host path of a virtual path.
std::string QxTestJsEnv_HostPath(const std::string& path);
// A full port context, an engine context and the utilities (version 8.2.0).
void QxTestJsEnv_StartRuntime();
void QxTestJsEnv_StopRuntime();
// Evaluates source on the calling thread's engine context: the value's string
// form, or thrown_prefix and the thrown value's (at most 511 bytes).
std::string QxTestJsEnv_Eval(const std::string& source, const char* thrown_prefix = "throw ");
