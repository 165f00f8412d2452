// Popup views that draw what they stand for, on the real simulator: the
// volume bar that follows the volume keys, the audio output list whose manage
// row opens the device manager, the assistant's empty alert list with its
// footers, the celebrations and the update bar that move, the device
// manager's rows labelled by their devices' names, and the pictures of the
// corner keys, the music remote and the always-on gauges drawn in more than
// one colour.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/tests/qx_popups_sim_fixture.h"
#include "tests/support/qx_sim_screen.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
using Pixels = std::vector<uint8_t>;

bool Near(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 24) return false;
    }
    return true;
}

// Pixels of the rectangle near the colour.
int CountNear(const Pixels& p, int x0, int y0, int x1, int y1, const Rgb& colour) {
    if (p.empty()) return -1;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += Near(QxSim_ScreenPixelAt(p, x, y), colour) ? 1 : 0;
    }
    return n;
}

// Pixels of the rectangle whose channels are all above 200.
int Bright(const Pixels& p, int x0, int y0, int x1, int y1) { return CountNear(p, x0, y0, x1, y1, {235, 235, 235}); }

// The distinct colours of the rectangle.
size_t Colours(const Pixels& p, int x0, int y0, int x1, int y1) {
    std::set<Rgb> seen;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) seen.insert(QxSim_ScreenPixelAt(p, x, y));
    }
    return seen.size();
}

// The distinct colours of a PNG file's opaque pixels; 0 when it cannot be read.
size_t FileColours(const std::string& path) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return 0;
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i + 3] == 255) seen.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    }
    return seen.size();
}

const Rgb kBlue = {0x3D, 0x7B, 0xE0};  // the bars' fill

// The name a row's "header" text shows ("" when the row, or with shown_only
// a row drawn, has none). Plain searches: a regular expression that spans the
// dump recurses once a character and overflows a sanitizer build's stack.
std::string RowName(const std::string& xml, const std::string& row, bool shown_only) {
    const size_t at = xml.find("id='" + row + "'");
    if (at == std::string::npos) return "";
    if (shown_only && xml.substr(at, xml.find('>', at) - at).find("display='inline'") == std::string::npos) return "";
    const size_t header = xml.find("id='header'", at);
    if (header == std::string::npos) return "";
    const size_t text = xml.find("text-buffer='", header);
    if (text == std::string::npos || text > xml.find('>', header)) return "";
    const size_t begin = text + 13;
    return xml.substr(begin, xml.find('\'', begin) - begin);
}

class DrawnViewsSim : public QxPopupsAwakeSim {
protected:
    Pixels shotUntil(const std::string& name, const std::function<bool(const Pixels&)>& wanted) {
        return QxSim_TakeScreenUntil(&sim, sim.root + "/" + name, wanted, kSimPolls, kSimCommandMs);
    }
    // A line of the "fwup" menu, whose commands print no result record: the
    // prompt after it says it has run, and nothing says it failed.
    void fwup(const std::string& command) {
        const std::string out =
            QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "fwup " + command, kSimCommandMs));
        EXPECT_NE(std::string::npos, out.find("mfgtst $ ")) << command;
        EXPECT_EQ(std::string::npos, out.find("FAIL")) << command << ": " << out;
    }
    std::string see(const std::string& name) { return "see " + sim.root + "/" + name + ".png"; }

    // The assistant opened on its idle screen, from which its alert list opens.
    void openAssistantIdle() {
        ASSERT_NE(std::string::npos, run("settings set va_status 1 0 0 0 1 0 0 0").find("*dat,PASS"));
        ASSERT_NE(std::string::npos, run("va open").find("*dat,PASS"));
        ASSERT_TRUE(Displayed(waitQueue("VoiceAssistant", true), "VoiceAssistant"));
        const auto on = [](const std::string& id) {
            return [id](const std::string& xml) {
                return std::regex_search(xml, std::regex("id='" + id + "'[^>]*display='inline'"));
            };
        };
        run("va state 1");
        ASSERT_TRUE(on("orla-start-listening")(dumpUntil(on("orla-start-listening"))));
        run("va state 2");
        ASSERT_TRUE(on("view-alerts-button")(dumpUntil(on("view-alerts-button"))));
    }

    // The device manager opened from the music remote's output list, once it
    // lists a device found: the dump then and the screen row its first found
    // device's row starts at.
    void openDeviceManager(std::string* xml, int* row_top) {
        openMusic();
        // the output button at the remote's lower left
        ASSERT_NE(std::string::npos, run("gfx txy 84 284 150").find("*dat,PASS"));
        ASSERT_TRUE(Displayed(waitQueue("OutputControl", true), "OutputControl"));
        ASSERT_NE(std::string::npos, run("xmltap activate -sys").find("*dat,PASS"));
        ASSERT_TRUE(Displayed(waitQueue("ManageDevicers", true), "ManageDevicers"));
        const std::regex found("id='unpaired-item\\[0\\]'[^>]*display='inline'[^>]*y='([0-9]+)'");
        // the list stands at y = 48; its rows take their places as the scan's
        // results come in, so the dump judged is one where the first found
        // row has come to rest whole on the screen, where a person touches it
        auto top_of = [&](const std::string& d) {
            std::smatch m;
            return std::regex_search(d, m, found) ? 48 + std::stoi(m[1].str()) : -1;
        };
        *xml = dumpUntil([&](const std::string& d) {
            const int top = top_of(d);
            return top >= 0 && top + 80 <= 336;
        });
        *row_top = top_of(*xml);
        ASSERT_GE(*row_top, 0) << *xml;
        ASSERT_LE(*row_top + 80, 336) << "the first found device's row below the screen\n" << *xml;
    }

    // The music remote past its first-use screen.
    void openMusic() {
        ASSERT_NE(std::string::npos, run("popup show 31").find("*dat,PASS"));
        ASSERT_TRUE(Displayed(waitQueue("Music", true), "Music"));
        ASSERT_NE(std::string::npos, run("xmltap got-it -sys").find("*dat,PASS"));
        const std::string xml = dumpUntil(
            [](const std::string& d) { return std::regex_search(d, std::regex("id='splash'[^>]*display='none'")); });
        ASSERT_TRUE(std::regex_search(xml, std::regex("id='splash'[^>]*display='none'"))) << xml;
    }
};

