// The system popups on the real simulator with everything a run lays out:
// each popup shown in turn with what it needs, its texts read back from the
// view dump (none empty, untranslated, filler or cut off, each inside the
// round screen), its images found and drawn, and its buttons answering a touch
// at their drawn centre; the call screen through the display going off and on.
// Pictures and dumps stay in the test's working folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "qx_private/qx_switchboard/tests/qx_switchboard_wire.h"
#include "qx_private/qx_util/qxutil_string.h"
#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kCommandTimeoutMs = 30000;
constexpr int kShowTimeoutMs = 20000;
constexpr int kSettleMs = 3000;
// The wallet's PIN for the run, as its user sets it.
constexpr char kWalletPin[] = "2580";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Attr(const std::string& attrs, const std::string& name) {
    const std::regex pattern("(?:^|\\s)" + name + "='([^']*)'");
    std::smatch m;
    return std::regex_search(attrs, m, pattern) ? m[1].str() : std::string();
}

// An attribute's text as shown: the dump writes the markup characters as XML's
// own references and the others past ASCII as numeric references.
std::string Unescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}};
    for (const auto& e : entities) {
        for (size_t at = text.find(e.first); at != std::string::npos; at = text.find(e.first, at + 1)) {
            text.replace(at, std::strlen(e.first), e.second);
        }
    }
    for (size_t at = text.find("&#x"); at != std::string::npos; at = text.find("&#x", at + 1)) {
        const size_t end = text.find(';', at);
        if (end == std::string::npos) break;
        const unsigned long cp = std::strtoul(text.substr(at + 3, end - at - 3).c_str(), nullptr, 16);
        uint8_t bytes[4] = {};
        const std::string utf8(reinterpret_cast<const char*>(bytes),
                               Qxutil_Utf8_Encode(static_cast<uint32_t>(cp), bytes, sizeof(bytes)));
        text.replace(at, end + 1 - at, utf8);
    }
    for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1)) {
        text.replace(at, 5, "&");
    }
    return text;
}

double Number(const std::string& attrs, const std::string& name, double fallback) {
    const std::string v = Attr(attrs, name);
    return v.empty() ? fallback : std::atof(v.c_str());
}

// The lines a text area needs for a text, its words set greedily at the
// estimated width of 0.55 font sizes a character.
int LinesNeeded(const std::string& text, double width, double size) {
    const double per_char = 0.55 * size;
    int lines = 1;
    double used = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const double word = per_char * static_cast<double>(end - at);
        const double with_space = used == 0 ? word : used + per_char + word;
        if (with_space > width && used > 0) {
            ++lines;
            used = word;
        } else {
            used = with_space;
        }
        at = end + 1;
    }
    return lines;
}

// An element of a view dump with its box on the screen: its own x, y, width
// and height moved by those of the svg and use elements around it.
// An element faded out to no opacity is not shown.
// Inside a scrolling list an element may stand partly below or above the
// screen (it scrolls in), and a list that clips draws nothing outside its box.
struct Shown {
    std::string tag, id, attrs;
    double box[4];
    bool hidden;
    bool scrolls;
    double clip[4];
};

std::vector<Shown> ShownElements(const std::string& dump) {
    struct Level {
        double x, y;
        bool hidden;
        bool scrolls;
        double clip[4];
    };
    std::vector<Level> stack{{0, 0, false, false, {0, 0, 336, 336}}};
    std::vector<Shown> out;
    const std::regex tag("<(/?)([A-Za-z][\\w-]*)((?:[^>'\"]|'[^']*'|\"[^\"]*\")*?)(/?)>");
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1].length() > 0) {
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        const std::string name = m[2].str();
        const std::string attrs = m[3].str();
        const Level& up = stack.back();
        Level here{up.x,
                   up.y,
                   up.hidden || Attr(attrs, "display") == "none" || name == "defs" ||
                       (!Attr(attrs, "opacity").empty() && Number(attrs, "opacity", 1) == 0),
                   up.scrolls || Attr(attrs, "type") == "tile-list",
                   {up.clip[0], up.clip[1], up.clip[2], up.clip[3]}};
        const double x = up.x + Number(attrs, "x", 0);
        const double y = up.y + Number(attrs, "y", 0);
        out.push_back({name,
                       Attr(attrs, "id"),
                       attrs,
                       {x, y, x + Number(attrs, "width", 0), y + Number(attrs, "height", 0)},
                       here.hidden,
                       up.scrolls,
                       {up.clip[0], up.clip[1], up.clip[2], up.clip[3]}});
        if ((name == "svg" || name == "use") && stack.size() > 1) {
            here.x = x;
            here.y = y;
            if (Attr(attrs, "overflow") == "hidden") {
                const Shown& me = out.back();
                for (int i = 0; i < 2; ++i) here.clip[i] = std::max(here.clip[i], me.box[i]);
                for (int i = 2; i < 4; ++i) here.clip[i] = std::min(here.clip[i], me.box[i]);
            }
        }
        if (m[4].length() == 0) stack.push_back(here);
    }
    return out;
}

// Part of the box within the clip of the list that holds it: false when none
// of it is drawn.
bool Clipped(const Shown& e, double box[4]) {
    for (int i = 0; i < 2; ++i) box[i] = std::max(box[i], e.clip[i]);
    for (int i = 2; i < 4; ++i) box[i] = std::min(box[i], e.clip[i]);
    return box[2] > box[0] && box[3] > box[1];
}

