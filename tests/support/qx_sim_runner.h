#pragma once
// Runs the real build/quorix-sim as its users do: with options, an environment,
// standard input from an empty file or from a pipe the test holds, and its output
// (standard output and error together) collected for the test to wait on. Every
// process started here is killed and reaped when its record goes away.
//
// Each run has a root of its own: a fresh folder holding a link to the binary and
// a "Contents" folder beside it with nothing but the resource tree "./sim" lays
// out (views, string bundles, images, fonts), which the simulator takes as its
// file system root. So no test sees the state a user's run left in build/Contents,
// and no user run changes what a test sees.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct QxSimProcess {
    pid_t pid = -1;
    int stdin_fd = -1;   // write end of the input pipe, when one was asked for
    int output_fd = -1;  // read end of the output pipe
    std::string output;  // everything read so far
    bool exited = false;
    int status = 0;  // exit code, or -signal number
    // The run's root (see above); made fresh by QxSim_Start unless set before it,
    // which is how a test starts a second run on the state the first one left.
    std::string root;
    // What runs in place of the root's own "quorix-sim" when set: the "./sim"
    // script, which lays the root out itself (sim->root must then be set).
    std::string program;
    ~QxSimProcess();
};

enum class QxSimStdin { kEmptyFile, kPipe };

// A fresh root under the test's working folder: the folder, with "quorix-sim"
// (a hard link to the build's binary, a copy where no link can be made) and a
// "Contents" beside it holding the laid-out resource tree. Empty on failure.
std::string QxSim_MakeRoot();

// Starts the simulator from its root (sim->root, made fresh when empty), as its
// working folder too, with SDL_VIDEODRIVER=offscreen
// plus env ("NAME=value" entries, which win; a bare "NAME" removes the variable). False when it cannot be started.
bool QxSim_Start(QxSimProcess* sim, const std::vector<std::string>& args, QxSimStdin input,
                 const std::vector<std::string>& env = {});
// Reads output until it contains text or timeout_ms passes (or the process ends).
bool QxSim_WaitForOutput(QxSimProcess* sim, const std::string& text, int timeout_ms);
// Reads output until text occurs at least count times in it, or timeout_ms passes.
bool QxSim_WaitForCount(QxSimProcess* sim, const std::string& text, size_t count, int timeout_ms);
// The control server's "input.touch" request (JSON-RPC id) for a finger in
// state ("down", "move" or "up") at (x, y).
std::string QxSim_TouchRequest(const std::string& state, int x, int y, int id = 1);
// Reads output for about ms milliseconds.
void QxSim_Drain(QxSimProcess* sim, int ms);
// Asks read() until it answers wanted, up to tries times with 100 ms of output
// read between the asks; the last answer (a screen or a view comes to rest a
// little after the gesture that moves it).
std::string QxSim_ReadUntil(QxSimProcess* sim, const std::function<std::string()>& read, const std::string& wanted,
                            int tries);
// Reads until the output has been still for quiet_ms (at most timeout_ms), so
// that the start-up lines of other threads are out before a test types.
void QxSim_WaitForQuiet(QxSimProcess* sim, int quiet_ms, int timeout_ms);
// The console's own text: output with the log records of other threads taken
// out. Console text and log records are each written whole under one lock, so
// a record never lands inside a console line, but records of other threads do
// come between the lines a test compares.
std::string QxSim_WithoutLogRecords(const std::string& output);
// Types one console line and reads until its result record ("*hdr,result…")
// is whole and the prompt after it is out, timeout_ms passes or the process
// ends: the console's own text from the line on.
std::string QxSim_RunConsoleLine(QxSimProcess* sim, const std::string& line, int timeout_ms);
// Types one console line and reads until the prompt that follows it (every
// line gets one, "sleep" included, once it has run) or timeout_ms passes: the
// console's own text from the line on; empty when the line cannot be typed.
std::string QxSim_RunConsoleLineToPrompt(QxSimProcess* sim, const std::string& line, int timeout_ms);
// How many times what occurs in text (occurrences may overlap).
size_t QxSim_CountOf(const std::string& text, const std::string& what);
// The lines of output where the UI library refused a view's markup or a call
// on it: an element or an attribute it does not know, an element that takes
// system events but has no type to hand its "load" to, or a call with an
// element or id it cannot use (error 22); "" when there are none.
std::string QxSim_MarkupErrors(const std::string& output);
// QxSim_WaitForOutput on the console's own text.
bool QxSim_WaitForConsoleText(QxSimProcess* sim, const std::string& text, int timeout_ms);
void QxSim_CloseStdin(QxSimProcess* sim);
// True once the process has ended within timeout_ms; its status is then in sim->status.
bool QxSim_WaitExit(QxSimProcess* sim, int timeout_ms);
void QxSim_Kill(QxSimProcess* sim);
// The environment entry that starts the simulator with the test's own
// ASAN_OPTIONS and one more option after them (for a sanitizer build).
std::string QxSim_AsanOptionsWith(const std::string& option);
// Runs a host shell command (a checker beside the simulator, such as Python
// reading a file the watch wrote) and returns its standard output.
std::string QxSim_RunHostCommand(const std::string& command);

// A virtual X server of the test's own (Xvfb, one of the packages "./sim"
// installs), for runs in a real window: QxSim_Start with env
// {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"} and without "--headless".
// The server is stopped when its record goes away.
struct QxXServer {
    pid_t pid = -1;
    std::string display;  // ":N"
    ~QxXServer();
};
// Starts the server with one screen of the size given ("800x800x24"); false
// when it does not come up.
bool QxSim_StartXServer(QxXServer* server, const std::string& screen = "800x800x24");
