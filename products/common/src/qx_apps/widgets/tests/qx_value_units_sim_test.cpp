// The value widgets in an application's view on the real simulator, with the
// string bundles the build lays out: each number gets its unit label.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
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

TEST(ValueUnitsSim, EachValueWidgetShowsItsUnitFromTheSystemBundle) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kPrompt, kLimitMs)) << sim.output;
    const std::string view = "<svg id='root'>" + Widget("steps", "steps-value", 40) +
                             Widget("calories", "calories-value", 120) + Widget("heart", "heartrate-value", 200) +
                             Widget("step", "steps-value", 260) + "</svg>";
    const std::string script =
        "var d = require('document'); setTimeout(function () {"
        " d.getElementById('steps').value = 12345; d.getElementById('calories').value = 1;"
        " d.getElementById('step').value = 1; d.getElementById('heart').value = 72;"
        " console.log('values set ' + d.getElementById('step').value); }, 100);";
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-0000000a11e5", "name": "Units", "buildId": "0x1", "apiVersion": "8.2.0",)"
        R"( "appType": "app", "main": "index.js", "svgMain": "resources/index.view",)"
        R"( "svgWidgets": "resources/widgets.defs"})";
    const std::string dir = QxTest_MakeTempDir("units");
    std::ofstream(dir + "/units.zip", std::ios::binary) << QxTestZip_Build({{"manifest.json", manifest},
                                                                            {"index.js", script},
                                                                            {"resources/index.view", view},
                                                                            {"resources/widgets.defs", "<svg></svg>"}});
    ASSERT_NE(std::string::npos,
              QxSim_RunConsoleLine(&sim, "apps install " + dir + "/units.zip", kLimitMs).find("*dat,PASS"))
        << sim.output;
    ASSERT_NE(std::string::npos, QxSim_RunConsoleLine(&sim, "apps launch 1", kLimitMs).find("*dat,PASS")) << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "values set", kLimitMs)) << sim.output;
    const struct {
        const char* id;
        const char* unit;
    } cases[] = {
        {"steps", "steps"},  // the short label, of many
        {"step", "step"},    // of exactly one
        {"calories", "cal"},
        {"heart", "bpm"},
    };
    // The dump is taken until the script's values are drawn (the view's thread
    // formats them after the script has set them).
    std::string dump;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string path = dir + "/autotest_units.xml";
        (void)QxSim_RunConsoleLineToPrompt(&sim, "xml " + path + " -app", kLimitMs);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        dump = text.str();
        if (UnitText(dump, "step") == "step") break;
        QxSim_Drain(&sim, 100);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.unit, UnitText(dump, c.id)) << dump;
    }
}

// The active zone minutes widget bound to the heart rate, in an application's
// view: a value the application sets comes with no reading, so the widget
// names the zone level below the zones under it, from the system bundle (the
// other levels' texts come from the same bundle: the language files' test).
TEST(ValueUnitsSim, ActiveZoneWidgetShowsItsSubtitleFromTheSystemBundle) {
    QxSimProcess sim;
    ASSERT_TRUE(QxSim_Start(&sim, {"--headless"}, QxSimStdin::kPipe));
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, kPrompt, kLimitMs)) << sim.output;
    const std::string view =
        "<svg id='root'><use id='azm' type='active-zone-minutes-value' mode='2' data-size='16' system-events='all'"
        " x='40' y='100' width='256' height='120'><text id='text' x='0' y='30' font-size='28'>----------</text>"
        "<text id='unit' x='0' y='55' font-size='20'>--------------------</text>"
        "<text id='subtitle-azm' x='0' y='90' font-size='20'>------------------------------</text></use></svg>";
    const std::string script =
        "var d = require('document'); setTimeout(function () {"
        " d.getElementById('azm').value = 42; console.log('zone value set'); }, 100);";
    const std::string manifest =
        R"({"uuid": "0123abcd-0000-4000-8000-0000000a11e6", "name": "Zones", "buildId": "0x1", "apiVersion": "8.2.0",)"
        R"( "appType": "app", "main": "index.js", "svgMain": "resources/index.view",)"
        R"( "svgWidgets": "resources/widgets.defs"})";
    const std::string dir = QxTest_MakeTempDir("zones");
    std::ofstream(dir + "/zones.zip", std::ios::binary) << QxTestZip_Build({{"manifest.json", manifest},
                                                                            {"index.js", script},
                                                                            {"resources/index.view", view},
                                                                            {"resources/widgets.defs", "<svg></svg>"}});
    ASSERT_NE(std::string::npos,
              QxSim_RunConsoleLine(&sim, "apps install " + dir + "/zones.zip", kLimitMs).find("*dat,PASS"))
        << sim.output;
    ASSERT_NE(std::string::npos, QxSim_RunConsoleLine(&sim, "apps launch 1", kLimitMs).find("*dat,PASS")) << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "zone value set", kLimitMs)) << sim.output;
    const std::regex subtitle("id='subtitle-azm'[^>]*text-buffer='([^']*)'");
    std::string dump;
    std::smatch m;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string path = dir + "/autotest_zones.xml";
        (void)QxSim_RunConsoleLineToPrompt(&sim, "xml " + path + " -app", kLimitMs);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        dump = text.str();
        if (std::regex_search(dump, m, subtitle) && m[1].str().find('-') == std::string::npos) break;
        QxSim_Drain(&sim, 100);
    }
    ASSERT_TRUE(std::regex_search(dump, m, subtitle)) << dump;
    EXPECT_EQ("Below zones", m[1].str()) << dump;
}

}  // namespace