// What is wrong with the shown texts of a view dump: an empty text, one that
// reads "NO TRANS", a bundle's filler ("[de_de] This text stands in...") or
// still holds a format ("%I:%M"), a text area too low for its lines (unless it
// ends them with an ellipsis), or a box that leaves the round screen. The box
// of a line of text is estimated from its anchor, font size and length; a text
// area gives its own. Templates under <defs> are not shown.
std::vector<std::string> TextFaults(const std::string& dump) {
    std::vector<std::string> faults;
    for (const Shown& e : ShownElements(dump)) {
        const std::string& name = e.tag;
        const std::string& attrs = e.attrs;
        if ((name == "text" || name == "textArea" || name == "textarea") && !e.hidden) {
            const std::string& id = e.id;
            const std::string text = Unescape(Attr(attrs, "text-buffer"));
            if (text.find_first_not_of(' ') == std::string::npos) {
                faults.push_back(id + ": empty");
            } else if (text.find("NO TRANS") != std::string::npos ||
                       std::regex_search(text, std::regex("\\[[a-z]{2}_[a-z]{2}\\]|stands in for a message"))) {
                faults.push_back(id + ": " + text);
            } else if (std::regex_search(text, std::regex("%[A-Za-z]"))) {
                faults.push_back(id + ": \"" + text + "\" is a format, not its result");
            }
            const double size = Number(attrs, "font-size", 16);
            const double x = e.box[0];
            const double y = e.box[1];
            double box[4];
            if (name == "text") {
                const double width = 0.55 * size * static_cast<double>(text.size());
                const std::string anchor = Attr(attrs, "text-anchor");
                const double left = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
                box[0] = left, box[1] = y - 0.8 * size, box[2] = left + width, box[3] = y + 0.2 * size;
            } else {
                box[0] = x, box[1] = y, box[2] = x + Number(attrs, "width", 0), box[3] = y + Number(attrs, "height", 0);
                const int lines = LinesNeeded(text, box[2] - box[0], size);
                if (Attr(attrs, "text-overflow") != "ellipsis" && lines * 1.2 * size > box[3] - box[1] + 2) {
                    faults.push_back(id + ": \"" + text + "\" needs " + std::to_string(lines) + " lines, its box is " +
                                     std::to_string(static_cast<int>(box[3] - box[1])) + " px high");
                }
            }
            // Content scrolled wholly off the screen (a page below, a list's
            // spare rows) or clipped by its list is not seen and has no place
            // to leave; a list's content that the top or bottom edge cuts
            // scrolls in.
            // The edge's cut is judged on the whole box, before its list's
            // clip takes off what the screen does not show.
            const bool cut = e.scrolls && (box[1] < 0 || box[3] > 336);
            const bool unseen = box[2] <= 0 || box[0] >= 336 || box[3] <= 0 || box[1] >= 336 || cut || !Clipped(e, box);
            for (int corner = 0; corner < 4 && !unseen; ++corner) {
                const double cx = box[corner & 1 ? 2 : 0];
                const double cy = box[corner & 2 ? 3 : 1];
                if (std::hypot(cx - 168, cy - 168) > 168.5) {
                    faults.push_back(id + ": \"" + text + "\" leaves the screen");
                    break;
                }
            }
        }
    }
    return faults;
}

// The box of a shown text on the screen: a line of text estimated from its
// anchor, font size and length, a text area as it gives it; false for an
// element that is no text or is not shown.
bool TextBox(const Shown& e, double box[4]) {
    if ((e.tag != "text" && e.tag != "textArea" && e.tag != "textarea") || e.hidden) return false;
    const std::string text = Unescape(Attr(e.attrs, "text-buffer"));
    if (text.find_first_not_of(' ') == std::string::npos) return false;
    const double size = Number(e.attrs, "font-size", 16);
    if (e.tag == "text") {
        const double width = 0.55 * size * static_cast<double>(text.size());
        const std::string anchor = Attr(e.attrs, "text-anchor");
        const double left = anchor == "middle" ? e.box[0] - width / 2 : anchor == "end" ? e.box[0] - width : e.box[0];
        box[0] = left, box[1] = e.box[1] - 0.8 * size, box[2] = left + width, box[3] = e.box[1] + 0.2 * size;
    } else {
        for (int i = 0; i < 4; ++i) box[i] = e.box[i];
    }
    return true;
}

// A box, its corners rounded by the radius, lies within the round screen.
bool InsideTheRound(const double box[4], double radius = 0) {
    const double in = radius * (1 - std::sqrt(0.5));
    for (int corner = 0; corner < 4; ++corner) {
        const double x = corner & 1 ? box[2] - in : box[0] + in;
        const double y = corner & 2 ? box[3] - in : box[1] + in;
        if (std::hypot(x - 168, y - 168) > 168.5) return false;
    }
    return true;
}

// What is wrong with the layout of a dump: a shown button that leaves the
// round screen, or one that lies over a shown text (its own label aside).
// Content of a scrolling list that the screen's top or bottom edge cuts is
// still to come and is not judged; what its list clips is not drawn.
std::vector<std::string> LayoutFaults(const std::string& dump) {
    std::vector<std::string> faults;
    const std::vector<Shown> shown = ShownElements(dump);
    struct Box {
        const Shown* e;
        double box[4];
        double radius;
        bool cut;  // by the screen's top or bottom edge, before any clip
    };
    // What a later shown, filled rectangle over the whole screen (a splash
    // page) is drawn over is not seen.
    size_t from = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Shown& e = shown[i];
        const std::string fill = Attr(e.attrs, "fill");
        if (e.tag == "rect" && !e.hidden && e.box[0] <= 0 && e.box[1] <= 0 && e.box[2] >= 336 && e.box[3] >= 336 &&
            !fill.empty() && fill != "none" && Attr(e.attrs, "opacity").empty()) {
            from = i + 1;
        }
    }
    std::vector<Box> texts, buttons;
    for (size_t i = from; i < shown.size(); ++i) {
        const Shown& e = shown[i];
        // The buttons of this system are drawn as pills and discs, their
        // corners rounded by half their smaller side (the dump gives no radius).
        Box b{&e, {}, std::min(e.box[2] - e.box[0], e.box[3] - e.box[1]) / 2, false};
        if (TextBox(e, b.box) && Clipped(e, b.box)) texts.push_back(b);
        if (e.tag == "svg" && Attr(e.attrs, "type") == "push-button" && !e.hidden && e.box[2] > e.box[0]) {
            for (int i = 0; i < 4; ++i) b.box[i] = e.box[i];
            b.cut = b.box[1] < 0 || b.box[3] > 336;
            if (Clipped(e, b.box)) buttons.push_back(b);
        }
    }
    for (const Box& b : buttons) {
        const bool seen = b.box[2] > 0 && b.box[0] < 336 && b.box[3] > 0 && b.box[1] < 336;
        if (seen && !(b.e->scrolls && b.cut) && !InsideTheRound(b.box, b.radius)) {
            faults.push_back("button " + b.e->id + " leaves the round screen");
        }
        for (const Box& t : texts) {
            const bool own = t.box[0] >= b.box[0] - 1 && t.box[2] <= b.box[2] + 1 && t.box[1] >= b.box[1] - 1 &&
                             t.box[3] <= b.box[3] + 1;
            const bool overlap =
                t.box[0] < b.box[2] && b.box[0] < t.box[2] && t.box[1] < b.box[3] && b.box[1] < t.box[3];
            if (overlap && !own) faults.push_back("button " + b.e->id + " covers the text " + t.e->id);
        }
    }
    return faults;
}

