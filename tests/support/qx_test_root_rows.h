/*
 * Holds the expected root listing as constant name and help pairs, together with their number.
 * Nothing here is derived from the console's own table, so a command added, renamed, moved or
 * reworded there needs the same edit here, or a comparison between the two will differ.
 */
#pragma once
// The console's root command rows, written out as the console must list them
// (name and help text, in table order), for the tests that check the "?" listing
// against something other than the table the console itself walks.
struct tQxTestRootRow {
    const char* name;
    // Kept with its tabs and line breaks, since they are part of the expected text. A help text of
    // several lines is one string with "\r\n" between the lines.
    const char* help;
};

// Row order counts as much as content: new rows go where the console lists them, not in
// alphabetical order. The "appcomms" help has no leading tab, unlike the other rows, so evening it
// out would change the expected text. Where a row spans several source lines, the adjacent
// literals join into one string, with no separator beyond what they contain. Being inline, the
// array is one object shared by every source file that includes it.
inline constexpr tQxTestRootRow kQxTestRootRows[] = {
    {"?", "\tPrints this table"},
    {"alarms", "\tAlarms Commands"},
    {"app", "\tApp Commands"},
    {"appcomms", "App Comms Simulations"},
    {"apps", "\tAppMgr Commands"},
    {"appqa", "\tApplication QA CLI"},
    {"app-autotest", "\t<N> set 'simulator_app_autotest' global variable"},
    {"charger", "\tCharger & battery Commands"},
    {"cluster", "\tCluster Storage commands"},
    {"hv", "\tHalvon Assistant Tests"},
    {"va", "\tOrla Tests"},
    {"dict", "\tDictation Tests"},
    {"echo", "\teSerial echo control"},
    {"fwup", "\tFW update Commands"},
    {"goals", "\tGoals Commands"},
    {"gfx", "\tGraphics Tests"},
    {"hrm", "\tHeart Rate Commands"},
    {"js", "\tJavascript Tests"},
    {"pay", "\tPayments Commands"},
    {"popup", "\tPopup manager"},
    {"settings", "\tSettings commands"},
    {"sshot",
     "\t<filename|filepath> Store a screenshot as a .png file\r\n"
     "\t\tIf AUTOTEST_OUTPUT is defined, it specifies the destination folder."},
    {"script",
     "\t<filename|filepath> runs a script\r\n"
     "\t\tIf defined, the environ variable QX_GALEM_SCRIPT path list is used to find it."},
    {"pause", "\twait for input (intended for scripts)\r\n\t\tThe optional argument can be a string in quotes."},
    {"sleep", "\t<MS> (intended for scripts)"},
    {"alias", "\tname string (intended for scripts)"},
    {"lalias", "\tlist the aliases"},
    {"script-debug", "\t<0|1> disable/enable script debug mode"},
    {"script-comments", "\t<0|1> disable/enable comment output"},
    {"swb", "\tSwitchboard commands"},
    {"tact", "\tTactile Input related commands"},
    {"track", "\tTracker Commands"},
    {"wifi", "\tWifi Commands"},
    {"xml",
     "\t<optional filename|filepath -app|-sys> Dump topmost visible view\r\n"
     "\tIf AUTOTEST_OUTPUT is defined, it specifies the default destination folder"},
    {"xmlautotest", "\tRun Autotest <optional MS>"},
    {"xmlelem",
     "\t<href> <optional filename|filepath -app|-sys> Output XML of element <id>\r\n"
     "\tIf AUTOTEST_OUTPUT is defined, it specifies the default destination folder"},
    {"xmlevent", "\t<href> <event name> <optional x y z -app|-sys>"},
    {"xmlget", "\t<href> <attribute name> <optional -app|-sys>"},
    {"xmlset", "\t<href> <attribute name> <value> <optional -app|-sys>"},
    {"xmltap", "\t<href> <optional tap speed & tap delay (defaults=200&1000) -app|-sys>"},
    {"music", "\tMusic Commands"},
    {"outft", "\tTest Device-to-Mobile file transfer"},
    {"quit", "\tExit the simulator"},
};

// Worked out at compile time, so it follows the array when rows are added or removed. With 8-byte
// pointers a row takes 16 bytes, and 688 / 16 gives the present 43.
constexpr unsigned QX_TEST_ROOT_ROW_COUNT = sizeof(kQxTestRootRows) / sizeof(kQxTestRootRows[0]);