// The volume keys move the bar: up widens its blue fill, down narrows it.
TEST_F(DrawnViewsSim, VolumeKeysMoveTheVolumeBar) {
    ASSERT_NE(std::string::npos, run("settings set va_status 1 0 0 0 1 0 0 0").find("*dat,PASS"));
    ASSERT_NE(std::string::npos, run("popup show 26").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("VoiceAssistant", true), "VoiceAssistant"));
    ASSERT_NE(std::string::npos, run("xmltap va-volume-button -sys").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("VolumeControl", true), "VolumeControl"));
    // the bar's row, from its left end to its right
    auto fill = [](const Pixels& p) { return CountNear(p, 92, 164, 244, 172, kBlue); };
    Pixels shot = shotUntil("volume_first", [&](const Pixels& p) { return fill(p) > 0; });
    int before = fill(shot);
    ASSERT_GT(before, 0) << "no level on the bar; " << see("volume_first");
    const struct {
        const char* key;
        bool wider;
    } presses[] = {{"volume-up", true}, {"volume-up", true}, {"volume-down", false}};
    int i = 0;
    for (const auto& press : presses) {
        SCOPED_TRACE(press.key);
        const std::string name = "volume_" + std::to_string(i++);
        ASSERT_NE(std::string::npos, run(std::string("xmltap ") + press.key + " -sys").find("*dat,PASS"));
        auto moved = [&](const Pixels& p) {
            return press.wider ? fill(p) > before : (fill(p) >= 0 && fill(p) < before);
        };
        shot = shotUntil(name, moved);
        EXPECT_TRUE(moved(shot)) << "the bar stayed at " << before << " pixels; " << see(name);
        before = fill(shot);
    }
}

// The output list says what it lacks and offers the device manager, which its
// manage row opens; the back key there closes the manager, the list and the
// remote together.
TEST_F(DrawnViewsSim, OutputControlManageRowOpensTheDeviceManager) {
    openMusic();
    // the output button at the remote's lower left
    ASSERT_NE(std::string::npos, run("gfx txy 84 284 150").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("OutputControl", true), "OutputControl"));
    const std::string xml = dump();
    EXPECT_NE(std::string::npos, xml.find("Manage devices")) << xml;
    // the manage row's label, drawn inside the round screen
    const Pixels shot = shotUntil("output_control", [](const Pixels& p) { return Bright(p, 60, 140, 276, 200) > 80; });
    EXPECT_GT(Bright(shot, 60, 140, 276, 200), 80) << see("output_control");
    ASSERT_NE(std::string::npos, run("xmltap activate -sys").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("ManageDevicers", true), "ManageDevicers"));
    ASSERT_NE(std::string::npos, run("tact bcm").find("*dat,PASS"));
    for (const char* name : {"ManageDevicers", "OutputControl", "Music"}) {
        const std::string queue = waitQueue(name, false);
        EXPECT_EQ(std::string::npos, queue.find(std::string(",") + name + ",")) << queue;
    }
}