// What is wrong with the shown images of a dump: a file the view names that
// the run does not hold, or a box on the screen that the picture shows as one
// plain colour (nothing drawn there).
std::vector<std::string> ImageFaults(const std::string& dump, const std::string& contents,
                                     const std::vector<uint8_t>& shot) {
    std::vector<std::string> faults;
    for (const Shown& e : ShownElements(dump)) {
        const std::string href = Attr(e.attrs, "href");
        if (e.tag != "image" || e.hidden || href.empty()) continue;
        struct stat st {};
        const std::string file = contents + "/" + (href.rfind("./", 0) == 0 ? href.substr(2) : href);
        if (stat(file.c_str(), &st) != 0 || st.st_size == 0) {
            faults.push_back(e.id + ": names " + href + ", which the run does not hold");
            continue;
        }
        int lo = 255 * 3, hi = 0;
        for (int y = std::max(0, static_cast<int>(e.box[1])); y < std::min(336, static_cast<int>(e.box[3])); ++y) {
            for (int x = std::max(0, static_cast<int>(e.box[0])); x < std::min(336, static_cast<int>(e.box[2])); ++x) {
                const auto c = QxSim_ScreenPixelAt(shot, x, y);
                lo = std::min(lo, c[0] + c[1] + c[2]);
                hi = std::max(hi, c[0] + c[1] + c[2]);
            }
        }
        if (hi - lo < 48) faults.push_back(e.id + ": " + href + " is not drawn");
    }
    return faults;
}

// The drawn centre of a shown element of the dump; false when none shows.
bool CentreOf(const std::string& dump, const std::string& id, int* x, int* y) {
    for (const Shown& e : ShownElements(dump)) {
        if (e.id == id && !e.hidden && e.box[2] > e.box[0]) {
            *x = static_cast<int>((e.box[0] + e.box[2]) / 2);
            *y = static_cast<int>((e.box[1] + e.box[3]) / 2);
            return true;
        }
    }
    return false;
}

// Notification records as the phone sends them (phone-made ids), for the
// console to store from a file on the watch.
using swbtest::Event;
using swbtest::Fixed32Field;
using swbtest::LenField;
using swbtest::Record;
using swbtest::Section;
using swbtest::VarintField;
constexpr uint32_t kReplyRecord = 0x80001900u;
constexpr uint32_t kAlertRecord = 0x80002000u;

// A phone notification with a reply button: the reply section holds what
// the button sends and, as its failure events, the reply-error toast of the
// next section, which shows the subtitle of the notification answered. The
// notification comes up as it is stored and has its entry in the centre.
std::string ReplyErrorRecord() {
    const uint32_t r = kReplyRecord;
    const std::string error = VarintField(1, r + 3) + VarintField(2, 0) + LenField(3, "Your reply could not be sent") +
                              LenField(4, "Not delivered") + LenField(5, "Alice");
    const std::string reply_button = LenField(1, LenField(1, "Yes") + LenField(2, Event(49, r + 1)));
    return Record(
        r, {Section(r + 6, 32, VarintField(1, 0) + LenField(2, Event(48, r + 4)))},
        {Section(r + 1, 35, LenField(1, "reply:yes") + LenField(2, Event(48, r + 2))),
         Section(r + 2, 34, LenField(6, error)),
         Section(r + 3, 36,
                 LenField(4, "Chat") + VarintField(3, 131) + LenField(5, "Alice") + LenField(6, "Soup at noon?") +
                     LenField(8, "Lunch plans")),
         Section(r + 4, 34, LenField(4, VarintField(1, r + 3) + LenField(2, reply_button))),
         Section(r + 5, 37, VarintField(1, r + 3) + LenField(2, Event(48, r + 4)) + LenField(3, Event(50, r)))});
}

// An alert shown as soon as it is stored: its texts by element, its colour,
// icon and two buttons, the first deleting it, the second every alert; no
// entry in the centre.
std::string AlertRecord() {
    const uint32_t a = kAlertRecord;
    auto text = [](const char* id, const char* t) { return LenField(4, LenField(1, id) + LenField(2, t)); };
    auto button = [](const char* label, const std::string& event) {
        return LenField(6, LenField(1, LenField(1, label) + LenField(2, event)));
    };
    const std::string alert = text("app-name", "Calendar") + text("title", "Dentist") + text("subtitle", "Dr. Rowe") +
                              text("notif-content", "Bring the insurance forms") + Fixed32Field(5, 0x3096FF) +
                              button("Got it", Event(50, a)) + button("Later", Event(54, 39)) + VarintField(9, 139);
    return Record(a, {Section(a + 3, 32, VarintField(1, 0) + LenField(2, Event(48, a + 1)))},
                  {Section(a + 1, 34, LenField(8, Fixed32Field(1, a + 2))), Section(a + 2, 39, alert)});
}

// Where the wallet's PIN pad draws its digit keys (payment_pad.view), and the
// touch on one as a console line.
std::string PinKeyTouch(char key) {
    const int n = key == '0' ? 10 : key - '1';
    const int x = key == '0' ? 168 : 88 + 80 * (n % 3);
    const int y = 122 + 50 * (n / 3);
    return "gfx txy " + std::to_string(x) + " " + std::to_string(y) + " 150";
}

// What a touch at a button's centre brings.
enum class Answer { kCloses, kOpens, kChanges };
struct Tap {
    const char* button;
    Answer answer;
    const char* opens;  // the popup that kOpens shows
};
// A console line run on an opening popup, and the popup it brings (none when
// it brings none).
struct Step {
    std::string line;
    const char* shows;
};
// One popup of the gallery: the console lines that give it what its screen
// needs, the line that shows it, and the buttons to touch.
struct GalleryCase {
    int id;
    const char* name;
    std::vector<std::string> setup;
    std::string show;  // "popup show <id>" when empty
    std::vector<Tap> taps;
    const char* opener = nullptr;   // the popup the set-up lines open, shown before the show line
    std::vector<Step> within = {};  // what is done on the opener, before the show line
    // An element of the popup's own view, for a popup that takes its
    // opener's place: the queue calls it shown while the opener's view is
    // still the one drawn.
    const char* mark = nullptr;
};

