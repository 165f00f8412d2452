#pragma once
// Folders a test may need: the fresh working folder each test process runs in,
// and the build and source trees (for running the real binary or reading fixtures).
#include <string>

// The temporary working folder this test process runs in (removed at exit).
const std::string& QxTest_WorkDir();
// Sets it: the test main does, and so does a benchmark that runs the real binary.
void QxTest_SetWorkDir(const std::string& dir);
// build/ of the tree under test and the source root (the environment variables
// QX_BUILD_DIR and QX_SOURCE_DIR override them).
std::string QxTest_BuildDir();
std::string QxTest_SourceDir();
// Path of build/quorix-sim.
std::string QxTest_SimBinary();
// Makes a fresh, empty folder under the working folder and returns its path.
std::string QxTest_MakeTempDir(const char* tag);
