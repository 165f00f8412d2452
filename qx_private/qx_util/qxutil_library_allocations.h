#pragma once
// A scope whose allocations on the calling thread the leak checker of a
// sanitized build does not report: for what a library built outside this tree
// allocates inside one call and keeps for the life of the process (the GL
// driver's start). Allocations before
// and after the scope, a GL object made and forgotten among them, are checked
// as any other. Nothing at all in a build without the leak checker.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

class tQxUtilLibraryAllocations {
public:
#if defined(__SANITIZE_ADDRESS__)
    tQxUtilLibraryAllocations() { __lsan_disable(); }
    ~tQxUtilLibraryAllocations() { End(); }
    // Ends the scope before its end of block.
    void End() {
        if (on_) __lsan_enable();
        on_ = false;
    }

private:
    bool on_ = true;
#else
    void End() {}
#endif
};