// The device manager's found devices are buttons labelled by their names:
// each row's name lies inside the row's own button, and a touch on the row
// pairs that device, which then stands among the paired ones.
TEST_F(DrawnViewsSim, DeviceManagerRowsAreButtonsLabelledByTheirDevices) {
    std::string xml;
    int row_top = 0;
    openDeviceManager(&xml, &row_top);
    ASSERT_FALSE(HasFailure());
    // every row, paired or found: its name is the label inside its button,
    // the button's element closed only after the name
    for (const std::string& row : {std::string("paired-item[0]"), std::string("unpaired-item[0]")}) {
        SCOPED_TRACE(row);
        const size_t at = xml.find("id='" + row + "'");
        ASSERT_NE(std::string::npos, at) << xml;
        const size_t button = xml.find("id='activate' type='push-button'", at);
        const size_t name = xml.find("id='header'", at);
        ASSERT_NE(std::string::npos, button) << xml;
        ASSERT_NE(std::string::npos, name) << xml;
        EXPECT_LT(button, name) << "the name stands outside the button";
        EXPECT_EQ(std::string::npos, xml.substr(button, name - button).find("</svg>"))
            << "the name stands outside the button";
    }
    // on the screen: the button's grey pill, with the name drawn on it
    const Rgb pill = {0x20, 0x20, 0x20};
    auto labelled = [&](const Pixels& p) {
        return CountNear(p, 48, row_top + 8, 288, row_top + 72, pill) > 4000 &&
               Bright(p, 60, row_top + 20, 276, row_top + 60) > 60;
    };
    const Pixels shot = shotUntil("device_manager", labelled);
    EXPECT_TRUE(labelled(shot)) << see("device_manager");
    // a touch at the row's middle pairs its device: the first paired row
    // takes the name the found row showed
    const std::string device = RowName(xml, "unpaired-item[0]", false);
    ASSERT_FALSE(device.empty()) << xml;
    ASSERT_NE(std::string::npos, run("gfx txy 168 " + std::to_string(row_top + 40) + " 150").find("*dat,PASS"));
    // A device without a name shows its address: a found row from the sixth
    // byte to the first, the paired list from the first to the sixth.
    std::string forward;
    for (size_t at = device.size(); at >= 2; at -= 3) {
        forward += (forward.empty() ? "" : ":") + device.substr(at - 2, 2);
        if (at < 3) break;
    }
    auto paired = [&](const std::string& d) {
        const std::string name = RowName(d, "paired-item[0]", true);
        return name == device || name == forward;
    };
    xml = dumpUntil(paired);
    EXPECT_TRUE(paired(xml)) << device << "\n" << xml;
}

// The music source list ticks the source that plays: the watch's own music.
TEST_F(DrawnViewsSim, SourceControlTicksTheSourceInUse) {
    openMusic();
    ASSERT_NE(std::string::npos, run("gfx txy 252 284 150").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("SourceControl", true), "SourceControl"));
    // the tick's blue disc stands at the right end of the chosen row only
    auto ticked = [](const Pixels& p, int row) { return CountNear(p, 250, row + 18, 278, row + 46, kBlue) > 200; };
    const Pixels shot = shotUntil("source_control", [&](const Pixels& p) { return ticked(p, 108); });
    EXPECT_TRUE(ticked(shot, 108)) << "the watch's row is not ticked; " << see("source_control");
    EXPECT_FALSE(ticked(shot, 188)) << "the phone's row is ticked; " << see("source_control");
}

// With no alerts at all, the alert list shows each kind's footer, one below
// another, each drawn where it stands.
TEST_F(DrawnViewsSim, EmptyAlertListShowsItsFooters) {
    openAssistantIdle();
    ASSERT_NE(std::string::npos, run("xmltap view-alerts-button -sys").find("*dat,PASS"));
    const std::string xml = dumpUntil([](const std::string& d) {
        return std::regex_search(d, std::regex("id='timer-footer'[^>]*display='inline'"));
    });
    int last_y = -1;
    for (const char* footer : {"alarm-footer", "reminder-footer", "timer-footer"}) {
        SCOPED_TRACE(footer);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            xml, m, std::regex(std::string("id='") + footer + "'[^>]*display='inline'[^>]*y='([0-9]+)'")))
            << xml;
        const int y = std::stoi(m[1].str());
        EXPECT_GT(y, last_y) << "footers overlap";
        EXPECT_LT(y + 60, 336) << "footer below the screen";
        last_y = y + 60 - 1;
    }
    for (const char* text : {"No alarms", "No reminders", "No timers"}) {
        EXPECT_NE(std::string::npos, xml.find(std::string("text-buffer='") + text)) << text << "\n" << xml;
    }
    // each footer's header is drawn in its own band of rows
    const Pixels shot = shotUntil("alert_list", [](const Pixels& p) {
        return Bright(p, 60, 76, 276, 104) > 40 && Bright(p, 60, 136, 276, 164) > 40 &&
               Bright(p, 60, 196, 276, 224) > 40;
    });
    for (int top : {76, 136, 196}) {
        EXPECT_GT(Bright(shot, 60, top, 276, top + 28), 40) << "row " << top << "; " << see("alert_list");
    }
}

