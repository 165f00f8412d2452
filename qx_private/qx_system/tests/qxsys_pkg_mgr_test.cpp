// The install runner over a step table of recording steps: the calling order,
// the first failure winning, what is undone after it, and validation levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_system/qxsys_pkg_mgr.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"

namespace {

constexpr uint32_t kId = 7;

struct Script {
    std::string failing;  // the step that fails, or empty
    eQxStatus status = QxStatus(26);
    bool installed = false;
    bool pending = false;
    eQxStatus abandon = kqx_appmgr_not_installed;  // what on_upgrade_abandoned answers
};

Script g_script;
std::vector<std::string> g_calls;

eQxStatus Step(const std::string& name) {
    g_calls.push_back(name);
    return name == g_script.failing ? g_script.status : kqx_ok;
}

const tQxBundleInstallSteps kSteps = {
    "test.",
    4,
    1,
    QX_APP_CONTENT_APPLICATION,
    nullptr,
    [](tQxAppBundle*) { return Step("size_check"); },
    [](tQxAppBundle*) { return Step("global_id_check"); },
    [](tQxAppBundle*) { return Step("type_check"); },
    [](tQxAppBundle*) { return Step("api_check"); },
    [](tQxAppBundle*) { return Step("permission_check"); },
    [](tQxAppBundle*) { return Step("locale_check"); },
    [](tQxAppBundle*, bool* installed) {
        *installed = g_script.installed;
        return Step("is_installed");
    },
    [](bool* pending) {
        *pending = g_script.pending;
        return Step("install_or_removal_pending");
    },
    [](tQxAppBundle*, uint32_t* id) {
        const eQxStatus status = Step("allocate_local_id");
        if (status == kqx_ok) {
            *id = kId;
        }
        return status;
    },
    [](tQxAppBundle*, uint32_t id) { return Step("start(" + std::to_string(id) + ")"); },
    [](tQxAppBundle*, uint32_t) { return Step("allocate_and_install_to_flash"); },
    [](tQxAppBundle*, uint32_t, const tQxBundleInstallSteps*) { return Step("remove_existing_assets"); },
    [](tQxAppBundle*, uint32_t, uint8_t write, const tQxBundleInstallSteps*) {
        return Step("install_assets_to_filesystem(" + std::to_string(write) + ")");
    },
    nullptr,
    [](tQxAppBundle*, uint32_t) { return Step("register_with_manager"); },
    [](tQxAppBundle*, uint32_t) { return Step("allocate_stores"); },
    [](tQxAppBundle*, uint32_t) { return Step("finish"); },
    []() { return Step("clean"); },
    [](uint32_t id) { return Step("on_error(" + std::to_string(id) + ")"); },
    [](uint32_t id) {
        Step("on_upgrade_abandoned(" + std::to_string(id) + ")");
        return g_script.abandon;
    },
};

const std::vector<std::string> kUpToStart = {"is_installed", "install_or_removal_pending", "allocate_local_id",
                                             "start(7)"};
const std::vector<std::string> kAllSteps = {"is_installed",           "install_or_removal_pending",
                                            "allocate_local_id",      "start(7)",
                                            "register_with_manager",  "allocate_and_install_to_flash",
                                            "remove_existing_assets", "install_assets_to_filesystem(1)",
                                            "allocate_stores",        "finish"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PkgMgrRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qxsys_PkgMgr_Init();
    }
    void SetUp() override {
        g_calls.clear();
        g_script = {};
        std::memset(&bundle_, 0, sizeof(bundle_));
    }
    tQxAppBundle bundle_;
};

struct RunCase {
    const char* what;
    Script script;
    eQxStatus result;
    std::vector<std::string> calls;
};

TEST_F(PkgMgrRunnerTest, StepsRunInOrderAndTheFirstFailureIsUndoneAndReturned) {
    Script pending;
    pending.pending = true;
    Script installed;
    installed.installed = true;
    auto failing = [](const char* step, eQxStatus abandon = kqx_appmgr_not_installed) {
        Script s;
        s.failing = step;
        s.abandon = abandon;
        return s;
    };
    const RunCase cases[] = {
        {"all pass", {}, kqx_ok, kAllSteps},
        {"already installed stops at once", installed, kqx_msg_handled, {"is_installed"}},
        {"left-over work is cleaned before allocation", pending, kqx_ok,
         Join({"is_installed", "install_or_removal_pending", "clean"}, {kAllSteps.begin() + 2, kAllSteps.end()})},
        {"is_installed fails", failing("is_installed"), QxStatus(26), {"is_installed", "on_error(0)"}},
        {"allocation fails before an id exists",
         failing("allocate_local_id"),
         QxStatus(26),
         {"is_installed", "install_or_removal_pending", "allocate_local_id", "on_error(0)"}},
        {"allocate_stores fails: finish never runs", failing("allocate_stores"), QxStatus(26),
         Join({kAllSteps.begin(), kAllSteps.begin() + 9}, {"on_upgrade_abandoned(7)", "on_error(7)", "clean"})},
        {"start of a new install fails", failing("start(7)"), QxStatus(26),
         Join(kUpToStart, {"on_upgrade_abandoned(7)", "on_error(7)", "clean"})},
        {"start of an upgrade fails: the old version is kept", failing("start(7)", kqx_ok), QxStatus(26),
         Join(kUpToStart, {"on_upgrade_abandoned(7)", "clean"})},
        {"remove_existing_assets fails before deleting anything", failing("remove_existing_assets", kqx_ok),
         QxStatus(26), Join({kAllSteps.begin(), kAllSteps.begin() + 7}, {"on_upgrade_abandoned(7)", "clean"})},
        {"writing files of a new install fails", failing("install_assets_to_filesystem(1)"), QxStatus(26),
         Join({kAllSteps.begin(), kAllSteps.begin() + 8}, {"on_upgrade_abandoned(7)", "on_error(7)", "clean"})},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        g_script = c.script;
        EXPECT_EQ(Qxsys_PkgMgr_RunInstallSteps(&bundle_, &kSteps, QXSYS_PKG_CLIENT_NONE), c.result);
        EXPECT_EQ(g_calls, c.calls);
    }
}

