// The mindfulness model with its two applications installed by UUID: the newer
// session wins whichever file is read first, files received are moved in,
// three subscribers at most, and the conductance baseline.
#include "qx_private/qx_system/qxsys_mindfulness_companion_data_model.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_app_data/qx_app_data.h"
#include "qx_private/qx_app_file_transfer/qx_app_file_transfer.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_include/qx_msg_types.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "tests/support/qx_test_companion_apps.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_queue.h"
#include "tests/support/qx_test_wait.h"
#include "tests/support/qx_test_vfs.h"

namespace {

// The assertion leaves only this helper, so a test goes on after a failed write with the failure
// recorded.
void WriteTree(const std::string& path, tQxSmo* tree) { ASSERT_TRUE(QxTestCompanion_WriteTree(path, tree)) << path; }

// Index 3 with "stage" and "mindfulness.cbor" gives /system/approot/3/stage/mindfulness.cbor.
// std::to_string widens the uint8_t, so the id appears as digits and not as a character.
std::string AppFile(uint8_t index, const char* folder, const char* name) {
    return "/system/approot/" + std::to_string(index) + "/" + folder + "/" + name;
}

// Progress is half the goal in whole numbers and the last session lies 10 before the sent time:
// Session(100, 10) has progress 5 and last session 90.
tQxSmo* Session(int64_t sent_time, int goal) {
    return Qx_Smo_Build(nullptr, "{sentTime=I goal=i goalProgress=i lastSession=I personalAverage=f}", sent_time, goal,
                        goal / 2, sent_time - 10, 4.5);
}

// Brings up the package environment, the application data, the file transfer and the application
// manager for each test, and takes them down in the opposite order. The applications themselves
// are left to InstallBoth, since one test needs them absent.
class MindfulnessModel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QxTestPkgEnv_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppData_Init(), kqx_ok);
        ASSERT_EQ(Qx_AppFileTransfer_Init(), kqx_ok);
        QxTestCompanion_StartAppmgr();
        for (tQxVosMsgQueueHandle& queue : queues_) {
            // The element's distance from the start of the array names the queue, mindq0 to
            // mindq3.
            queue = Qx_Vos_MsgQueueCreate(("mindq" + std::to_string(&queue - queues_)).c_str(), 8, 16);
            ASSERT_GT(queue, 0);
        }
    }
    // The model, the queues, the packages and their files go with the test.
    void TearDown() override {
        // Tests leave their queues registered, so the model is reset before the queues it would
        // send to are deleted.
        Qxapp_Mindfulness_ResetForTest();
        for (tQxVosMsgQueueHandle queue : queues_) {
            // TearDown also runs when an assertion in SetUp fails, and then some handles may still
            // be 0.
            if (queue > 0) Qx_Vos_MsgQueueDelete(queue);
        }
        // Packages are removed while the application manager is still running.
        QxTestPkgEnv_RemoveInstalled();
        Qxsys_Appmgr_Deinit();
        Qx_AppFileTransfer_Deinit();
        Qx_AppData_Deinit();
        // Without this a staged or stored file could be picked up by the next test.
        QxTestVfs_RemoveTree("/system/approot");
    }

    // The ids are known only after installation, and the tests build their file paths from them.
    void InstallBoth() {
        relax_ = QxTestCompanion_InstallApp(QX_MINDFULNESS_RELAX_UUID, "Relax");
        eda_ = QxTestCompanion_InstallApp(QX_MINDFULNESS_EDA_UUID, "Scan");
        ASSERT_TRUE(Qx_AppId_IsApp(relax_));
        ASSERT_TRUE(Qx_AppId_IsApp(eda_));
    }

    // One queue more than the model accepts, so that a refusal can be tested.
    tQxVosMsgQueueHandle queues_[4] = {};
    uint8_t relax_ = QXAPPID_INVALID;
    uint8_t eda_ = QXAPPID_INVALID;
};

struct NewerCase {
    int64_t relax_sent;
    int64_t eda_sent;
    // Files for relax_ carry a goal of 10 and files for eda_ one of 40, so the goal tells which of
    // them was taken.
    int16_t goal;  // of the newer file
};

