#pragma once
// Like a test, every benchmark runs in a fresh temporary folder (the watch's
// file-system root is the working folder) and removes it at the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Makes a fresh folder under /tmp and enters it; false (with a line on standard
// error naming the benchmark) when either step fails.
inline bool QxBench_EnterTempFolder(const char* name, std::string* dir) {
    char tmpl[] = "/tmp/qxbench.XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr || chdir(made) != 0) {
        std::fprintf(stderr, "%s: temporary folder: ", name);
        std::perror(nullptr);
        return false;
    }
    *dir = made;
    return true;
}
