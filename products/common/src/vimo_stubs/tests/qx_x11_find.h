#pragma once
// The X test helpers' search for a top-level window by its title.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

// The first window below window (itself included) titled title, or 0.
inline Window QxX11_FindWindow(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const bool match = strcmp(name, title) == 0;
        XFree(name);
        if (match) {
            return window;
        }
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            found = QxX11_FindWindow(display, children[i], title);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

// The start of a helper run as "HELPER TITLE ...", usage naming the words after
// the title: opens the display and finds the top-level window titled argv[1].
// 0 when both are there; otherwise what is wrong is said on standard error and
// the helper's exit status given: 2 for a wrong call or no display, 1 for no
// such window.
inline int QxX11_OpenTitledWindow(int argc, char** argv, int words, const char* usage, Display** display,
                                  Window* window) {
    if (argc < 2 + words) {
        fprintf(stderr, "usage: %s TITLE%s\n", argv[0], usage);
        return 2;
    }
    *display = XOpenDisplay(nullptr);
    if (*display == nullptr) {
        fprintf(stderr, "no display\n");
        return 2;
    }
    *window = QxX11_FindWindow(*display, DefaultRootWindow(*display), argv[1]);
    if (*window == 0) {
        fprintf(stderr, "no window titled %s\n", argv[1]);
        return 1;
    }
    return 0;
}
