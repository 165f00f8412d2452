#pragma once
// The home screen's tests on the real build/quorix-sim --headless: one watch and
// the person in front of it, with the packages of a red clock face and of a
// blue application that turns green when touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_ws_relay.h"

namespace {

// Upper bounds only: a loaded machine makes the steps slower, never different.
constexpr int kLimitMs = 60000;
constexpr int kTries = 200;
const char kStarting[] = "Simulator control server starting on 127.0.0.1:";

using Rgb = std::array<uint8_t, 3>;
const Rgb kFaceRed = {255, 0, 0};
const Rgb kAppBlue = {0, 0, 255};
const Rgb kAppGreen = {0, 255, 0};

Rgb PixelAt(const std::vector<uint8_t>& pixels, int x, int y) {
    if (pixels.size() < 336u * 336u * 3u) {
        return Rgb{1, 2, 3};
    }
    const uint8_t* p = pixels.data() + (y * 336 + x) * 3;
    return Rgb{p[0], p[1], p[2]};
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Package(const std::string& uuid, const std::string& name, const std::string& type, const std::string& js,
                    const std::string& view) {
    const std::string manifest = R"({"uuid": ")" + uuid + R"(", "name": ")" + name +
                                 R"(", "buildId": "0x2a", "apiVersion": "8.2.0", "appType": ")" + type +
                                 R"(", "main": "index.js", "svgMain": "resources/index.view",)"
                                 R"( "svgWidgets": "resources/widgets.defs"})";
    return QxTestZip_Build({{"manifest.json", manifest},
                            {"index.js", js},
                            {"resources/index.view", view},
                            {"resources/widgets.defs", "<svg></svg>"}});
}

// A red clock face, and an application whose blue screen turns green with
// "tapped" written on it when it is touched.
const std::string kFaceUuid = "0123abcd-0000-4000-8000-00000000face";
const std::string kAppUuid = "0123abcd-0000-4000-8000-0000000a0d10";

