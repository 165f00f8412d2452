#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"

#include <unistd.h>

#include <cstdio>

#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimScriptTable.h"
#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"
#include "qx_private/qx_gui/qx_gui_app_launcher.h"
#include "qx_private/qx_service/qx_service_stdio.h"
#include "qx_private/qx_system/qxsys_mftest_records.h"

static constexpr tQxMftestCmd kEndRow = {nullptr, nullptr, nullptr, 0};

// Sub-tables whose commands are not in the system yet: only the end row.
// qxsys_mfgAppCmdTable, qxsys_mfgAppqaCmdTable, qxsys_mfgEchoCmdTable: qx_private/qx_mfgtest/qxsys_mfgAppCmdTable.cpp
// qxsys_mfgAppMgrCmdTable: qx_private/qx_mfgtest/qxsys_mfgAppMgrCmdTable.cpp
// qxsys_mfgAppcommsCmdTable, qxsys_mfgChargerCmdTable, qxsys_mfgHrmCmdTable, qxsys_mfgPayCmdTable,
// qxsys_mfgTrackCmdTable, qxsys_mfgWifiCmdTable, qxsys_mfgMusicCmdTable:
// products/common/src/vimo_stubs/test_commands/qxsys_mfgDeviceCmdTables.cpp
// qxsys_mfgHvCmdTable: products/common/src/vimo_stubs/test_commands/qxsys_mfgHvCmdTable.cpp
// qxsys_mfgVaCmdTable: products/common/src/vimo_stubs/test_commands/qxsys_mfgVaCmdTable.cpp
// qxsys_mfgGfxCmdTable: qx_private/qx_mfgtest/qxsys_mfgGfxCmdTable.cpp
// qxsys_mfgJsCmdTable: products/common/src/vimo_stubs/test_commands/qxsys_mfgJsCmdTable.cpp
// qxsys_mfgPopupCmdTable: qx_private/qx_mfgtest/qxsys_mfgPopupCmdTable.cpp
// qxsys_mfgSwbCmdTable: qx_private/qx_mfgtest/qxsys_mfgSwbCmdTable.cpp
// qxsys_mfgTactCmdTable: qx_private/qx_mfgtest/qxsys_mfgTactCmdTable.cpp
// qxsys_mfgOutftCmdTable, qxsys_mfgDictCmdTable: products/common/src/vimo_stubs/test_commands/qxsys_mfgOutftCmdTable.cpp