// An assistant alarm takes the first row; its kind's footer gives way, and
// the other kinds' footers stand below the row.
TEST_F(DrawnViewsSim, AlertListPutsTheOtherFootersBelowAnAlarm) {
    ASSERT_NE(std::string::npos, run("alarms create 07:30 540 1 rep mon tue wed thu fri sat sun").find("*dat,PASS"));
    // the first alarm made has the id 1; type 1 makes it an assistant alarm
    ASSERT_NE(std::string::npos, run("alarms set_type 1 1 tok Wake").find("*dat,PASS"));
    openAssistantIdle();
    ASSERT_NE(std::string::npos, run("xmltap view-alerts-button -sys").find("*dat,PASS"));
    const std::string xml = dumpUntil([](const std::string& d) {
        return std::regex_search(d, std::regex("id='timer-footer'[^>]*display='inline'"));
    });
    auto top = [&](const std::string& id) {
        std::smatch m;
        return std::regex_search(xml, m, std::regex("id='" + id + "'[^>]*display='inline'[^>]*y='([0-9]+)'"))
                   ? std::stoi(m[1].str())
                   : -1;
    };
    EXPECT_GE(top("alarm-0"), 0) << xml;
    EXPECT_EQ(-1, top("alarm-footer")) << xml;
    EXPECT_GE(top("reminder-footer"), top("alarm-0") + 60) << xml;
    EXPECT_GE(top("timer-footer"), top("reminder-footer") + 60) << xml;
    EXPECT_NE(std::string::npos, xml.find("text-buffer='07:30")) << xml;
    // the row's toggle, in the scrolling list, takes a touch: the alarm is switched on
    ASSERT_EQ(0, top("alarm-0")) << xml;
    ASSERT_NE(std::string::npos, run("gfx txy 270 106 150").find("*dat,PASS"));
    std::string alarms;
    for (int i = 0; i < kSimPolls && alarms.find(",1,27000,") == std::string::npos; ++i) {
        QxSim_Drain(&sim, 100);
        alarms = run("alarms list");
    }
    // index 0, enabled 1, at 07:30
    EXPECT_NE(std::string::npos, alarms.find("*dat,0,1,27000,")) << alarms;
}

// The value of a column of the last alarm record an "alarms" line printed
// ("*hdr,names|*dat,values"); -1 when there is none.
long long AlarmField(const std::string& out, const std::string& column) {
    long long value = -1;
    size_t at = 0;
    while ((at = out.find("*hdr,index,", at)) != std::string::npos) {
        const size_t end = out.find_first_of("\r\n", at);
        const std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t bar = line.find("|*dat,");
        at = end == std::string::npos ? out.size() : end;
        if (bar == std::string::npos) continue;
        std::vector<std::string> names, values;
        for (auto* list : {&names, &values}) {
            std::string text = list == &names ? line.substr(5, bar - 5) : line.substr(bar + 6);
            size_t from = 0;
            for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1) {
                list->push_back(text.substr(from, comma - from));
            }
            list->push_back(text.substr(from));
        }
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            if (names[i] == column) value = std::atoll(values[i].c_str());
        }
    }
    return value;
}

// The list's entries: where the dump puts one (its "y" in the list, -1 when it
// is not shown) and the text it gives one of its children.
int EntryTop(const std::string& xml, const std::string& id) {
    std::smatch m;
    return std::regex_search(
               xml, m, std::regex("id='" + id + "' type='tile-list-item'[^>]*display='inline'[^>]*y='(-?[0-9]+)'"))
               ? std::stoi(m[1].str())
               : -1000;
}
std::string EntryText(const std::string& xml, const std::string& id, const std::string& child) {
    const size_t at = xml.find("id='" + id + "'");
    const size_t end = xml.find("</svg>", at);
    const size_t text = at == std::string::npos ? at : xml.find("id='" + child + "'", at);
    if (text == std::string::npos || text > end) return "";
    const size_t buffer = xml.find("text-buffer='", text);
    if (buffer == std::string::npos || buffer > xml.find('>', text)) return "";
    return xml.substr(buffer + 13, xml.find('\'', buffer + 13) - buffer - 13);
}

// Bright pixels of the screen outside the round display.
int BrightOutsideTheRound(const Pixels& p) {
    int n = 0;
    for (int y = 0; y < 336; ++y) {
        for (int x = 0; x < 336; ++x) {
            const int dx = x - 168, dy = y - 168;
            if (dx * dx + dy * dy > 168 * 168) n += Bright(p, x, y, x + 1, y + 1);
        }
    }
    return n;
}