class PopupGallerySim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            QxSim_Start(&sim_, {"--headless"}, QxSimStdin::kPipe, {std::string("QX_SIM_WALLET_PIN=") + kWalletPin}));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "mfgtst $ ", kStartTimeoutMs)) << sim_.output;
        QxSim_WaitForQuiet(&sim_, 1000, kStartTimeoutMs);
        char here[4096];
        ASSERT_NE(nullptr, getcwd(here, sizeof(here)));
        dir_ = here;
        // No night schedule: the screen looks the same at any hour.
        Run("settings sleep_s 0");
        Run("settings sleep 0");
    }
    void TearDown() override { QxSim_Kill(&sim_); }

    std::string Run(const std::string& line) {
        const std::string out = QxSim_RunConsoleLineToPrompt(&sim_, line, kCommandTimeoutMs);
        EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << "the simulator ended after \"" << line << "\": " << sim_.output;
        return out;
    }
    bool Alive() { return !QxSim_WaitExit(&sim_, 0); }
    // The wrist raised, as someone looks at the watch: the display wakes from
    // its idle time-out (a popup that does not light the screen itself is
    // only drawn while the display runs).
    bool Wake() {
        Run("gfx wu");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (Run("gfx wmstate").find("*hdr,running|*dat,1") != std::string::npos) return true;
            QxSim_Drain(&sim_, 50);
        }
        return false;
    }
    // The queue's row of a popup, with its displayed flag.
    bool Displayed(const std::string& name) {
        return std::regex_search(Run("popup queue"), std::regex("," + name + ",1,[0-9]+,1,"));
    }
    bool WaitDisplayed(const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (Displayed(name)) return true;
            QxSim_Drain(&sim_, 100);
        }
        return false;
    }
    bool WaitGone(const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (Run("popup queue").find("," + name + ",") == std::string::npos) return true;
            QxSim_Drain(&sim_, 100);
        }
        return false;
    }
    // The queue holds no popup (one that closes plays its exit first).
    bool WaitEmpty() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (Run("popup queue").find("|*dat,0,") == std::string::npos) return true;
            QxSim_Drain(&sim_, 100);
        }
        return false;
    }
    // A screenshot of the system application's screen, as file contents.
    std::string Shot(const std::string& name) {
        const std::string path = dir_ + "/" + name + ".png";
        EXPECT_NE(std::string::npos, Run("sshot " + path + " -sys").find("*dat,PASS")) << name;
        return ReadFile(path);
    }
    std::string Dump(const std::string& name) {
        const std::string path = dir_ + "/autotest_" + name + ".xml";
        Run("xml " + path + " -sys");
        const std::string dump = ReadFile(path);
        EXPECT_FALSE(dump.empty()) << "no view dump for " << name;
        // Any XML reader reads the dump: here Python's own.
        EXPECT_EQ("parsed\n", QxSim_RunHostCommand("/usr/bin/python3 -c 'import sys, xml.etree.ElementTree as E; "
                                                   "E.parse(sys.argv[1]); print(\"parsed\")' '" +
                                                   path + "' 2>&1"))
            << name << ":\n"
            << dump;
        return dump;
    }
    // A file put on the watch's file system, as the phone hands one over: its
    // path there.
    std::string PutOnTheWatch(const std::string& name, const std::string& bytes) {
        const std::string folder = sim_.root + "/Contents/Resources/switchboard";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        return "/system/switchboard/" + name;
    }
    void CheckGallery(const std::vector<GalleryCase>& cases);
    bool Open(const GalleryCase& c, std::string* before, std::string* dump);
    QxSimProcess sim_;
    std::string dir_;
};

// Each case in turn: shown on a clear queue, its screen checked, then each
// button touched on a fresh showing.
void PopupGallerySim::CheckGallery(const std::vector<GalleryCase>& cases) {
    std::string before;
    for (const GalleryCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dump;
        if (!Open(c, &before, &dump)) continue;
        for (const std::string& f : TextFaults(dump)) ADD_FAILURE() << f;
        for (const std::string& f : LayoutFaults(dump)) ADD_FAILURE() << f;
        const std::string path = dir_ + "/popup_" + std::to_string(c.id) + ".png";
        for (const std::string& f : ImageFaults(dump, sim_.root + "/Contents", QxSim_ReadScreenPng(path))) {
            ADD_FAILURE() << f << "; see " << path;
        }
        for (size_t t = 0; t < c.taps.size(); ++t) {
            const Tap& tap = c.taps[t];
            SCOPED_TRACE(tap.button);
            if (t > 0 && !Open(c, &before, &dump)) break;
            int x = 0, y = 0;
            if (!CentreOf(dump, tap.button, &x, &y)) {
                ADD_FAILURE() << "no button " << tap.button << " is shown";
                continue;
            }
            Run("gfx txy " + std::to_string(x) + " " + std::to_string(y) + " 150");
            switch (tap.answer) {
                case Answer::kCloses: EXPECT_TRUE(WaitGone(c.name)) << Run("popup queue"); break;
                case Answer::kOpens: EXPECT_TRUE(WaitDisplayed(tap.opens)) << Run("popup queue"); break;
                case Answer::kChanges: {
                    bool changed = false;
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
                    while (!changed && std::chrono::steady_clock::now() < deadline && Alive()) {
                        changed = Shot(std::to_string(c.id) + "_" + tap.button) != before;
                        if (!changed) QxSim_Drain(&sim_, 200);
                    }
                    EXPECT_TRUE(changed) << "the touch left the screen as it was";
                    break;
                }
            }
            ASSERT_TRUE(Alive());
        }
    }
}

// Shows the case's popup on a clear queue and waits until the screen shows
// it (a picture that never changes from the screen without it is a screen
// left behind); its view dump, and its picture in before.
bool PopupGallerySim::Open(const GalleryCase& c, std::string* before, std::string* dump) {
    Run("popup clear");
    EXPECT_TRUE(WaitEmpty()) << Run("popup queue");
    for (const std::string& line : c.setup) Run(line);
    EXPECT_TRUE(Wake());
    if (c.opener != nullptr && !WaitDisplayed(c.opener)) {
        ADD_FAILURE() << c.opener << " is not shown: " << Run("popup queue");
        return false;
    }
    for (const Step& step : c.within) {
        Run(step.line);
        if (step.shows != nullptr && !WaitDisplayed(step.shows)) {
            ADD_FAILURE() << step.shows << " is not shown: " << Run("popup queue");
            return false;
        }
    }
    *before = Shot("popup_none");
    Run(c.show.empty() ? "popup show " + std::to_string(c.id) : c.show);
    if (!WaitDisplayed(c.name)) {
        ADD_FAILURE() << c.name << " is not shown: " << Run("popup queue");
        return false;
    }
    std::string shot;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
    if (c.mark != nullptr) {
        const std::string path = dir_ + "/autotest_view.xml";
        bool own = false;
        while (!own && std::chrono::steady_clock::now() < deadline && Alive()) {
            Run("xml " + path + " -sys");
            own = ReadFile(path).find(std::string("id='") + c.mark + "'") != std::string::npos;
            if (!own) QxSim_Drain(&sim_, 100);
        }
        if (!own) {
            ADD_FAILURE() << c.name << "'s view is not drawn: no " << c.mark << "\n" << ReadFile(path);
            return false;
        }
    }
    do {
        shot = Shot(std::string("popup_") + std::to_string(c.id));
        if (shot != *before) break;
        QxSim_Drain(&sim_, 200);
    } while (std::chrono::steady_clock::now() < deadline && Alive());
    EXPECT_FALSE(shot.empty());
    EXPECT_TRUE(shot != *before) << "the screen did not change for " << c.name;
    // The picture judged is the one the screen settles on once its entry has
    // played: two pictures in a row the same, with every image the view
    // shows drawn in it. A busy machine can hold a view's next step back
    // past one picture (the goal celebration's sweeps, a list's icons coming
    // in), so a still picture that lacks an image is waited past, up to the
    // time a popup has to show, as long as the popup stays. A view that
    // keeps moving (fireworks, a running clock) is taken as it stands after
    // a while.
    const std::string name = std::string("popup_") + std::to_string(c.id);
    auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMs);
    for (std::string last;;) {
        if (shot == last) {
            if (!Displayed(c.name)) {
                ADD_FAILURE() << c.name << " went before its picture settled";
                return false;
            }
            *dump = Dump(std::to_string(c.id));
            if (ImageFaults(*dump, sim_.root + "/Contents", QxSim_ReadScreenPng(dir_ + "/" + name + ".png")).empty()) {
                break;
            }
            settle = deadline;
        }
        if (!Alive() || std::chrono::steady_clock::now() >= settle) break;
        last = shot;
        QxSim_Drain(&sim_, 100);
        shot = Shot(name);
    }
    *before = shot;
    *dump = Dump(std::to_string(c.id));
    return Alive();
}