eQxStatus Qx_MfgMenu_alarms(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgAlarmsCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_app(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgAppCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_appcomms(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgAppcommsCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_apps(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgAppMgrCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_appqa(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgAppqaCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_charger(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgChargerCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_cluster(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgClusterCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_hv(int32_t count, char** words) { return Qx_Mftest_RunSubMenu(qxsys_mfgHvCmdTable, count, words); }
eQxStatus Qx_MfgMenu_va(int32_t count, char** words) { return Qx_Mftest_RunSubMenu(qxsys_mfgVaCmdTable, count, words); }
eQxStatus Qx_MfgMenu_dict(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgDictCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_echo(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgEchoCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_fwup(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgFwupCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_goals(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgGoalsCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_gfx(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgGfxCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_hrm(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgHrmCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_js(int32_t count, char** words) { return Qx_Mftest_RunSubMenu(qxsys_mfgJsCmdTable, count, words); }
eQxStatus Qx_MfgMenu_pay(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgPayCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_popup(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgPopupCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_settings(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgSettingsCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_swb(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgSwbCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_tact(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgTactCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_track(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgTrackCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_wifi(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgWifiCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_music(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgMusicCmdTable, count, words);
}
eQxStatus Qx_MfgMenu_outft(int32_t count, char** words) {
    return Qx_Mftest_RunSubMenu(qxsys_mfgOutftCmdTable, count, words);
}

eQxStatus Qx_MfgCmd_quit(int32_t count, char** words) {
    (void)words;
    if (count != 1) {
        Qx_Mftest_Usage("quit", 1);
        return kqx_invalid_param;
    }
    eQxStatus rc = Qx_Gui_Launcher_RequestStop();
    if (rc == kqx_ok) {
        Qx_Mftest_Pass();
        return kqx_ok;
    }
    // A launcher without its queue was never started, so nothing runs that the
    // stop would end: the console ends the process itself once the record is out.
    if (rc == kqx_invalid_param) {
        Qx_Mftest_Pass();
        fflush(nullptr);
        Qx_ServiceStdio_TerminalRestore();
        _exit(0);
    }
    Qx_Mftest_Result(rc);
    return rc;
}

const tQxMftestCmd qxsys_mfgCmdTable[QX_MFG_ROOT_ROW_COUNT + 1] = {
    {"?", "\tPrints this table", Qx_MfgCmd_help, 0x00},
    {"alarms", "\tAlarms Commands", Qx_MfgMenu_alarms, 0x00},
    {"app", "\tApp Commands", Qx_MfgMenu_app, 0x00},
    {"appcomms", "App Comms Simulations", Qx_MfgMenu_appcomms, 0x00},
    {"apps", "\tAppMgr Commands", Qx_MfgMenu_apps, 0x00},
    {"appqa", "\tApplication QA CLI", Qx_MfgMenu_appqa, 0x00},
    {"app-autotest", "\t<N> set 'simulator_app_autotest' global variable", Qx_MfgCmd_app_autotest, 0x22},
    {"charger", "\tCharger & battery Commands", Qx_MfgMenu_charger, 0x00},
    {"cluster", "\tCluster Storage commands", Qx_MfgMenu_cluster, 0x00},
    {"hv", "\tHalvon Assistant Tests", Qx_MfgMenu_hv, 0x00},
    {"va", "\tOrla Tests", Qx_MfgMenu_va, 0x00},
    {"dict", "\tDictation Tests", Qx_MfgMenu_dict, 0x00},
    {"echo", "\teSerial echo control", Qx_MfgMenu_echo, 0x00},
    {"fwup", "\tFW update Commands", Qx_MfgMenu_fwup, 0x00},
    {"goals", "\tGoals Commands", Qx_MfgMenu_goals, 0x00},
    {"gfx", "\tGraphics Tests", Qx_MfgMenu_gfx, 0x00},
    {"hrm", "\tHeart Rate Commands", Qx_MfgMenu_hrm, 0x00},
    {"js", "\tJavascript Tests", Qx_MfgMenu_js, 0x00},
    {"pay", "\tPayments Commands", Qx_MfgMenu_pay, 0x00},
    {"popup", "\tPopup manager", Qx_MfgMenu_popup, 0x00},
    {"settings", "\tSettings commands", Qx_MfgMenu_settings, 0x00},
    {"sshot",
     "\t<filename|filepath> Store a screenshot as a .png file\r\n\t\tIf AUTOTEST_OUTPUT is defined, it specifies the destination folder.",
     Qx_MfgCmd_sshot, 0x32},
    {"script",
     "\t<filename|filepath> runs a script\r\n\t\tIf defined, the environ variable QX_GALEM_SCRIPT path list is used to find it.",
     Qx_MfgCmd_script, 0x22},
    {"pause", "\twait for input (intended for scripts)\r\n\t\tThe optional argument can be a string in quotes.",
     Qx_MfgCmd_pause, 0x21},
    {"sleep", "\t<MS> (intended for scripts)", Qx_MfgCmd_sleep, 0x22},
    {"alias", "\tname string (intended for scripts)", Qx_MfgCmd_alias, 0x32},
    {"lalias", "\tlist the aliases", Qx_MfgCmd_lalias, 0x11},
    {"script-debug", "\t<0|1> disable/enable script debug mode", Qx_MfgCmd_script_debug, 0x22},
    {"script-comments", "\t<0|1> disable/enable comment output", Qx_MfgCmd_script_comments, 0x22},
    {"swb", "\tSwitchboard commands", Qx_MfgMenu_swb, 0x00},
    {"tact", "\tTactile Input related commands", Qx_MfgMenu_tact, 0x00},
    {"track", "\tTracker Commands", Qx_MfgMenu_track, 0x00},
    {"wifi", "\tWifi Commands", Qx_MfgMenu_wifi, 0x00},
    {"xml",
     "\t<optional filename|filepath -app|-sys> Dump topmost visible view\r\n\tIf AUTOTEST_OUTPUT is defined, it specifies the default destination folder",
     Qx_MfgCmd_xml, 0x31},
    {"xmlautotest", "\tRun Autotest <optional MS>", Qx_MfgCmd_xmlautotest, 0x21},
    {"xmlelem",
     "\t<href> <optional filename|filepath -app|-sys> Output XML of element <id>\r\n\tIf AUTOTEST_OUTPUT is defined, it specifies the default destination folder",
     Qx_MfgCmd_xmlelem, 0x42},
    {"xmlevent", "\t<href> <event name> <optional x y z -app|-sys>", Qx_MfgCmd_xmlevent, 0x73},
    {"xmlget", "\t<href> <attribute name> <optional -app|-sys>", Qx_MfgCmd_xmlget, 0x43},
    {"xmlset", "\t<href> <attribute name> <value> <optional -app|-sys>", Qx_MfgCmd_xmlset, 0x54},
    {"xmltap", "\t<href> <optional tap speed & tap delay (defaults=200&1000) -app|-sys>", Qx_MfgCmd_xmltap, 0x52},
    {"music", "\tMusic Commands", Qx_MfgMenu_music, 0x00},
    {"outft", "\tTest Device-to-Mobile file transfer", Qx_MfgMenu_outft, 0x00},
    {"quit", "\tExit the simulator", Qx_MfgCmd_quit, 0x00},
    kEndRow,
};

int32_t Qx_MfgCmd_ParseIndex(const char* word) {
    if (word == nullptr || word[0] == '\0') {
        return -1;
    }
    int32_t value = 0;
    for (const char* p = word; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || value > 1000) {
            return -1;
        }
        value = value * 10 + (*p - '0');
    }
    return value;
}

// Any program that links the root table reads console lines into it; start-up
// installs it as well, so the product always links it.
[[maybe_unused]] static const bool s_root_installed = (Qx_Mftest_SetRootTable(qxsys_mfgCmdTable), true);