// A list of more alerts than the screen holds scrolls: three alarms with
// their footer, three reminders with theirs and two timers stand taller than
// the screen; drags up bring the timers, the list's last rows, into the round
// display, where they stay as the timers count down.
TEST_F(DrawnViewsSim, ALongAlertListScrollsToItsLastRows) {
    // the eight alarms the manager holds, made every day so that each is due
    std::string out;
    for (int i = 1; i <= 8; ++i) {
        out = run("alarms create 0" + std::to_string(i) + ":30 540 1 rep mon tue wed thu fri sat sun");
        ASSERT_NE(std::string::npos, out.find("*dat,PASS")) << out;
    }
    // the simulator's own now: the moment the last alarm was made
    const long long now = AlarmField(out, "creation_ts");
    ASSERT_GT(now, 0) << out;
    struct Alert {
        int type;          // 1 alarm, 2 reminder, 3 timer
        long long due_in;  // seconds; 0 keeps the alarm's own time
        const char* message;
    };
    const Alert alerts[] = {{1, 0, "Wake"},      {1, 0, "Run"},      {1, 0, "Work"},   {2, 7200, "Milk"},
                            {2, 10800, "Bread"}, {2, 14400, "Eggs"}, {3, 1800, "Tea"}, {3, 3600, "Pasta"}};
    int n = 0;
    for (const Alert& a : alerts) {
        // the alarms' ids: the manager's first slot generation and the order they were made in
        const std::string id = "10000000" + std::to_string(++n);
        if (a.due_in != 0) {
            ASSERT_NE(std::string::npos,
                      run("alarms set_unix_time " + id + " " + std::to_string(now + a.due_in)).find("*dat,PASS"));
        }
        ASSERT_NE(std::string::npos, run("alarms set_type " + id + " " + std::to_string(a.type) + " tok" +
                                         std::to_string(n) + " " + a.message)
                                         .find("*dat,PASS"));
    }
    // the setup took a while: the wrist is raised again to open the assistant
    ASSERT_NE(std::string::npos, run("gfx wu").find("*dat,PASS"));
    openAssistantIdle();
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(std::string::npos, run("xmltap view-alerts-button -sys").find("*dat,PASS"));
    auto filled = [](const std::string& d) { return EntryTop(d, "timer-1") >= 0 && EntryTop(d, "alarm-2") >= 0; };
    std::string xml = dumpUntil(filled);
    ASSERT_TRUE(filled(xml)) << xml;
    // the list's box on the screen: from below the assistant to where its rows still lie whole
    // inside the round display
    constexpr int kTop = 76, kBottom = 286;
    EXPECT_GE(kTop + EntryTop(xml, "timer-1"), kBottom) << "the whole list fits the screen; " << xml;
    // three drags up, each longer than the screen's rows between them, from one
    // place; each is let come to rest before the next
    for (int drag = 0; drag < 3; ++drag) {
        ASSERT_NE(std::string::npos, run("gfx csu 168 250 80").find("*dat,PASS"));
        QxSim_TakeSettledScreen(
            &sim, sim.root + "/alert_list_drag", [](const Pixels&) { return true; }, kSimPolls, kSimCommandMs);
    }
    // the timers, the last rows, whole inside the list's box, their labels given
    auto at_end = [&](const std::string& d) {
        for (const char* row : {"timer-0", "timer-1"}) {
            const int top = kTop + EntryTop(d, row);
            if (top < kTop || top + 80 > kBottom) return false;
        }
        return true;
    };
    xml = dumpUntil(at_end);
    ASSERT_TRUE(at_end(xml)) << xml;
    EXPECT_EQ(-1000, EntryTop(xml, "timer-footer")) << "two timers: their footer gives way";
    std::set<std::string> labels = {EntryText(xml, "timer-0", "support"), EntryText(xml, "timer-1", "support")};
    EXPECT_EQ((std::set<std::string>{"Pasta", "Tea"}), labels) << xml;
    const int rows[] = {kTop + EntryTop(xml, "timer-0"), kTop + EntryTop(xml, "timer-1")};
    // on the screen: each timer row's countdown and label drawn in its band, inside the round
    // display, and nothing drawn outside it
    auto drawn = [&](const Pixels& p) {
        for (int top : rows) {
            if (Bright(p, 48, top + 4, 200, top + 30) < 40 || Bright(p, 48, top + 52, 200, top + 74) < 20) return false;
        }
        return BrightOutsideTheRound(p) == 0;
    };
    const Pixels shot = QxSim_TakeSettledScreen(&sim, sim.root + "/alert_list_end", drawn, kSimPolls, kSimCommandMs);
    EXPECT_TRUE(drawn(shot)) << see("alert_list_end");
    // the countdown's refresh keeps the list where the drags left it
    xml = dump();
    EXPECT_TRUE(at_end(xml)) << xml;
}

// The goal celebration, whichever of its two shows it picks, moves over its
// first second: two screens taken a moment apart differ.
TEST_F(DrawnViewsSim, GoalCelebrationMovesOverItsFirstSecond) {
    std::set<std::string> seen;
    // each showing picks its view at random; a few showings meet both
    for (int showing = 0; showing < 8 && seen.size() < 2; ++showing) {
        ASSERT_NE(std::string::npos, run("popup show 11").find("*dat,PASS"));
        ASSERT_TRUE(Displayed(waitQueue("Goals", true), "Goals"));
        const std::string xml = dump();
        const std::string view = xml.find("id='fireworks-celebration'") != std::string::npos ? "fireworks"
                                 : xml.find("id='rainbow-celebration'") != std::string::npos ? "rainbow"
                                                                                             : "";
        ASSERT_FALSE(view.empty()) << xml;
        if (seen.insert(view).second) {
            SCOPED_TRACE(view);
            const Pixels first = QxSim_TakeScreen(&sim, sim.root + "/" + view + "_a", kSimCommandMs);
            ASSERT_FALSE(first.empty());
            const Pixels later = shotUntil(view + "_b", [&](const Pixels& p) { return p != first; });
            EXPECT_NE(first, later) << "the " << view << " show stands still; " << see(view + "_b");
        }
        ASSERT_NE(std::string::npos, run("popup clear").find("*dat,PASS"));
        ASSERT_EQ(std::string::npos, waitQueue("Goals", false).find(",Goals,"));
    }
    EXPECT_EQ(2u, seen.size()) << "only one show was picked";
}

