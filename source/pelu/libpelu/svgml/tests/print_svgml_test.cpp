// The markup printer and the document statistics.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "source/pelu/libpelu/svgml/print_svgml.h"
#include "source/pelu/libpelu/svgml/tests/svgml_load_env.h"

namespace {

// Runs f with standard error on a raw pseudo-terminal, where the library's log
// lines go, and returns what reached it.
std::string LogOf(const std::function<void()>& f) {
    int master = -1, slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios raw;
    tcgetattr(slave, &raw);
    // Raw mode switches off output processing, so the terminal adds no '\r' of its own. The '\r'
    // that the statistics test takes as the end of a row therefore comes from the writer.
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    // Flushed before the switch, so that text already buffered goes to the old standard error and
    // does not turn up in the result.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(slave, STDERR_FILENO);
    f();
    // Flushed again while descriptor 2 is still the terminal; otherwise buffered output of f would
    // go to the restored standard error and be missing here.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // With the last slave descriptor closed, read() on the master hands over what is left and then
    // fails or returns 0, which ends the loop. If the slave stayed open, the loop would block.
    close(slave);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(master);
    return out;
}

class SvgmlPrint : public SvgmlLoadEnv {
protected:
    // A function that returns a value cannot use ASSERT, so a failed load is still returned and
    // the callers check for null themselves. front() in the message is evaluated just when the
    // check fails, that is when there is a report to show.
    PELUview* View(const std::string& markup) {
        Markup("/mnt/assets/p.view", markup);
        PELUview* v = Load("/mnt/assets/p.view");
        EXPECT_NE(v, nullptr);
        EXPECT_TRUE(svgml_reports().empty()) << svgml_reports().front().text;
        return v;
    }
    // The buffer is cut at the first NUL, so the result holds just the printed text. With first
    // left at 0 the whole document is printed, otherwise the subtree of that element.
    std::string Print(PELUview* v, PELUelementOffset first = 0) {
        std::string out(16384, '\0');
        EXPECT_EQ(print_svgml_to_memory(&out[0], static_cast<uint32_t>(out.size()), v, first, 0, 0), 0);
        out.resize(std::strlen(out.c_str()));
        return out;
    }
};

TEST_F(SvgmlPrint, OneElementALineWithContinuationsAndClosingTags) {
    PELUview* v = View(
        "<svg id=\"main\"><rect x=\"1\" y=\"2\" width=\"3\" height=\"4\" fill=\"red\"/>"
        "<g id=\"g\"><circle cx=\"5\" cy=\"6\" r=\"7\"/></g></svg>");
    ASSERT_NE(v, nullptr);
    // Attributes come out in the printer's own order, not the markup's: fill was written last and
    // is printed first. After three attributes the rect goes on in a new line, under its first
    // attribute: 2 columns of indent plus the 6 of "<rect " give 8. The circle has exactly three
    // and stays on one line.
    EXPECT_EQ(Print(v),
              "<svg id='main'>\n"
              "  <rect fill='red' x='1' y='2'\n"
              "        width='3' height='4'/>\n"
              "  <g id='g'>\n"
              "    <circle cx='5' cy='6' r='7'/>\n"
              "  </g>\n"
              "</svg>\n");
    // one element's subtree
    EXPECT_EQ(Print(v, Find(v, "g")), "<g id='g'>\n  <circle cx='5' cy='6' r='7'/>\n</g>\n");
    // a document without the printable state prints nothing
    v->flags_b &= ~PELU_VIEW_B_PRINTABLE;
    // Print expects a return value of 0 here too, so the missing state shows as an empty string
    // and not as an error code.
    EXPECT_EQ(Print(v), "");
}

TEST_F(SvgmlPrint, PrintingToAFileGoesThroughTheGlue) {
    PELUview* v = View("<svg id=\"main\"><rect id=\"r\"/></svg>");
    ASSERT_NE(v, nullptr);
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    print_svgml(f, v, 0, 0, 0);
    // A stream that was written has to be repositioned before it is read, and the text starts at
    // the beginning.
    std::rewind(f);
    char text[256] = {};
    size_t n = std::fread(text, 1, sizeof(text) - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(text, n), "<svg id='main'>\n  <rect id='r'/>\n</svg>\n");
    // a buffer too small keeps what fits, NUL-terminated
    char small[10];
    // Ten bytes hold nine characters and the NUL. The cut is not reported: the result is 0 as for
    // a full print.
    EXPECT_EQ(print_svgml_to_memory(small, sizeof(small), v, 0, 0, 0), 0);
    EXPECT_STREQ(small, "<svg id='");
}

// The dump is XML: the markup characters as XML's own references, the others
// past ASCII as numeric ones (XML knows no &nbsp; or &deg;).
TEST_F(SvgmlPrint, TextKeepsWhatMarkupCanHoldAndReferencesTheRest) {
    // The value is printed between single quotes, hence &apos; for the apostrophe, and '>' may
    // stand as it is. XML 1.0 does not allow the character 0x11 even as a reference; it comes out
    // 0xE000 higher, as &#xE011;.
    PELUview* v = View(
        "<svg id=\"main\"><text id=\"t\">\xE2\x82\xAC it's&nbsp;a&amp;b &lt;c&gt; 22&deg;C K&auml;se \"q\" &#x11;</text></svg>");
    ASSERT_NE(v, nullptr);
    std::string out = Print(v, Find(v, "t"));
    EXPECT_NE(
        out.find(
            "\n      text-buffer='&#x20AC; it&apos;s&#xA0;a&amp;b &lt;c> 22&#xB0;C K&#xE4;se &quot;q&quot; &#xE011;'"),
        std::string::npos)
        << out;
}

TEST_F(SvgmlPrint, NumbersInTheirFixedForms) {
    PELUview* v = View(
        "<svg id=\"main\"><rect id=\"r\" opacity=\"0.5\">"
        "<animate id=\"a\" attributeName=\"x\" from=\"1\" to=\"9\" begin=\"click+1s\" dur=\"1500ms\" "
        "repeatCount=\"indefinite\"/></rect>"
        "<g id=\"g\" transform=\"rotate(-1.5)\"/></svg>");
    ASSERT_NE(v, nullptr);
    std::string rect = Print(v, Find(v, "r"));
    EXPECT_NE(rect.find(" opacity='0.50'"), std::string::npos) << rect;
    // Durations are printed in seconds with three decimals, so 1500ms becomes 1.500.
    EXPECT_NE(rect.find(" dur='1.500'"), std::string::npos) << rect;
    EXPECT_NE(rect.find(" attributeName='x'"), std::string::npos) << rect;
    EXPECT_NE(rect.find(" begin='click+1"), std::string::npos) << rect;
    EXPECT_NE(rect.find(" repeatCount='indefinite'"), std::string::npos) << rect;
    EXPECT_NE(rect.find(" from='1' to='9'"), std::string::npos) << rect;
    EXPECT_NE(rect.find("</rect>"), std::string::npos) << rect;
    std::string g = Print(v, Find(v, "g"));
    // The markup gives rotate one argument, the printer writes four, each with two decimals.
    EXPECT_NE(g.find(" transform='rotate(-1.50,0.00,0.00,1.00)'"), std::string::npos) << g;
}

// Does nothing: having a hook set is what makes the context a traced one.
void IgnoreTrace(PELUview*, int32_t, int32_t, int64_t, uint32_t, int64_t, int64_t, int64_t) {}

// Reading a document prints its statistics only while the context is traced.
TEST_F(SvgmlPrint, ReadingATracedContextPrintsTheDocumentsStatistics) {
    Markup("/mnt/assets/plain.view", "<svg id=\"main\"><rect id=\"r\"/></svg>");
    Markup("/mnt/assets/traced.view", "<svg id=\"main\"><rect id=\"r\"/><circle/></svg>");
    std::string quiet = LogOf([&] { EXPECT_NE(Load("/mnt/assets/plain.view"), nullptr); });
    EXPECT_EQ(quiet.find("Element offsets"), std::string::npos) << quiet;
    ASSERT_EQ(glueSetTraceHook(ctx_, IgnoreTrace), 0);
    std::string traced = LogOf([&] { EXPECT_NE(Load("/mnt/assets/traced.view"), nullptr); });
    // The hook is taken off before the checks on the text, so a failing check cannot leave it set.
    ASSERT_EQ(glueSetTraceHook(ctx_, nullptr), 0);
    EXPECT_NE(traced.find("/mnt/assets/traced.view: Element offsets"), std::string::npos) << traced;
    // The three are main, r and the circle.
    EXPECT_NE(traced.find("elements in the SVG buffers:      3 *"), std::string::npos) << traced;
}

TEST_F(SvgmlPrint, StatisticsCountKindsAndPutFilterInstancesWithTheUnknown) {
    PELUview* v = View(
        "<svg id=\"main\"><filter id=\"f\"><feBlur blur-radius=\"2\"/></filter>"
        "<svg id=\"s\" filter=\"f\"/>"
        "<rect><animate attributeName=\"x\" from=\"1\" to=\"2\" dur=\"1s\"/></rect></svg>");
    ASSERT_NE(v, nullptr);
    std::string log = LogOf([&] { EXPECT_EQ(print_svgml_statistics(v), 0); });
    // Returns what follows "name: " up to the '\r', or an empty string if there is no such row.
    // The two blanks before and the colon after keep "animate" from matching the row of
    // "animateLength".
    auto row = [&](const char* name) {
        std::string key = std::string(name) + ": ";
        size_t at = log.find("  " + key);
        if (at == std::string::npos) return std::string();
        size_t end = log.find('\r', at);
        return log.substr(at + 2 + key.size(), end - at - 2 - key.size());
    };
    // atoi skips the padding and stops at the first character that is no digit. A missing row
    // gives 0, the same as a printed 0.
    auto count = [&](const char* name) { return std::atoi(row(name).c_str()); };
    EXPECT_EQ(count("unknown"), 1) << log;  // the filter instance under "s"
    EXPECT_EQ(count("filter"), 1);
    EXPECT_EQ(count("feBlur"), 2);  // the instance holds a copy of the effect
    EXPECT_EQ(count("svg"), 2);
    // An animate is counted under the kind it got from its target attribute: x is a length.
    EXPECT_EQ(count("animateLength"), 1);
    EXPECT_EQ(count("animate"), 0);
    // Main, f with its feBlur, s with the filter instance and the copied feBlur, the rect and its
    // animate make 8.
    EXPECT_EQ(count("elements in the SVG buffers"), 8);
    EXPECT_NE(log.find(" main: "), std::string::npos) << log;  // the one top-level fragment
}

TEST_F(SvgmlPrint, StateStringAndList) {
    PELUview* v = View("<svg id=\"main\"><rect/></svg>");
    ASSERT_NE(v, nullptr);
    char state[64];
    ASSERT_EQ(get_svgml_state_as_string(v, state, sizeof(state)), 0);
    EXPECT_EQ(std::string(state).substr(0, 12), "rw-ade------") << state;
    char tiny[8];
    // Unlike print_svgml_to_memory, which cuts the text and returns 0, this call fails when the
    // buffer is too small.
    EXPECT_EQ(get_svgml_state_as_string(v, tiny, sizeof(tiny)), 84);
    std::string list = LogOf([&] { print_svgml_list(v); });
    EXPECT_NE(list.find("Strings        XML        Sum    Total  State"), std::string::npos);
    EXPECT_NE(list.find(v->data->name), std::string::npos) << list;
}

}  // namespace