// The popups of the catalogue that the console opens by their id or by a
// system message, in catalogue order; the ones that need a record or an
// opener (timers, calls, notifications, alerts, failed replies, the music
// output and source controls, the payment behind the PIN pad) come in
// through their own services below, the assistants' query screens in their
// own tests.
TEST_F(PopupGallerySim, EachPopupShowsItsTextsImagesAndButtons) {
    const std::vector<GalleryCase> cases = {
        {2, "RTM", {}, "", {}},
        {2, "RTM", {"popup set_off_wrist 0"}, "popup msg 14", {}},  // the hourly reminder to move
        {5, "PinPad", {}, "", {}},
        {6, "System Dialog", {}, "", {}},
        {7, "Pairing", {}, "", {}},
        {8, "BtClassicPairing", {}, "", {}},
        {9, "FWUP", {}, "", {}},
        {10, "confirm", {}, "", {}},
        {11, "Goals", {}, "", {}},
        {14, "ResetFail", {}, "", {}},
        {15, "Run Detect", {}, "", {}},
        {16, "Calibrate", {}, "", {}},
        {21, "iPass", {}, "", {}},
        {23, "Blocked", {}, "", {}},
        {24, "Dictation", {}, "", {}},
        {25, "Voice Service Setup", {}, "", {}},
        {26,
         "VoiceAssistant",
         {"settings set va_status 1 0 0 0 1 0 0 0"},
         "",
         {{"va-volume-button", Answer::kOpens, "VolumeControl"}}},
        {26, "VoiceAssistant", {"settings set va_status 0 0 0 0 0 0 0 0"}, "", {}},  // the setup screen
        {27, "VAAlertError", {}, "", {}},
        // Put away by the back swipe from the screen's edge (the back swipe's own test).
        {30, "AOD Off Hours", {}, "", {}},
        {32, "Payment", {}, "", {}},
        {33, "AppCloseConfirm", {}, "", {{"primary-button", Answer::kCloses, nullptr}}},
        {35, "Corner Keys", {}, "", {}},
        {36, "Celebrate", {}, "", {}},
        {36, "Celebrate", {}, "popup msg 19", {}},  // a distance goal, with its unit
        {37, "Halvon Assistant", {}, "", {}},
        {38, "Halvon Assistant Error", {}, "", {{"button", Answer::kCloses, nullptr}}},
        {39, "Bat Signal", {}, "", {{"dismiss-button", Answer::kCloses, nullptr}}},
        {44, "AzmNudge", {}, "", {}},
        // Saving the preselected choice over none stored brings the confirmation.
        {45, "ModeHoldSelect", {}, "", {{"save-button", Answer::kChanges, nullptr}}},
        {46, "ExerciseShortcutSelect", {}, "", {{"save-button", Answer::kCloses, nullptr}}},
        {48, "Keypad", {}, "", {}},
    };
    CheckGallery(cases);
}