// A perfect day draws its hours' arcs around the screen.
TEST_F(DrawnViewsSim, PerfectDayDrawsItsArcs) {
    ASSERT_NE(std::string::npos, run("popup set_off_wrist 0").find("*dat,PASS"));
    ASSERT_NE(std::string::npos, run("popup msg 16").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("RTM", true), "RTM"));
    const Rgb teal = {0x00, 0xB0, 0xB9};
    // the ring's left and right bands, clear of the logo in the middle
    auto arcs = [&](const Pixels& p) {
        return CountNear(p, 18, 100, 40, 236, teal) + CountNear(p, 296, 100, 318, 236, teal);
    };
    const Pixels shot = shotUntil("perfect_day", [&](const Pixels& p) { return arcs(p) > 400; });
    EXPECT_GT(arcs(shot), 400) << see("perfect_day");
}

// The update's bar grows as the update goes on, fills at its end, and the
// popup then goes by itself.
TEST_F(DrawnViewsSim, FirmwareUpdateBarGrowsAndTheEndClosesIt) {
    fwup("start");
    ASSERT_TRUE(Displayed(waitQueue("FWUP", true), "FWUP"));
    auto fill = [](const Pixels& p) { return CountNear(p, 48, 164, 288, 172, kBlue); };
    Pixels shot = shotUntil("fwup_start", [&](const Pixels& p) { return fill(p) > 0; });
    const int start = fill(shot);
    ASSERT_GT(start, 0) << see("fwup_start");
    fwup("progress 60");
    shot = shotUntil("fwup_progress", [&](const Pixels& p) { return fill(p) > start; });
    const int progress = fill(shot);
    EXPECT_GT(progress, start) << see("fwup_progress");
    fwup("end 3");
    // the full bar, from one end to the other, before the popup goes
    shot = shotUntil("fwup_end", [&](const Pixels& p) { return Near(QxSim_ScreenPixelAt(p, 284, 168), kBlue); });
    EXPECT_TRUE(Near(QxSim_ScreenPixelAt(shot, 284, 168), kBlue)) << see("fwup_end");
    const std::string queue = waitQueue("FWUP", false);
    EXPECT_EQ(std::string::npos, queue.find(",FWUP,")) << queue;
}

// The pictures made for the corner keys and the music remote's output and
// source buttons each have more than one colour, as files and on the screen.
TEST_F(DrawnViewsSim, CornerKeyAndMusicDevicePicturesHaveMoreThanOneColour) {
    const std::string images = sim.root + "/Contents/Resources/popups/images/";
    std::vector<std::string> files = {"corner_keys/icn_app_music.png",
                                      "corner_keys/icn_app_quick_settings.png",
                                      "corner_keys/icn_app_payments.png",
                                      "corner_keys/icn_app_orla.png",
                                      "corner_keys/icn_app_voice_assistant.png",
                                      "music/icn_btn_shortcut.png",
                                      "music/icn_tick.png"};
    for (int n : {2, 4, 5, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36, 37, 38}) {
        files.push_back("corner_keys/" + std::to_string(n) + ".png");
    }
    for (const char* state : {"output_connected", "output_not_connected", "output_not_paired", "output_remote",
                              "source_local", "source_no_local", "source_remote", "source_no_remote"}) {
        files.push_back(std::string("music/icn_btn_") + state + ".png");
    }
    for (const std::string& file : files) {
        EXPECT_GT(FileColours(images + file), 1u) << file;
    }
    // the corner keys on the screen: each key's picture in its own colours
    // over the key's grey disc
    ASSERT_NE(std::string::npos, run("popup show 35").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("Corner Keys", true), "Corner Keys"));
    const int lefts[] = {64, 208, 64, 208};
    const int tops[] = {56, 56, 216, 216};
    auto drawn = [&](const Pixels& p) {
        for (int k = 0; k < 4; ++k) {
            if (Colours(p, lefts[k], tops[k], lefts[k] + 64, tops[k] + 64) < 3) return false;
        }
        return true;
    };
    const Pixels shot = shotUntil("corner_keys", drawn);
    EXPECT_TRUE(drawn(shot)) << see("corner_keys");
}