TEST_F(MindfulnessModel, TheNewerSessionWinsWhicheverIsReadFirst) {
    InstallBoth();
    // The first initialisation, at the system application's start, comes before any subscriber.
    ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
    ASSERT_EQ(Qxapp_Mindfulness_Register(queues_[0]), kqx_ok);
    EXPECT_EQ(Qxapp_Mindfulness_GetRelaxAppId(), relax_);
    EXPECT_EQ(Qxapp_Mindfulness_GetEdaAppId(), eda_);
    // Empties the queue, so that the count in each round covers that round's refresh alone.
    QxTest_Drain(queues_[0]);
    // First 100 beats 50 and the goal is 10, then 200 beats 150 and it is 40. Both times of the
    // second round are later than the 100 already held, so the earlier round cannot decide the
    // later one.
    const NewerCase cases[] = {{100, 50, 10}, {150, 200, 40}};
    for (const NewerCase& c : cases) {
        SCOPED_TRACE(c.relax_sent);
        WriteTree(AppFile(relax_, "stage", "mindfulness.cbor"), Session(c.relax_sent, 10));
        WriteTree(AppFile(eda_, "stage", "mindfulness.cbor"), Session(c.eda_sent, 40));
        ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
        tQxMindfulnessSession session;
        ASSERT_EQ(Qxapp_Mindfulness_GetSession(&session), kqx_ok);
        EXPECT_EQ(session.sent_time, std::max(c.relax_sent, c.eda_sent));
        EXPECT_EQ(session.goal, c.goal);
        EXPECT_EQ(session.goal_progress, c.goal / 2);
        EXPECT_FLOAT_EQ(session.personal_average, 4.5f);
        // Two files were taken in, yet the subscriber gets a single message for the whole refresh.
        EXPECT_EQ(QxTest_Drain(queues_[0]).size(), 1u);
        // In the first round this file holds the older session, and it is moved out of the stage
        // folder all the same.
        EXPECT_TRUE(Qxutil_FileSystem_Exists(AppFile(eda_, "private/data", "mindfulness.cbor").c_str()));
    }
    // Nothing new: nothing read, nobody told.
    ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
    EXPECT_TRUE(QxTest_Drain(queues_[0]).empty());
}

TEST_F(MindfulnessModel, WithNeitherApplicationNothingIsReadOrTold) {
    EXPECT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_appmgr_not_installed);
    ASSERT_EQ(Qxapp_Mindfulness_Register(queues_[0]), kqx_ok);
    // The folder of id 1 exists on disk, but no application was installed there, so the file must
    // stay where it is.
    WriteTree("/system/approot/1/stage/mindfulness.cbor", Session(100, 10));
    EXPECT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_appmgr_not_installed);
    EXPECT_TRUE(Qxutil_FileSystem_Exists("/system/approot/1/stage/mindfulness.cbor"));
    EXPECT_TRUE(QxTest_Drain(queues_[0]).empty());
    tQxMindfulnessSession session;
    // An empty model still answers with kqx_ok, and a sent time of 0 is the sign that there is no
    // session.
    ASSERT_EQ(Qxapp_Mindfulness_GetSession(&session), kqx_ok);
    EXPECT_EQ(session.sent_time, 0);
    EXPECT_EQ(Qxapp_Mindfulness_GetSession(nullptr), kqx_invalid_param);
}

TEST_F(MindfulnessModel, MissingMembersAndTheConductanceBaseline) {
    InstallBoth();
    // Starts with values other than zero, to show that the failing call clears the structure.
    tQxMindfulnessConductance conductance = {7, 1.0f};
    EXPECT_EQ(Qxapp_Mindfulness_GetConductance(&conductance), kqx_msg_not_handled);
    EXPECT_EQ(conductance.sent_time, 0);
    EXPECT_EQ(conductance.base_conductance, 0.0f);

    // Both files are put straight into private/data, so this covers reading stored files that
    // never went through the stage folder.
    WriteTree(AppFile(relax_, "private/data", "mindfulness.cbor"), Qx_Smo_Build(nullptr, "{sentTime=I}", 300));
    WriteTree(AppFile(eda_, "private/data", "conductance.cbor"),
              Qx_Smo_Build(nullptr, "{sentTime=I baseConductance=f}", 310, 2.25));
    ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
    tQxMindfulnessSession session;
    ASSERT_EQ(Qxapp_Mindfulness_GetSession(&session), kqx_ok);
    EXPECT_EQ(session.sent_time, 300);
    // Members absent from the file read as -1, which keeps a missing goal apart from a goal of 0.
    EXPECT_EQ(session.goal, -1);
    EXPECT_EQ(session.last_session, -1);
    EXPECT_FLOAT_EQ(session.personal_average, -1.0f);
    ASSERT_EQ(Qxapp_Mindfulness_GetConductance(&conductance), kqx_ok);
    EXPECT_EQ(conductance.sent_time, 310);
    EXPECT_FLOAT_EQ(conductance.base_conductance, 2.25f);

    // A later file without a baseline keeps the one held.
    WriteTree(AppFile(eda_, "stage", "conductance.cbor"), Qx_Smo_Build(nullptr, "{sentTime=I}", 320));
    ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
    ASSERT_EQ(Qxapp_Mindfulness_GetConductance(&conductance), kqx_ok);
    // The time moves on from 310 to 320 although the baseline stays, so it does not tell when the
    // baseline was measured.
    EXPECT_EQ(conductance.sent_time, 320);
    EXPECT_FLOAT_EQ(conductance.base_conductance, 2.25f);
}