// An upgrade is written beside the installed version, so a failure in any
// step, the last one included, is abandoned and never undone with on_error.
TEST_F(PkgMgrRunnerTest, AnUpgradeFailingInAnyStepIsAbandonedNeverUndone) {
    for (size_t failing = 3; failing < kAllSteps.size(); ++failing) {
        SCOPED_TRACE(kAllSteps[failing]);
        g_calls.clear();
        g_script = {};
        g_script.failing = kAllSteps[failing];
        g_script.abandon = kqx_ok;
        EXPECT_EQ(Qxsys_PkgMgr_RunInstallSteps(&bundle_, &kSteps, QXSYS_PKG_CLIENT_NONE), QxStatus(26));
        EXPECT_EQ(g_calls,
                  Join({kAllSteps.begin(), kAllSteps.begin() + failing + 1}, {"on_upgrade_abandoned(7)", "clean"}));
    }
}

TEST_F(PkgMgrRunnerTest, ValidationLevelsRunTheirChecksAndReportTheFirstFailure) {
    const struct {
        uint32_t level;
        const char* failing;
        eQxStatus result;
        std::vector<std::string> calls;
    } cases[] = {
        {0, "", kqx_ok, {}},
        {1, "", kqx_ok, {"size_check", "global_id_check", "type_check"}},
        {2,
         "",
         kqx_ok,
         {"size_check", "global_id_check", "type_check", "api_check", "permission_check", "locale_check"}},
        {2, "global_id_check", QxStatus(26), {"size_check", "global_id_check", "on_error(0)"}},
        {1, "type_check", QxStatus(26), {"size_check", "global_id_check", "type_check", "on_error(0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.failing);
        g_calls.clear();
        g_script.failing = c.failing;
        EXPECT_EQ(Qxsys_PkgMgr_ValidateBundle(&bundle_, &kSteps, QXSYS_PKG_CLIENT_NONE, c.level), c.result);
        EXPECT_EQ(g_calls, c.calls);
    }
}

TEST_F(PkgMgrRunnerTest, InstallStopsAtAFailedCheckAndEmptyStepsPass) {
    g_script.failing = "locale_check";
    EXPECT_EQ(Qxsys_PkgMgr_InstallBundle(&bundle_, &kSteps, QXSYS_PKG_CLIENT_NONE), QxStatus(26));
    EXPECT_EQ(g_calls.back(), "on_error(0)");
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "is_installed"), 0);

    tQxBundleInstallSteps empty = {};
    EXPECT_EQ(Qxsys_PkgMgr_InstallBundle(&bundle_, &empty, QXSYS_PKG_CLIENT_NONE), kqx_ok);
    EXPECT_EQ(Qxsys_PkgMgr_RunInstallSteps(nullptr, &kSteps, QXSYS_PKG_CLIENT_NONE), kqx_invalid_param);
    EXPECT_EQ(Qxsys_PkgMgr_RunInstallSteps(&bundle_, nullptr, QXSYS_PKG_CLIENT_NONE), kqx_invalid_param);
}

TEST_F(PkgMgrRunnerTest, ReinstallSwitchLetsTheSameBuildInstallAgain) {
    g_script.installed = true;
    Qxsys_PkgMgr_SetReinstallAllowed(1);
    EXPECT_EQ(Qxsys_PkgMgr_RunInstallSteps(&bundle_, &kSteps, QXSYS_PKG_CLIENT_NONE), kqx_ok);
    Qxsys_PkgMgr_SetReinstallAllowed(0);
    EXPECT_EQ(g_calls, kAllSteps);
}

TEST_F(PkgMgrRunnerTest, ReportedInstallErrorUndoesAndCleansOnlyWhenAsked) {
    EXPECT_EQ(Qxsys_PkgMgr_ReportInstallError(kqx_ok, &kSteps, kId, 255, 44, true), kqx_ok);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Qxsys_PkgMgr_ReportInstallError(kqx_file_write_incomplete, nullptr, kId, 255, 44, true),
              kqx_file_write_incomplete);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(Qxsys_PkgMgr_ReportInstallError(kqx_file_write_incomplete, &kSteps, kId, 255, 44, false),
              kqx_file_write_incomplete);
    EXPECT_EQ(Qxsys_PkgMgr_ReportInstallError(kqx_file_write_incomplete, &kSteps, kId, 255, 44, true),
              kqx_file_write_incomplete);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"on_error(7)", "on_error(7)", "clean"}));
}

}  // namespace