// The corner keys' music row stands only while music can be played: with
// headphones in use but no track (the simulated player never holds one) the
// keys keep their default grid, and neither the row nor its play and pause
// places are drawn. Which of play and pause a track shows is the popup's own
// test's.
TEST_F(DrawnViewsSim, CornerKeysWithoutATrackShowNoMusicRow) {
    // headphones paired from the music remote become the audio output
    std::string xml;
    int row_top = 0;
    openDeviceManager(&xml, &row_top);
    ASSERT_FALSE(HasFailure());
    // the found device's row drawn where the dump has it, the screen at rest, before the touch
    const Rgb row_pill = {0x20, 0x20, 0x20};
    auto row_drawn = [&](const Pixels& p) { return CountNear(p, 48, row_top + 8, 288, row_top + 72, row_pill) > 4000; };
    const Pixels found =
        QxSim_TakeSettledScreen(&sim, sim.root + "/corner_keys_pairing", row_drawn, kSimPolls, kSimCommandMs);
    ASSERT_TRUE(row_drawn(found)) << see("corner_keys_pairing");
    ASSERT_NE(std::string::npos, run("gfx txy 168 " + std::to_string(row_top + 40) + " 150").find("*dat,PASS"));
    const std::regex paired("id='paired-item\\[0\\]'[^>]*display='inline'");
    xml = dumpUntil([&](const std::string& d) { return std::regex_search(d, paired); });
    ASSERT_TRUE(std::regex_search(xml, paired)) << xml;
    ASSERT_NE(std::string::npos, run("popup clear").find("*dat,PASS"));
    ASSERT_EQ(std::string::npos, waitQueue("Music", false).find(",Music,"));

    // the play and pause place and the next-track button's, left of the middle
    const Rgb pill = {0x30, 0x30, 0x30};
    auto button = [&](const Pixels& p, int left) { return CountNear(p, left, 144, left + 48, 192, pill) > 600; };
    ASSERT_NE(std::string::npos, run("gfx wu").find("*dat,PASS"));
    ASSERT_NE(std::string::npos, run("popup show 35").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("Corner Keys", true), "Corner Keys"));
    auto laid_out = [](const std::string& d) {
        return std::regex_search(d, std::regex("id='music-controls'[^>]*display='none'"));
    };
    xml = dumpUntil(laid_out);
    EXPECT_TRUE(laid_out(xml)) << xml;
    auto drawn = [&](const Pixels& p) { return !button(p, 48) && !button(p, 112); };
    const Pixels shot =
        QxSim_TakeSettledScreen(&sim, sim.root + "/corner_keys_no_track", drawn, kSimPolls, kSimCommandMs);
    EXPECT_TRUE(drawn(shot)) << see("corner_keys_no_track");
}

// The always-on faces' goal gauges: each gauge kind's icon file has more than
// one colour, and a face shows the icons of the two gauges its settings name,
// each drawn in its own colours inside the round screen; the analog face's
// hands tell the time its minute arcs tell.
TEST_F(DrawnViewsSim, AlwaysOnGaugesShowTheirGoalsIcons) {
    const std::string images = sim.root + "/Contents/Resources/popups/images/aod_clock/";
    for (const char* icon : {"gauge_stat_steps_icon", "gauge_stats_calories_icon", "gauge_stats_distance_icon",
                             "gauge_stats_floors_icon", "gauge_stats_azm_icon"}) {
        EXPECT_GT(FileColours(images + icon + ".png"), 2u) << icon;
    }
    const struct {
        const char* face;
        int style;  // 4 analog, else digital
        int gauge_1, gauge_2;
        const char* icon_1;
        const char* icon_2;
    } faces[] = {
        {"digital", 0, 1, 5, "gauge_stat_steps_icon", "gauge_stats_azm_icon"},
        {"analog", 4, 2, 3, "gauge_stats_distance_icon", "gauge_stats_floors_icon"},
        {"digital", 0, 4, 1, "gauge_stats_calories_icon", "gauge_stat_steps_icon"},
    };
    // the gauges' boxes on the screen, both faces alike
    const int lefts[] = {88, 188};
    for (const auto& f : faces) {
        const std::string name =
            std::string("aod_") + f.face + "_" + std::to_string(f.gauge_1) + std::to_string(f.gauge_2);
        SCOPED_TRACE(name);
        // clock mode, the style, gauge kinds at bytes 12 and 16, gauges and status bar shown
        std::string blob = "settings set aod_enabled 1 0 0 0 " + std::to_string(f.style) + " 0 0 0 0 0 0 0 " +
                           std::to_string(f.gauge_1) + " 0 0 0 " + std::to_string(f.gauge_2) + " 0 0 0 3";
        for (int i = 21; i < 40; ++i) blob += " 0";
        ASSERT_NE(std::string::npos, run(blob).find("*dat,PASS"));
        ASSERT_NE(std::string::npos, run("popup show 29").find("*dat,PASS"));
        ASSERT_TRUE(Displayed(waitQueue("AodClock", true), "AodClock"));
        const std::string wanted = std::string("aod-clock-") + f.face;
        const std::string xml = dumpUntil([&](const std::string& d) {
            return d.find(wanted) != std::string::npos && d.find(f.icon_1) != std::string::npos &&
                   d.find(f.icon_2) != std::string::npos;
        });
        ASSERT_NE(std::string::npos, xml.find(wanted)) << xml;
        EXPECT_NE(std::string::npos, xml.find(std::string("aod_clock/") + f.icon_1 + ".png")) << xml;
        EXPECT_NE(std::string::npos, xml.find(std::string("aod_clock/") + f.icon_2 + ".png")) << xml;
        if (f.style == 4) {
            // the analog face's hands: the minute hand's pieces point at the
            // minute the arcs stand at, the hour hand's pieces all one way
            std::smatch m;
            ASSERT_TRUE(std::regex_search(xml, m, std::regex("id='m0'[^>]*sweep-angle='(-?[0-9]+)'"))) << xml;
            const int minute = (std::stoi(m[1].str()) + 360) / 6;
            std::set<int> hour_middles;
            const std::regex piece("id='(hour|minute)-hand-[0-9]'[^>]*start-angle='(-?[0-9]+)' sweep-angle='([0-9]+)'");
            int pieces = 0;
            for (std::sregex_iterator it(xml.begin(), xml.end(), piece), end; it != end; ++it, ++pieces) {
                const int middle = (std::stoi((*it)[2].str()) + std::stoi((*it)[3].str()) / 2) % 360;
                if ((*it)[1].str() == "minute") {
                    EXPECT_EQ(minute * 6 % 360, middle) << it->str();
                } else {
                    hour_middles.insert(middle);
                }
            }
            EXPECT_GT(pieces, 2) << xml;
            EXPECT_EQ(1u, hour_middles.size()) << xml;
        }
        auto drawn = [&](const Pixels& p) {
            for (int left : lefts) {
                if (Colours(p, left + 12, 216, left + 48, 252) < 4) return false;
            }
            return true;
        };
        const Pixels shot = shotUntil(name, drawn);
        EXPECT_TRUE(drawn(shot)) << see(name);
        ASSERT_NE(std::string::npos, run("popup clear").find("*dat,PASS"));
        ASSERT_EQ(std::string::npos, waitQueue("AodClock", false).find(",AodClock,"));
    }
}