TEST_F(MindfulnessModel, ThreeSubscribersAtMost) {
    InstallBoth();
    ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
    // SetUp takes only handles above 0 as created, and the model likewise refuses 0 and -1 as
    // invalid parameters. A valid queue that was never registered gets kqx_error instead.
    EXPECT_EQ(Qxapp_Mindfulness_Register(0), kqx_invalid_param);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Qxapp_Mindfulness_Register(queues_[i]), kqx_ok) << i;
    }
    EXPECT_EQ(Qxapp_Mindfulness_Register(queues_[3]), kqx_no_resources);
    EXPECT_EQ(Qxapp_Mindfulness_Unregister(queues_[3]), kqx_error);
    EXPECT_EQ(Qxapp_Mindfulness_Unregister(-1), kqx_invalid_param);
    ASSERT_EQ(Qxapp_Mindfulness_Unregister(queues_[1]), kqx_ok);
    ASSERT_EQ(Qxapp_Mindfulness_Register(queues_[3]), kqx_ok);  // takes the freed slot

    WriteTree(AppFile(relax_, "stage", "mindfulness.cbor"), Session(100, 10));
    ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
    // Queue 1 left and queue 3 took its place. Nothing was drained before, so the count of one
    // also shows that registering sends no message by itself.
    const size_t told[] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(QxTest_Drain(queues_[i]).size(), told[i]) << i;
    }
}

// The console's session write waits for an initialisation in progress, like
// every other operation, so it never lands in the middle of a refresh.
TEST_F(MindfulnessModel, SetSessionWaitsForARefreshInProgress) {
    InstallBoth();
    // Runs before the pipe below exists, so it cannot get stuck on it.
    ASSERT_EQ(Qxapp_Mindfulness_ModelInit(nullptr), kqx_ok);
    // A file that cannot be opened until the test writes into it holds the refresh inside the lock.
    const std::string fifo = AppFile(eda_, "private/data", "conductance.cbor");
    char host[kQxVfsHostPathMax];
    // mkfifo and open work on the host's file system, so the path has to be translated first.
    Qx_Vfs_ResolveHostPath(fifo.c_str(), host, nullptr);
    // Opening a FIFO for reading blocks until some process or thread opens it for writing, which
    // is what stops the refresh halfway.
    ASSERT_EQ(mkfifo(host, 0600), 0);
    // Gives the second initialisation a file to move, and its arrival in private/data is the
    // signal waited for below.
    WriteTree(AppFile(eda_, "stage", "mindfulness.cbor"), Session(300, 30));

    std::atomic<bool> init_done{false};
    std::thread init([&] {
        Qxapp_Mindfulness_ModelInit(nullptr);
        init_done = true;
    });
    // The refresh has taken the lock once the staged file has moved in.
    ASSERT_TRUE(QxTest_WaitUntil(
        [&] { return Qxutil_FileSystem_Exists(AppFile(eda_, "private/data", "mindfulness.cbor").c_str()); }));
    std::atomic<bool> set_done{false};
    const tQxMindfulnessSession injected = {500, 50, 0, 500, 1.0f};
    std::thread set([&] {
        Qxapp_Mindfulness_SetSession(&injected);
        set_done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // only to give a wrong write the chance to land
    // Both flags matter: an unfinished write says something about waiting only while the refresh
    // is still going on.
    EXPECT_FALSE(set_done);
    EXPECT_FALSE(init_done);
    // The open meets the reader blocked on the other end. Closing without writing gives that
    // reader an end of file, so the refresh can finish and let the session write in.
    const int writer = open(host, O_WRONLY);
    ASSERT_GE(writer, 0);
    close(writer);
    init.join();
    set.join();
    tQxMindfulnessSession session;
    ASSERT_EQ(Qxapp_Mindfulness_GetSession(&session), kqx_ok);
    // The refresh brought in 300 and the injected session is later, so 500 is what remains.
    EXPECT_EQ(session.sent_time, 500);
    EXPECT_EQ(session.goal, 50);

    const tQxMindfulnessSession older = {400, 5, 5, 5, 5.0f};
    // An older session is answered with kqx_ok but not stored, so the status does not tell whether
    // the session was replaced.
    ASSERT_EQ(Qxapp_Mindfulness_SetSession(&older), kqx_ok);
    ASSERT_EQ(Qxapp_Mindfulness_GetSession(&session), kqx_ok);
    EXPECT_EQ(session.sent_time, 500);
    EXPECT_EQ(Qxapp_Mindfulness_SetSession(nullptr), kqx_invalid_param);
}

}  // namespace