// In German the popups read their words from the German bundle, English where
// it has no translation of an id, never a placeholder: each screen's own words
// (the texts its code sets by string id) and no English one of them left.
TEST_F(PopupGallerySim, PopupsSpeakTheLanguageChosen) {
    ASSERT_NE(std::string::npos, Run("apps locale 16").find("*dat,PASS"));
    EXPECT_NE(std::string::npos, Run("apps get_locale").find("*dat,de_de"));
    const struct {
        GalleryCase popup;
        std::vector<std::string> german;   // shown
        std::vector<std::string> english;  // not shown
    } cases[] = {
        {{37, "Halvon Assistant", {}, "", {}}, {"Wie kann ich helfen?"}, {"How can I help?"}},
        {{38, "Halvon Assistant Error", {}, "", {}}, {"Etwas ist schiefgelaufen", "OK"}, {"Something went wrong"}},
        {{44, "AzmNudge", {}, "", {}}, {"Ab in die Zone"}, {"Get in the zone"}},
        {{2, "RTM", {"popup set_off_wrist 0"}, "popup msg 14", {}},
         {"Zeit für Bewegung", "Nur noch "},
         {"Time to move"}},
        {{15, "Run Detect", {}, "", {}}, {"Aufzeichnen?"}, {"running"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.popup.name);
        std::string before, dump;
        if (!Open(c.popup, &before, &dump)) continue;
        for (const std::string& f : TextFaults(dump)) ADD_FAILURE() << f;
        for (const std::string& t : c.german) {
            EXPECT_NE(std::string::npos, Unescape(dump).find(t)) << "no \"" << t << "\"\n" << dump;
        }
        for (const std::string& t : c.english) {
            EXPECT_EQ(std::string::npos, Unescape(dump).find(t)) << "still \"" << t << "\"\n" << dump;
        }
    }
}

// The notification, music and power popups, checked as the others; the
// reply-error toast on a centre that holds no other notification.
TEST_F(PopupGallerySim, NotificationMusicAndPowerPopupsShowTheirTextsImagesAndButtons) {
    const std::string reply_id = std::to_string(kReplyRecord);
    const std::string reply_file = PutOnTheWatch("reply_error.bin", ReplyErrorRecord());
    const std::vector<GalleryCase> cases = {
        {12, "Battery", {}, "", {}},
        {13, "Charger fault", {}, "", {}},
        {17, "MusicDownloadPaused", {}, "", {}},
        {31, "Music", {}, "", {{"got-it", Answer::kChanges, nullptr}}},
        {34, "SysCriticalBattery", {}, "", {}},
        // The reply button of a phone notification, the only one in the
        // centre, opened from its tile: no phone takes the reply, so the
        // record's failure events raise the reply-error toast.
        {19,
         "NotifReplyError",
         {"swb rs delete " + reply_id, "settings dnd 1", "swb ancs add_notif " + reply_id + " " + reply_file,
          "settings dnd 0", "popup show 3"},
         "gfx txy 168 272 120",
         {{"btn-clear", Answer::kCloses, nullptr}},
         "Notif-Center",
         {{"gfx txy 100 160 120", "NotifSingle"}}},
    };
    CheckGallery(cases);
}

// The popups that come in with a record of their own (a timer run out, a
// call, a notification, an alert) or stand in for one
// when shown by their id, and the payment that waits for the wallet's PIN,
// checked as the others.
TEST_F(PopupGallerySim, RecordAndServicePopupsShowTheirTextsImagesAndButtons) {
    const std::string alert_id = std::to_string(kAlertRecord);
    const std::string alert_file = PutOnTheWatch("alert.bin", AlertRecord());
    const std::vector<GalleryCase> cases = {
        {0, "Template", {}, "", {}},
        {1, "Expired", {}, "alarms timers start_labeled 0 0 2000 Tea stop notify", {}},
        {3,
         "Notif-Center",
         {"settings dnd 1", "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11", "settings dnd 0"},
         "",
         {}},
        // A notification opened from its tile in the centre.
        {18,
         "NotifSingle",
         {"settings dnd 1", "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11", "settings dnd 0",
          "popup show 3"},
         "gfx txy 100 160 120",
         {},
         "Notif-Center"},
        {28, "MicConfig", {}, "", {}},
        {29, "AodClock", {}, "", {}},
        {47, "Battery temperature", {}, "", {}},
        // The music remote's controls, past its first-use screen: the output
        // button at its lower left, the source button at its lower right; the
        // output list's manage row opens the device manager.
        {41, "OutputControl", {"popup show 31"}, "gfx txy 84 284 150", {}, "Music", {{"xmltap got-it -sys", nullptr}}},
        {42, "SourceControl", {"popup show 31"}, "gfx txy 252 284 150", {}, "Music", {{"xmltap got-it -sys", nullptr}}},
        {40,
         "ManageDevicers",
         {"popup show 31"},
         "xmltap activate -sys",
         {},
         "Music",
         {{"xmltap got-it -sys", nullptr}, {"gfx txy 84 284 150", "OutputControl"}}},
        // The assistant's volume button opens the volume control.
        {43,
         "VolumeControl",
         {"settings set va_status 1 0 0 0 1 0 0 0", "popup show 26"},
         "xmltap va-volume-button -sys",
         {},
         "VoiceAssistant",
         {}},
        {4, "Call", {}, "swb ancs install_call Bob 1", {}},
        // An alert from the phone comes up as soon as it is stored.
        {20,
         "AlertSingle",
         {"swb rs delete " + alert_id},
         "swb ancs add_notif " + alert_id + " " + alert_file,
         {{"action-button-0", Answer::kCloses, nullptr}}},
        // A payment started on its own waits behind the locked wallet's PIN
        // pad and comes up once the right PIN is typed on the pad's keys; the
        // transit card needs no PIN once the wallet is unlocked.
        {22,
         "ImplicitPayment",
         {"pay add 500", "popup show 22"},
         PinKeyTouch(kWalletPin[3]),
         {},
         "PinPad",
         {{PinKeyTouch(kWalletPin[0]), nullptr},
          {PinKeyTouch(kWalletPin[1]), nullptr},
          {PinKeyTouch(kWalletPin[2]), nullptr}},
         "copy"},
    };
    CheckGallery(cases);
}

// An alert with more buttons than the screen holds scrolls them in: after
// a swipe up its last button lies inside the round screen, and a touch at its
// centre presses that button.
TEST_F(PopupGallerySim, AlertScrollsItsLastButtonIntoTheScreen) {
    const std::string file = PutOnTheWatch("alert.bin", AlertRecord());
    ASSERT_TRUE(Wake());
    Run("swb ancs add_notif " + std::to_string(kAlertRecord) + " " + file);
    ASSERT_TRUE(WaitDisplayed("AlertSingle")) << Run("popup queue");
    auto last_button = [&](double box[4]) {
        for (const Shown& e : ShownElements(Dump("alert"))) {
            if (e.id == "action-button-1" && !e.hidden) {
                for (int i = 0; i < 4; ++i) box[i] = e.box[i];
                return true;
            }
        }
        return false;
    };
    double box[4] = {};
    ASSERT_TRUE(last_button(box)) << "the alert shows no second button";
    EXPECT_GT(box[3], 336) << "the second button needs no scrolling to be seen";
    ASSERT_NE(std::string::npos, Run("gfx suc 1500 0 250 100 24").find("*dat,PASS"));
    bool in = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
    while (!in && std::chrono::steady_clock::now() < deadline && Alive()) {
        in = last_button(box) && InsideTheRound(box, (box[3] - box[1]) / 2);
        if (!in) QxSim_Drain(&sim_, 100);
    }
    ASSERT_TRUE(in) << "the second button stays at " << box[1] << " to " << box[3];
    const size_t before = QxSim_CountOf(sim_.output, "RECORD_DELETE_BY_SECTION_TYPE[39]");
    Run("gfx txy 168 " + std::to_string(static_cast<int>((box[1] + box[3]) / 2)) + " 150");
    EXPECT_TRUE(WaitGone("AlertSingle")) << Run("popup queue");
    EXPECT_TRUE(QxSim_WaitForCount(&sim_, "RECORD_DELETE_BY_SECTION_TYPE[39]", before + 1, kShowTimeoutMs))
        << "the touch did not press the second button";
}

// The display going off mid-call once ended the process.
TEST_F(PopupGallerySim, CallScreenOutlastsTheDisplayGoingOffAndTimingOut) {
    Run("swb ancs install_call Bob 1");
    ASSERT_TRUE(WaitDisplayed("Call")) << Run("popup queue");
    for (const char* line :
         {"popup set_display 0", "popup set_display 1", "popup set_touch_timeout", "popup set_display 1"}) {
        SCOPED_TRACE(line);
        Run(line);
        ASSERT_TRUE(Alive());
        EXPECT_NE(std::string::npos, Run("popup queue").find(",Call,")) << "the call screen went away";
    }
    EXPECT_TRUE(WaitDisplayed("Call"));
}

// The incoming call's buttons draw their images over their plain discs: the
// answer disc is lit where the image lies, the decline disc likewise.
TEST_F(PopupGallerySim, IncomingCallButtonsShowTheirImages) {
    Run("swb ancs install_call Bob 1");
    ASSERT_TRUE(WaitDisplayed("Call")) << Run("popup queue");
    struct Probe {
        const char* what;
        int x, y;
        int channel;  // the channel where the image's colour stands off the disc's
        int above;
    };
    // Inside each image, clear of its glyph; the discs are #00B050 and #E02020.
    const Probe probes[] = {{"answer", 84, 272, 0, 30}, {"decline", 252, 248, 1, 55}};
    std::vector<uint8_t> pixels;
    bool drawn = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
    while (!drawn && std::chrono::steady_clock::now() < deadline && Alive()) {
        Shot("call_incoming");
        pixels = QxSim_ReadScreenPng(dir_ + "/call_incoming.png");
        drawn = !pixels.empty();
        for (const Probe& p : probes) {
            drawn = drawn && QxSim_ScreenPixelAt(pixels, p.x, p.y)[p.channel] > p.above;
        }
        if (!drawn) QxSim_Drain(&sim_, 200);
    }
    ASSERT_FALSE(pixels.empty());
    for (const Probe& p : probes) {
        const auto rgb = QxSim_ScreenPixelAt(pixels, p.x, p.y);
        EXPECT_GT(rgb[p.channel], p.above)
            << p.what << " shows no image: " << int(rgb[0]) << "," << int(rgb[1]) << "," << int(rgb[2]);
    }
}

// The detected run's clock counts on while the offer is shown.
TEST_F(PopupGallerySim, RunDetectionClockCountsTheSeconds) {
    ASSERT_TRUE(Wake());
    Run("popup show 15");
    ASSERT_TRUE(WaitDisplayed("Run Detect")) << Run("popup queue");
    const std::regex shown("text-buffer='([0-9]+:[0-9]{2})'");
    std::string first;
    std::string now;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline && Alive()) {
        std::smatch m;
        const std::string out = Run("xmlget elapsed-text text-buffer -sys");
        if (std::regex_search(out, m, shown)) {
            if (first.empty()) first = m[1].str();
            now = m[1].str();
            if (now != first) break;
        }
        QxSim_Drain(&sim_, 200);
    }
    EXPECT_FALSE(first.empty()) << "no elapsed time on the screen";
    EXPECT_NE(first, now) << "the elapsed time stays at " << first;
}