std::string FacePackage() {
    return Package(kFaceUuid, "RedFace", "clockface", "var face = 1;\n",
                   "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                   "<rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#FF0000\"/></svg>");
}

std::string AppPackage() {
    return Package(kAppUuid, "Audio Test", "app",
                   "var document = require(\"document\");\n"
                   "var bg = document.getElementById(\"bg\");\n"
                   "var label = document.getElementById(\"label\");\n"
                   "bg.onclick = function() { label.text = \"tapped\"; bg.style.fill = \"#00FF00\"; };\n",
                   "<svg id=\"root\" x=\"0\" y=\"0\" width=\"336\" height=\"336\">"
                   "<rect id=\"bg\" x=\"0\" y=\"0\" width=\"336\" height=\"336\" fill=\"#0000FF\" "
                   "pointer-events=\"visible\"/><text id=\"label\" x=\"168\" y=\"168\" text-length=\"20\" "
                   "fill=\"#FFFFFF\">ready</text></svg>");
}

// One watch and the person in front of it.
class HomeJourney {
public:
    explicit HomeJourney(bool control_server) : control_(control_server) {}

    bool Start() {
        std::vector<std::string> args = {"--headless"};
        if (control_) {
            args.insert(args.end(), {"--simulator-control-port", "0"});
        }
        if (!QxSim_Start(&sim_, args, QxSimStdin::kPipe, env_) || !QxSim_WaitForOutput(&sim_, "mfgtst $ ", kLimitMs)) {
            return false;
        }
        if (control_) {
            if (!QxSim_WaitForOutput(&sim_, kStarting, kLimitMs)) {
                return false;
            }
            QxSim_WaitForOutput(&sim_, "\n", 1000);
            const int port = atoi(sim_.output.c_str() + sim_.output.find(kStarting) + sizeof(kStarting) - 1);
            client_ = std::make_unique<QxWsRelay>();
            if (port <= 0 || !client_->StartClient("ws://127.0.0.1:" + std::to_string(port) + "/") ||
                client_->WaitEvent("open", kLimitMs).empty()) {
                return false;
            }
        }
        // The start-up launch has run once the switcher says no face can run.
        return QxSim_WaitForOutput(&sim_, "No launchable clock!", kLimitMs);
    }

    std::string Console(const std::string& line) { return QxSim_RunConsoleLine(&sim_, line, kLimitMs); }

    // Started with the hour's schedules off (a test runs the same at any hour)
    // and the display on for a minute after each touch, with a clock face
    // installed and in front.
    bool StartWithAFace() {
        if (!Start()) {
            return false;
        }
        for (const char* line :
             {"settings sleep_s 0", "settings sleep 0", "settings aod_oh 0", "settings set backlight_delay 96 234"}) {
            if (Console(line).find("PASS") == std::string::npos) {
                return false;
            }
        }
        return Install("face", FacePackage()) && QxSim_WaitForOutput(&sim_, " foregrounded", kLimitMs);
    }

    // Started with a face and touched once (the face's install progress goes
    // with the first touch), with the clock in front.
    bool StartAtTheClock(const std::string& step) {
        if (!StartWithAFace()) {
            return false;
        }
        Tap(168, 168);
        return PixelAt(ShotUntil(step, 168, 168, kFaceRed), 168, 168) == kFaceRed;
    }

    // A finger down and up again at one point.
    void Tap(int x, int y) {
        Console("gfx td " + std::to_string(x) + " " + std::to_string(y));
        Console("gfx tu " + std::to_string(x) + " " + std::to_string(y));
    }

    void Type(const std::string& line) {
        const std::string typed = line + "\n";
        ASSERT_EQ(static_cast<ssize_t>(typed.size()), write(sim_.stdin_fd, typed.data(), typed.size()));
    }

    // The system application's markup of its topmost view after a step. The
    // dump ends with no result record: the file is whole once its root closes.
    std::string Dump(const std::string& step) {
        const std::string path = sim_.root + "/autotest-" + step + ".xml";
        std::filesystem::remove(path);
        Type("xml " + path + " -sys");
        std::string text;
        for (int waited = 0; waited < kLimitMs; waited += 50) {
            text = ReadFile(path);
            if (text.find("</svg>\n", text.size() > 8 ? text.size() - 8 : 0) != std::string::npos) {
                break;
            }
            QxSim_Drain(&sim_, 50);
        }
        return text;
    }

    // The value the markup gives an attribute of an element of the system
    // application's views (the console's "xmlget" answer).
    std::string Attribute(const std::string& id, const std::string& name) {
        const std::string answer = "xmlset " + id + " " + name + " \"";
        const size_t before = Count(answer);
        Type("xmlget " + id + " " + name + " -sys");
        if (!QxSim_WaitForCount(&sim_, answer, before + 1, kLimitMs)) {
            return std::string();
        }
        size_t at = 0;
        for (size_t n = 0; n <= before; ++n) {
            at = sim_.output.find(answer, n == 0 ? 0 : at + 1);
        }
        at += answer.size();
        return sim_.output.substr(at, sim_.output.find('"', at) - at);
    }

    // The attribute's value once it is the one wanted (a list comes to rest a
    // little after the finger lifts), or its last value.
    std::string AttributeUntil(const std::string& id, const std::string& name, const std::string& wanted) {
        return QxSim_ReadUntil(
            &sim_, [&] { return Attribute(id, name); }, wanted, kTries);
    }

    // Dumps until one holds the text (a view settles a little after its
    // gesture), or the last dump.
    std::string DumpUntil(const std::string& step, const std::string& wanted) {
        std::string dump;
        for (int i = 0; i < kTries; ++i) {
            dump = Dump(step);
            if (dump.find(wanted) != std::string::npos) {
                break;
            }
            QxSim_Drain(&sim_, 100);
        }
        return dump;
    }

    // The composed screen after a step, taken until its pixel at (x, y) is the
    // colour wanted, or the last picture.
    std::vector<uint8_t> ShotUntil(const std::string& step, int x, int y, const Rgb& wanted) {
        return QxSim_TakeScreenUntil(
            &sim_, sim_.root + "/" + step, [&](const std::vector<uint8_t>& p) { return PixelAt(p, x, y) == wanted; },
            kTries, kLimitMs);
    }

    std::vector<uint8_t> Shot(const std::string& step) {
        return QxSim_TakeScreen(&sim_, sim_.root + "/" + step, kLimitMs);
    }

    bool Install(const std::string& name, const std::string& bytes) {
        const std::string path = sim_.root + "/" + name + ".zip";
        std::ofstream(path, std::ios::binary) << bytes;
        return Console("apps install " + path).find("PASS") != std::string::npos;
    }

    // Whether the control client heard "app.status" with this status for the
    // application.
    bool HeardAppStatus(const std::string& status, const std::string& uuid) {
        const std::string line = client_->WaitFor(
            [&](const std::string& l) {
                const std::string text = QxWsRelay::Field(l, "text");
                return QxWsRelay::Field(text, "method") == "app.status" &&
                       QxWsRelay::Field(QxWsRelay::Field(text, "params"), "status") == status &&
                       text.find(uuid) != std::string::npos;
            },
            kLimitMs);
        return !line.empty();
    }

    size_t Count(const std::string& text) const {
        size_t n = 0;
        for (size_t at = sim_.output.find(text); at != std::string::npos; at = sim_.output.find(text, at + 1)) {
            ++n;
        }
        return n;
    }

    QxSimProcess sim_;
    std::vector<std::string> env_;  // added to the simulator's environment
    std::unique_ptr<QxWsRelay> client_;
    bool control_;
};

// Installs an application named so whose screen is all of one colour.
bool InstallPlainApp(HomeJourney* watch, const std::string& file, const std::string& uuid, const std::string& name,
                     const std::string& colour = "#0000FF") {
    return watch->Install(file, Package(uuid, name, "app", "var app = 1;\n",
                                        "<svg id=\"root\"><rect x=\"0\" y=\"0\" width=\"336\" height=\"336\" "
                                        "fill=\"" +
                                            colour + "\"/></svg>"));
}

// The topmost view of a dump: the id of its root element.
std::string TopView(const std::string& dump) {
    const size_t at = dump.find("id='");
    return at == std::string::npos ? std::string() : dump.substr(at + 4, dump.find('\'', at + 4) - at - 4);
}

// The popup manager's state word as the console reads it ("popup state"):
// the field named, or -1.
int PopupState(HomeJourney* watch, const std::string& field) {
    const std::string answer = watch->Console("popup state");
    const size_t hdr = answer.find("*hdr,"), dat = answer.find("|*dat,");
    if (hdr == std::string::npos || dat == std::string::npos) {
        return -1;
    }
    std::stringstream names(answer.substr(hdr + 5, dat - hdr - 5));
    std::stringstream values(answer.substr(dat + 6, answer.find_first_of("\r\n", dat) - dat - 6));
    std::string name, value;
    while (std::getline(names, name, ',') && std::getline(values, value, ',')) {
        if (name == field) {
            return atoi(value.c_str());
        }
    }
    return -1;
}

// Polls the popup manager until the field has the value.
bool WaitPopupState(HomeJourney* watch, const std::string& field, int wanted) {
    for (int i = 0; i < kTries; ++i) {
        if (PopupState(watch, field) == wanted) {
            return true;
        }
        QxSim_Drain(&watch->sim_, 100);
    }
    return false;
}

size_t CountColour(const std::vector<uint8_t>& pixels, const Rgb& colour) {
    size_t n = 0;
    for (size_t at = 0; at + 2 < pixels.size(); at += 3) {
        n += pixels[at] == colour[0] && pixels[at + 1] == colour[1] && pixels[at + 2] == colour[2];
    }
    return n;
}

// The screen once it has stopped moving: two pictures in a row alike.
std::vector<uint8_t> Settled(HomeJourney* watch, const std::string& step) {
    std::vector<uint8_t> last = watch->Shot(step);
    for (int i = 0; i < kTries; ++i) {
        QxSim_Drain(&watch->sim_, 100);
        std::vector<uint8_t> next = watch->Shot(step);
        if (!next.empty() && next == last) {
            break;
        }
        last = next;
    }
    return last;
}

// The text a dump gives the first element with this id below the element
// with that id ("" when there is none).
std::string TextBelow(const std::string& dump, const std::string& parent, const std::string& id) {
    const size_t from = dump.find("id='" + parent + "'");
    const size_t at = from == std::string::npos ? from : dump.find("id='" + id + "'", from);
    const size_t text = at == std::string::npos ? at : dump.find("text-buffer='", at);
    if (text == std::string::npos) {
        return std::string();
    }
    const size_t begin = text + 13;
    return dump.substr(begin, dump.find('\'', begin) - begin);
}

// Bright pixels (every channel above 150) in the rectangle: drawn words and images.
inline size_t BrightIn(const std::vector<uint8_t>& pixels, int x0, int y0, int w, int h) {
    size_t n = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const Rgb p = PixelAt(pixels, x, y);
            n += p[0] > 150 && p[1] > 150 && p[2] > 150;
        }
    }
    return n;
}