// The console's "no internet" service error reaches the assistant's error
// popup as its no-internet content.
TEST_F(DrawnViewsSim, AssistantNoInternetErrorFromTheConsole) {
    ASSERT_NE(std::string::npos, run("hv open").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("Halvon Assistant", true), "Halvon Assistant"));
    ASSERT_NE(std::string::npos, run("hv error 6").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("Halvon Assistant Error", true), "Halvon Assistant Error"));
    const std::string xml = dumpUntil([](const std::string& d) {
        return d.find("id='popup-halvon-assistant-err' class='internet'") != std::string::npos;
    });
    EXPECT_NE(std::string::npos, xml.find("id='popup-halvon-assistant-err' class='internet'")) << xml;
}

// Buttons drawn as rectangles with a corner radius (rx alone, as the popups'
// markup writes them) are round at their ends: the screen's black shows at
// each corner of a button's box, while the button's colour reaches the middle
// of each edge. The run-out countdown's buttons: blue "Dismiss", grey
// "Restart", 200 x 50 with rx 25.
TEST_F(DrawnViewsSim, ButtonsWithACornerRadiusHaveRoundEnds) {
    ASSERT_NE(std::string::npos, run("alarms timers start_labeled 0 0 2000 Tea stop notify").find("*dat,PASS"));
    ASSERT_TRUE(Displayed(waitQueue("Expired", true), "Expired"));
    const struct {
        const char* name;
        int x, y;
        Rgb colour;
    } buttons[] = {{"Dismiss", 68, 126, {0x30, 0x96, 0xFF}}, {"Restart", 68, 182, {0x30, 0x30, 0x30}}};
    constexpr int kW = 200, kH = 50;
    const Rgb kBlack = {0, 0, 0};
    // each button's edges in its own colour: the popup is drawn
    auto edges_drawn = [&](const Pixels& p) {
        for (const auto& b : buttons) {
            for (const auto& at : {std::array<int, 2>{b.x + kW / 2, b.y + 2},
                                   {b.x + 2, b.y + kH / 2},
                                   {b.x + kW - 3, b.y + kH / 2},
                                   {b.x + kW / 2, b.y + kH - 3}}) {
                if (!Near(QxSim_ScreenPixelAt(p, at[0], at[1]), b.colour)) return false;
            }
        }
        return true;
    };
    const Pixels shot = shotUntil("rounded_buttons", edges_drawn);
    ASSERT_TRUE(edges_drawn(shot)) << see("rounded_buttons");
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        // three pixels in from each corner of the box, outside the quarter
        // circle of radius 25 that rounds it
        for (const auto& at : {std::array<int, 2>{b.x, b.y},
                               {b.x + 3, b.y + 3},
                               {b.x + kW - 4, b.y + 3},
                               {b.x + 3, b.y + kH - 4},
                               {b.x + kW - 4, b.y + kH - 4}}) {
            EXPECT_TRUE(Near(QxSim_ScreenPixelAt(shot, at[0], at[1]), kBlack))
                << "(" << at[0] << ", " << at[1] << ") is not the background; " << see("rounded_buttons");
        }
    }
}

}  // namespace
