#pragma once
// Stands in for the JavaScript application runner: records what each run was
// given and where it ran, and runs an optional body on the application thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct tFakeAppRun {
    std::vector<std::string> argv;
    uint32_t process_id;
    std::string notes_host_path;  // where "notes.txt" resolved on the application's thread
};

// Runs on the application thread after the run is recorded (empty: nothing).
void FakeAppRunner_SetBody(std::function<void(int32_t argc, char** argv)> body);
// Every run so far, oldest first.
std::vector<tFakeAppRun> FakeAppRunner_Runs();
void FakeAppRunner_Reset();