TEST_F(PopupGallerySim, ButtonsAnswerATouchAtTheirCentre) {
    // The close confirmation's button closes it.
    Run("popup show 33");
    ASSERT_TRUE(WaitDisplayed("AppCloseConfirm"));
    EXPECT_NE(std::string::npos, Run("xmltap primary-button -sys").find("*dat,PASS"));
    EXPECT_TRUE(WaitGone("AppCloseConfirm"));

    // The music splash gives way to the controls once acknowledged.
    Run("popup show 31");
    ASSERT_TRUE(WaitDisplayed("Music"));
    EXPECT_NE(std::string::npos, Run("xmltap got-it -sys").find("*dat,PASS"));
    bool hidden = false;
    for (int i = 0; i < 50 && !hidden; ++i) {
        hidden = Run("xmlget splash display -sys").find("display='none'") != std::string::npos;
        if (!hidden) QxSim_Drain(&sim_, 100);
    }
    EXPECT_TRUE(hidden) << "the splash still covers the controls";
}

// A countdown runs from its start value up to its duration: a start value that
// is not below the duration is refused. An expired timer's screen shows its
// header, its label (measured in the view's default font, then drawn) and its
// duration.
TEST_F(PopupGallerySim, ExpiredTimerShowsItsHeaderLabelAndDuration) {
    const struct {
        const char* line;
        const char* result;
    } starts[] = {
        {"alarms timers start 0 5 0", "*dat,FAIL,1"},
        {"alarms timers start 0 3000 3000", "*dat,FAIL,1"},
        {"alarms timers start 4 0 3000", "*dat,FAIL,1"},
        {"alarms timers start_labeled 0 0 2000 Tea stop notify", "*dat,PASS"},
    };
    for (const auto& s : starts) {
        EXPECT_NE(std::string::npos, Run(s.line).find(s.result)) << s.line;
    }
    ASSERT_TRUE(Wake());
    ASSERT_TRUE(WaitDisplayed("Expired")) << Run("popup queue");
    const std::string dump = Dump("expired_timer");
    EXPECT_NE(std::string::npos, dump.find("text-buffer='Time&apos;s up'")) << dump;
    EXPECT_NE(std::string::npos, dump.find("text-buffer='Tea'")) << dump;
    EXPECT_NE(std::string::npos, dump.find("text-buffer='(0:02)'")) << dump;
    for (const std::string& f : TextFaults(dump)) ADD_FAILURE() << f;
    // The label's line is drawn: white pixels where "Tea" stands.
    const std::string path = dir_ + "/expired_timer.png";
    ASSERT_NE(std::string::npos, Run("sshot " + path + " -sys").find("*dat,PASS"));
    const std::vector<uint8_t> shot = QxSim_ReadScreenPng(path);
    ASSERT_FALSE(shot.empty());
    int lit = 0;
    for (int y = 68; y < 94; ++y) {
        for (int x = 140; x < 196; ++x) {
            const std::array<uint8_t, 3> c = QxSim_ScreenPixelAt(shot, x, y);
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++lit;
        }
    }
    EXPECT_GT(lit, 20) << "the timer's label is not drawn; see " << path;
}

// The in-call screen: the caller's name clear of the buttons, the time of day
// drawn by its widget (not its format), and the call time counting up from
// the moment the call is active. Neither the incoming call's screen nor this
// one hands the library an element of the views under the popup.
TEST_F(PopupGallerySim, InCallScreenShowsTheCallerTheTimeOfDayAndTheRunningCallTime) {
    const size_t mark = sim_.output.size();
    Run("swb ancs install_call Bob 1");
    ASSERT_TRUE(WaitDisplayed("Call")) << Run("popup queue");
    Run("swb popup_call set_state 1");
    Run("swb popup_call call_active 5551234");
    auto timer_text = [&] {
        const std::string out = Run("xmlget call-timer text-buffer -sys");
        std::smatch m;
        return std::regex_search(out, m, std::regex("text-buffer='([^']*)'")) ? m[1].str() : std::string();
    };
    std::string first;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
    while (first.empty() && std::chrono::steady_clock::now() < deadline && Alive()) {
        first = timer_text();
        if (first.empty()) QxSim_Drain(&sim_, 100);
    }
    std::string later = first;
    while (later == first && std::chrono::steady_clock::now() < deadline && Alive()) {
        QxSim_Drain(&sim_, 200);
        later = timer_text();
    }
    EXPECT_TRUE(std::regex_search(later, std::regex("0 min +[1-9][0-9]* s"))) << first << " -> " << later;

    const std::string dump = Dump("in_call");
    EXPECT_NE(std::string::npos, dump.find("text-buffer='Bob'")) << dump;
    EXPECT_TRUE(std::regex_search(dump, std::regex("text-buffer='[0-9]{1,2}:[0-9]{2}'"))) << "no time of day\n" << dump;
    for (const std::string& f : TextFaults(dump)) ADD_FAILURE() << f;
    const std::string path = dir_ + "/in_call.png";
    ASSERT_NE(std::string::npos, Run("sshot " + path + " -sys").find("*dat,PASS"));
    const std::vector<uint8_t> shot = QxSim_ReadScreenPng(path);
    ASSERT_FALSE(shot.empty());
    int lit = 0;
    for (int y = 66; y < 96; ++y) {
        for (int x = 136; x < 200; ++x) {
            const std::array<uint8_t, 3> c = QxSim_ScreenPixelAt(shot, x, y);
            if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++lit;
        }
    }
    EXPECT_GT(lit, 30) << "the caller's name is not drawn clear; see " << path;
    EXPECT_EQ("", QxSim_MarkupErrors(sim_.output.substr(mark)));
}

