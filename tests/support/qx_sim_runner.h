#pragma once
// Runs the real build/quorix-sim as its users do: with options, an environment,
// standard input from an empty file or from a pipe the test holds, and its output
// (standard output and error together) collected for the test to wait on. Every
// process started here is killed and reaped when its record goes away.
#include <sys/types.h>

#include <string>
#include <vector>

struct QxSimProcess {
    pid_t pid = -1;
    int stdin_fd = -1;   // write end of the input pipe, when one was asked for
    int output_fd = -1;  // read end of the output pipe
    std::string output;  // everything read so far
    bool exited = false;
    int status = 0;  // exit code, or -signal number
    ~QxSimProcess();
};

enum class QxSimStdin { kEmptyFile, kPipe };

// Starts the simulator in the test's working folder with SDL_VIDEODRIVER=offscreen
// plus env ("NAME=value" entries, which win). False when it cannot be started.
bool QxSim_Start(QxSimProcess* sim, const std::vector<std::string>& args, QxSimStdin input,
                 const std::vector<std::string>& env = {});
// Reads output until it contains text or timeout_ms passes (or the process ends).
bool QxSim_WaitForOutput(QxSimProcess* sim, const std::string& text, int timeout_ms);
// Reads output for about ms milliseconds.
void QxSim_Drain(QxSimProcess* sim, int ms);
void QxSim_CloseStdin(QxSimProcess* sim);
// True once the process has ended within timeout_ms; its status is then in sim->status.
bool QxSim_WaitExit(QxSimProcess* sim, int timeout_ms);
void QxSim_Kill(QxSimProcess* sim);