// The value a dump gives an attribute of the first element with this id ("" when
// there is none or it has no such attribute).
inline std::string AttributeIn(const std::string& dump, const std::string& id, const std::string& name) {
    const size_t at = dump.find("id='" + id + "'");
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t end = dump.find('>', at);
    const size_t value = dump.find(" " + name + "='", at);
    if (value == std::string::npos || value > end) {
        return std::string();
    }
    const size_t begin = value + name.size() + 3;
    return dump.substr(begin, dump.find('\'', begin) - begin);
}

// A run of rows of one column that show a colour: a button the column crosses.
struct ColourRun {
    int first;
    int last;
};

// The runs of the colour down column x, top to bottom.
inline std::vector<ColourRun> RunsOf(const std::vector<uint8_t>& pixels, int x, const Rgb& colour) {
    std::vector<ColourRun> runs;
    for (int y = 0; y < 336; ++y) {
        if (PixelAt(pixels, x, y) != colour) {
            continue;
        }
        if (!runs.empty() && runs.back().last == y - 1) {
            runs.back().last = y;
        } else {
            runs.push_back(ColourRun{y, y});
        }
    }
    return runs;
}

// The lowest run of the colour down column x ({-1, -1} when there is none).
inline ColourRun LowestRun(const std::vector<uint8_t>& pixels, int x, const Rgb& colour) {
    const std::vector<ColourRun> runs = RunsOf(pixels, x, colour);
    return runs.empty() ? ColourRun{-1, -1} : runs.back();
}