// The battery screen: its download row and its charging text show and hide by
// the view's own states, one in the other's place.
TEST_F(PopupGallerySim, BatteryDownloadRowTakesTheChargingTextsPlace) {
    const struct {
        const char* before;  // console line run before the screen opens
        bool row, charging;  // shown
    } cases[] = {
        {"music s.dl_source 2 0", false, true},
        {"music s.dl_source 2 120", true, false},
    };
    auto hidden = [&](const std::string& id) {
        return Run("xmlget " + id + " display -sys").find("display='none'") != std::string::npos;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Run("popup clear");
        ASSERT_TRUE(WaitEmpty()) << Run("popup queue");
        Run(c.before);
        ASSERT_TRUE(Wake());
        Run("popup show 12");
        ASSERT_TRUE(WaitDisplayed("Battery")) << Run("popup queue");
        EXPECT_EQ(!c.row, hidden("battery-indicator-with-text"));
        EXPECT_EQ(!c.charging, hidden("charging-info"));
    }
}

// The Halvon assistant's answer comes to rest where its motion ends: a short
// answer without chips rises into the middle of the screen, one with chips
// starts at the top of its list while the answer's page rises from below into
// place. The library takes the view as it stands the whole time, and every
// text and button of the transcription, the settled answer and the
// conversation starters lies inside the round screen.
TEST_F(PopupGallerySim, HalvonAnswerSettlesWhereItsMotionEnds) {
    auto attr = [&](const std::string& id, const std::string& name) {
        std::smatch m;
        const std::string out = Run("xmlget " + id + " " + name + " -sys");
        return std::regex_search(out, m, std::regex(name + "='([^']*)'")) ? m[1].str() : std::string("?");
    };
    auto wait_for = [&](const std::function<bool()>& reached) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShowTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (reached()) return true;
            QxSim_Drain(&sim_, 100);
        }
        return false;
    };
    // Lit pixels of the rectangle, as text and chips are drawn.
    auto lit = [](const std::vector<uint8_t>& shot, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::array<uint8_t, 3> c = QxSim_ScreenPixelAt(shot, x, y);
                n += c[0] > 200 && c[1] > 200 && c[2] > 200 ? 1 : 0;
            }
        }
        return n;
    };
    const struct {
        const char* chips;  // hv suggestion_chip: whether the answer carries chips
        bool centred;       // the answer rests in the middle, else at the top
    } cases[] = {{"0", true}, {"1", false}};
    auto inside = [&](const std::string& name) {
        const std::string dump = Dump(name);
        for (const std::string& f : TextFaults(dump)) ADD_FAILURE() << name << ": " << f;
        for (const std::string& f : LayoutFaults(dump)) ADD_FAILURE() << name << ": " << f;
    };
    std::vector<uint8_t> rests[2];
    for (size_t i = 0; i < 2; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string("chips ") + c.chips);
        Run("popup clear");
        ASSERT_TRUE(WaitEmpty()) << Run("popup queue");
        Run(std::string("hv suggestion_chip ") + c.chips);
        ASSERT_TRUE(Wake());
        Run("hv open");
        ASSERT_TRUE(wait_for([&] { return attr("invocation-container", "display") == "inline"; }));
        Run("hv next_state");  // listening starts
        Run("hv next_state");
        ASSERT_TRUE(wait_for([&] { return attr("halvon-assistant-main-widget", "value") == "2"; }));
        Run("hv speech");
        ASSERT_TRUE(wait_for([&] { return attr("query-container", "display") == "inline"; }));
        inside(std::string("hv_query_") + c.chips);
        Run("hv next_state");
        ASSERT_TRUE(wait_for([&] { return attr("halvon-assistant-main-widget", "value") == "3"; }));
        Run("hv next_state");
        Run("hv respond");
        ASSERT_TRUE(wait_for([&] { return attr("response-container", "display") == "inline"; }));
        // at rest: the page stands where its rise ends, the answer where its own motion ends
        if (c.centred) {
            ASSERT_TRUE(wait_for([&] { return attr("response-textarea", "y") == attr("response-motion", "to"); }))
                << attr("response-textarea", "y") << " never reaches " << attr("response-motion", "to");
            EXPECT_GT(std::atoi(attr("response-textarea", "y").c_str()), 40) << "a short answer is not lowered";
        } else {
            ASSERT_TRUE(wait_for([&] { return attr("response-container", "y") == "0"; }))
                << "the page stays at " << attr("response-container", "y");
            EXPECT_NE("0", attr("response-container-motion", "from")) << "the page does not rise into place";
            EXPECT_EQ("0", attr("response-textarea", "y"));
        }
        const std::string name = std::string("hv_answer_") + c.chips;
        rests[i] = QxSim_TakeSettledScreen(
            &sim_, dir_ + "/" + name, [&](const std::vector<uint8_t>& p) { return lit(p, 48, 52, 288, 276) > 200; }, 50,
            kCommandTimeoutMs);
        ASSERT_FALSE(rests[i].empty());
        const int top = lit(rests[i], 48, 52, 288, 110);
        const int middle = lit(rests[i], 48, 130, 288, 200);
        if (c.centred) {
            EXPECT_EQ(0, top) << "the short answer stays at the top; see " << name;
            EXPECT_GT(middle, 200) << "the short answer is not in the middle; see " << name;
        } else {
            EXPECT_GT(top, 200) << "the answer with chips does not start at the top; see " << name;
            EXPECT_GT(lit(rests[i], 68, 214, 268, 248), 30) << "no chip under the answer; see " << name;
        }
        inside(name);
    }
    EXPECT_TRUE(rests[0] != rests[1]) << "the two answers come to rest alike";
    // No voice heard: the conversation starters take the screen.
    Run("popup clear");
    ASSERT_TRUE(WaitEmpty()) << Run("popup queue");
    ASSERT_TRUE(Wake());
    Run("hv open");
    ASSERT_TRUE(wait_for([&] { return attr("invocation-container", "display") == "inline"; }));
    Run("hv next_state");
    Run("hv next_state");
    ASSERT_TRUE(wait_for([&] { return attr("halvon-assistant-main-widget", "value") == "2"; }));
    Run("hv error 5");
    ASSERT_TRUE(wait_for([&] { return attr("conv-start-container", "display") == "inline"; }));
    const std::vector<uint8_t> starters = QxSim_TakeSettledScreen(
        &sim_, dir_ + "/hv_starters", [&](const std::vector<uint8_t>& p) { return lit(p, 68, 64, 268, 288) > 200; }, 50,
        kCommandTimeoutMs);
    EXPECT_GT(lit(starters, 68, 64, 268, 288), 200) << "the starters are not drawn; see hv_starters";
    inside("hv_starters");
    EXPECT_EQ("", QxSim_MarkupErrors(sim_.output));
}

}  // namespace
