// The window as a user sees it: a real X window under a virtual X server, sized
// to the screen, and a hidden window where there is no display.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/qx_test_dirs.h"

namespace {

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

struct tRun {
    int status;
    std::string out;
};

tRun RunShell(const std::string& command) {
    tRun run = {-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0) {
        run.out.append(buf, n);
    }
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string Probe() { return QxTest_BuildDir() + "/tests/qx_window_probe"; }

// With no display, a run that asked for a window runs hidden, as "--headless" does.
TEST(WindowWithoutDisplay, RunsHeadlessAndSaysSo) {
    ASSERT_TRUE(Executable(Probe())) << Probe();
    tRun visible = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + Probe() + "' 0");
    EXPECT_EQ(visible.status, 0) << visible.out;
    EXPECT_NE(visible.out.find("No display (DISPLAY is not set): running as with --headless\n"), std::string::npos)
        << visible.out;
    EXPECT_NE(visible.out.find("window shown"), std::string::npos) << visible.out;
    tRun headless = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + Probe() + "' --headless 0");
    EXPECT_EQ(headless.status, 0) << headless.out;
    EXPECT_EQ(headless.out.find("running as with --headless"), std::string::npos) << headless.out;
    EXPECT_NE(headless.out.find("window shown"), std::string::npos) << headless.out;
}

// On a screen with room the window is the device size; on a smaller one it is
// the largest multiple of the display that fits, showing the same frame.
TEST(WindowUnderXvfb, RealWindowHasTitleSizeAndClearedDisplay) {
    const std::string capture = QxTest_BuildDir() + "/tests/qx_x11_capture";
    if (!Executable("/usr/bin/xvfb-run") || !Executable("/usr/bin/xwininfo") || !Executable(capture)) {
        GTEST_SKIP() << "xvfb-run, xwininfo or the X capture helper is missing";
    }
    // The probe shows the window until it is stopped; xwininfo waits for it.
    const std::string script_path = QxTest_WorkDir() + "/xvfb_window.sh";
    FILE* script = fopen(script_path.c_str(), "w");
    ASSERT_NE(script, nullptr);
    // The capture is taken again until the probe's colour shows (a busy machine
    // may map the window well before its first frame is up), within a bound.
    fputs(
        "P=\"$1\"; C=\"$2\"\n"
        "\"$P\" 120 & pid=$!\n"
        "for i in $(seq 600); do xwininfo -name 'Quorix Simulator' >/dev/null 2>&1 && break; sleep 0.1; done\n"
        "xwininfo -name 'Quorix Simulator'\n"
        "for i in $(seq 600); do\n"
        "  got=$(\"$C\" 'Quorix Simulator')\n"
        "  case \"$got\" in *' 30 60 90') break;; esac\n"
        "  sleep 0.1\n"
        "done\n"
        "echo CAPTURE $got\n"
        "kill $pid; wait $pid\n",
        script);
    fclose(script);
    const struct {
        const char* screen;
        int side;
    } cases[] = {{"1600x1600", 1344}, {"1920x1080", 1008}, {"1024x768", 672}};
    // xvfb-run -a takes the first display number free from where it starts
    // looking (-n, given before it) and tries the next when its X server finds
    // the number taken after all; runs beside it (another copy of the suite,
    // another build's) start from numbers of their own processes, so they seldom
    // meet.
    const std::string first_display = std::to_string(100 + getpid() % 20000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        tRun run =
            RunShell("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER xvfb-run -n " + first_display + " -a -s '-screen 0 " +
                     c.screen + "x24' sh '" + script_path + "' '" + Probe() + "' '" + capture + "'");
        const std::string side = std::to_string(c.side);
        EXPECT_NE(run.out.find("\"Quorix Simulator\""), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Width: " + side), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Height: " + side), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Map State: IsViewable"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("CAPTURE " + side + " " + side + " 30 60 90"), std::string::npos) << run.out;
    }
}

}  // namespace
