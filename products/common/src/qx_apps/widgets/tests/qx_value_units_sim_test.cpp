// The value widgets in an application's view on the real simulator, with the
// string bundles the build lays out: each number gets its unit label.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_dirs.h"
#include "tests/support/qx_test_zip.h"

namespace {

constexpr int kLimitMs = 60000;
const char kPrompt[] = "mfgtst $ ";

// A value widget of the type with a value text and a unit text below it; a
// text element holds as many bytes as its markup gives it.
std::string Widget(const std::string& id, const std::string& type, int y) {
    return "<use id='" + id + "' type='" + type + "' system-events='all' x='40' y='" + std::to_string(y) +
           "' width='256' height='60'><text id='text' x='0' y='30' font-size='28'>----------</text>"
           "<text id='unit' x='0' y='55' font-size='20'>--------------------</text></use>";
}

// The text of the unit element below the widget of that id in a view dump.
std::string UnitText(const std::string& dump, const std::string& id) {
    const size_t at = dump.find("id='" + id + "'");
    if (at == std::string::npos) return "(no widget)";
    const size_t unit = dump.find("id='unit'", at);
    if (unit == std::string::npos) return "(no unit)";
    std::smatch m;
    const std::string rest = dump.substr(unit, 400);
    static const std::regex text("text-buffer='([^']*)'");
    return std::regex_search(rest, m, text) ? m[1].str() : std::string("(no text)");
}

// The real simulator with one application installed and launched: its view,
// and a script that logs ready once it has set the widgets' values.
class ValueUnitsSim : public ::testing::Test {
protected:
    void Launch(const std::string& name, const std::string& view, const std::string& script, const std::string& ready) {
        ASSERT_TRUE(QxSim_Start(&sim_, {"--headless"}, QxSimStdin::kPipe));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, kPrompt, kLimitMs)) << sim_.output;
        const std::string manifest =
            R"({"uuid": "0123abcd-0000-4000-8000-0000000a11e5", "name": ")" + name +
            R"(", "buildId": "0x1", "apiVersion": "8.2.0", "appType": "app", "main": "index.js",)"
            R"( "svgMain": "resources/index.view", "svgWidgets": "resources/widgets.defs"})";
        dir_ = QxTest_MakeTempDir(name.c_str());
        std::ofstream(dir_ + "/app.zip", std::ios::binary)
            << QxTestZip_Build({{"manifest.json", manifest},
                                {"index.js", script},
                                {"resources/index.view", view},
                                {"resources/widgets.defs", "<svg></svg>"}});
        ASSERT_NE(std::string::npos,
                  QxSim_RunConsoleLine(&sim_, "apps install " + dir_ + "/app.zip", kLimitMs).find("*dat,PASS"))
            << sim_.output;
        ASSERT_NE(std::string::npos, QxSim_RunConsoleLine(&sim_, "apps launch 1", kLimitMs).find("*dat,PASS"))
            << sim_.output;
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, ready, kLimitMs)) << sim_.output;
    }
    // The application's view dump, taken until drawn says the script's values
    // are drawn (the view's thread formats them after the script has set them).
    std::string DumpWhen(const std::function<bool(const std::string&)>& drawn) {
        std::string dump;
        for (int tries = 0; tries < 100; ++tries) {
            const std::string path = dir_ + "/autotest_units.xml";
            (void)QxSim_RunConsoleLineToPrompt(&sim_, "xml " + path + " -app", kLimitMs);
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            dump = text.str();
            if (drawn(dump)) break;
            QxSim_Drain(&sim_, 100);
        }
        return dump;
    }
    QxSimProcess sim_;
    std::string dir_;
};