// Screens taken until the lowest run of the colour down column x spans the
// rows wanted (a list comes to rest a little after the finger lifts): that
// run of the last picture.
inline ColourRun RunRestsAt(HomeJourney* watch, const std::string& step, int x, const Rgb& colour,
                            const ColourRun& rows) {
    const std::vector<uint8_t> shot = QxSim_TakeScreenUntil(
        &watch->sim_, watch->sim_.root + "/" + step,
        [&](const std::vector<uint8_t>& p) {
            const ColourRun r = LowestRun(p, x, colour);
            return r.first == rows.first && r.last == rows.last;
        },
        kTries, kLimitMs);
    return LowestRun(shot, x, colour);
}

// The texts of a dump still written as a name ("_WGT_...") or a reference
// ("~1f...") of the language files, not as their words ("" when none).
inline std::string MissedTexts(const std::string& dump) {
    std::string missed;
    const std::string key = "text-buffer='";
    for (size_t at = dump.find(key); at != std::string::npos; at = dump.find(key, at + 1)) {
        const size_t begin = at + key.size();
        const std::string text = dump.substr(begin, dump.find('\'', begin) - begin);
        if (text.size() > 1 && (text[0] == '~' || (text[0] == '_' && isupper(static_cast<unsigned char>(text[1]))))) {
            missed += text + " ";
        }
    }
    return missed;
}

// Dumps until the element's attribute has the value (a widget takes its value a
// little after the press), or the last dump.
inline std::string DumpUntilAttribute(HomeJourney* watch, const std::string& step, const std::string& id,
                                      const std::string& name, const std::string& value) {
    std::string dump;
    for (int i = 0; i < kTries; ++i) {
        dump = watch->Dump(step);
        if (AttributeIn(dump, id, name) == value) {
            break;
        }
        QxSim_Drain(&watch->sim_, 100);
    }
    return dump;
}

// Bright pixels outside the circle of this radius round the display's middle:
// a text that runs off the round screen.
inline size_t BrightOutside(const std::vector<uint8_t>& pixels, int radius) {
    size_t n = 0;
    for (int y = 0; y < 336; ++y) {
        for (int x = 0; x < 336; ++x) {
            const Rgb p = PixelAt(pixels, x, y);
            const int dx = x - 168, dy = y - 168;
            n += dx * dx + dy * dy > radius * radius && p[0] > 150 && p[1] > 150 && p[2] > 150;
        }
    }
    return n;
}

// The blue of the tray's buttons. Its wide buttons (x 48 to 288, with round
// ends of radius 24) are measured down column kButtonColumn, which crosses
// them where they are full height and clear of their words: at the tray's
// end its "Manage widgets" button spans these rows there.
const Rgb kButtonBlue = {61, 123, 224};
constexpr int kButtonColumn = 80;
// The same for the Done buttons at the end of the edit and settings views
// (x 88 to 248, round ends of radius 24).
constexpr int kDoneColumn = 120;
const ColourRun kManageAtEnd = {240, 287};

// The tray pulled up over the clock and taken to its end by the first-use
// tile's "Get started", which brings "Manage widgets" into view.
inline bool OpenTrayAtItsEnd(HomeJourney* watch, const std::string& step) {
    watch->Console("gfx su m");
    if (PixelAt(watch->ShotUntil(step + "-open", 60, 124, kButtonBlue), 60, 124) != kButtonBlue) {
        return false;
    }
    watch->Tap(168, 124);
    const ColourRun at = RunRestsAt(watch, step + "-end", kButtonColumn, kButtonBlue, kManageAtEnd);
    return at.first == kManageAtEnd.first && at.last == kManageAtEnd.last;
}

}  // namespace