TEST_F(ValueUnitsSim, EachValueWidgetShowsItsUnitFromTheSystemBundle) {
    const std::string view = "<svg id='root'>" + Widget("steps", "steps-value", 40) +
                             Widget("calories", "calories-value", 120) + Widget("heart", "heartrate-value", 200) +
                             Widget("step", "steps-value", 260) + "</svg>";
    const std::string script =
        "var d = require('document'); setTimeout(function () {"
        " d.getElementById('steps').value = 12345; d.getElementById('calories').value = 1;"
        " d.getElementById('step').value = 1; d.getElementById('heart').value = 72;"
        " console.log('values set ' + d.getElementById('step').value); }, 100);";
    ASSERT_NO_FATAL_FAILURE(Launch("Units", view, script, "values set"));
    const struct {
        const char* id;
        const char* unit;
    } cases[] = {
        {"steps", "steps"},  // the short label, of many
        {"step", "step"},    // of exactly one
        {"calories", "cal"},
        {"heart", "bpm"},
    };
    const std::string dump = DumpWhen([](const std::string& d) { return UnitText(d, "step") == "step"; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.unit, UnitText(dump, c.id)) << dump;
    }
}

// The active zone minutes widget bound to the heart rate, in an application's
// view: a value the application sets comes with no reading, so the widget
// names the zone level below the zones under it, from the system bundle (the
// other levels' texts come from the same bundle: the language files' test).
TEST_F(ValueUnitsSim, ActiveZoneWidgetShowsItsSubtitleFromTheSystemBundle) {
    const std::string view =
        "<svg id='root'><use id='azm' type='active-zone-minutes-value' mode='2' data-size='16' system-events='all'"
        " x='40' y='100' width='256' height='120'>"
        "<text id='text' x='0' y='30' font-size='28' fill='#FFFFFF'>----------</text>"
        "<text id='unit' x='0' y='55' font-size='20' fill='#FFFFFF'>--------------------</text>"
        "<text id='subtitle-azm' x='0' y='90' font-size='20' fill='#FFFFFF'>------------------------------</text>"
        "</use></svg>";
    const std::string script =
        "var d = require('document'); setTimeout(function () {"
        " d.getElementById('azm').value = 42; console.log('zone value set'); }, 100);";
    ASSERT_NO_FATAL_FAILURE(Launch("Zones", view, script, "zone value set"));
    // The subtitle's markup holds dashes until the widget writes it.
    const std::regex subtitle("id='subtitle-azm'[^>]*text-buffer='([^'-]*)'");
    const std::string dump = DumpWhen([&](const std::string& d) { return std::regex_search(d, subtitle); });
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dump, m, subtitle)) << dump;
    EXPECT_EQ("Below zones", m[1].str()) << dump;
}

// The GPS widget in an application's view names each state with its text
// from the system bundle: connecting, connected, no signal.
TEST_F(ValueUnitsSim, GpsWidgetNamesEachStateFromTheSystemBundle) {
    const char* const states[] = {"Connecting to GPS", "GPS connected", "No GPS signal"};
    std::string view = "<svg id='root'>";
    std::string script = "var d = require('document'); setTimeout(function () {";
    for (int i = 0; i < 3; ++i) {
        const std::string id = "gps" + std::to_string(i);
        view += "<use id='" + id + "' type='gps-widget' system-events='all' x='40' y='" + std::to_string(60 + 70 * i) +
                "' width='256' height='60'><text id='text' x='0' y='30' font-size='24' fill='#FFFFFF'>"
                "------------------------------</text></use>";
        script += " d.getElementById('" + id + "').value = " + std::to_string(i) + ";";
    }
    view += "</svg>";
    script += " console.log('gps states set'); }, 100);";
    ASSERT_NO_FATAL_FAILURE(Launch("Gps", view, script, "gps states set"));
    // The texts' markup holds dashes until the widget writes them.
    auto text_of = [](const std::string& dump, int i) {
        std::smatch m;
        const std::regex text("id='gps" + std::to_string(i) + "'[^>]*>\\s*<text id='text'[^>]*text-buffer='([^'-]*)'");
        return std::regex_search(dump, m, text) ? m[1].str() : std::string("(unwritten)");
    };
    const std::string dump = DumpWhen([&](const std::string& d) {
        return text_of(d, 0) != "(unwritten)" && text_of(d, 1) != "(unwritten)" && text_of(d, 2) != "(unwritten)";
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(states[i], text_of(dump, i)) << i << "\n" << dump;
    }
}

}  // namespace
