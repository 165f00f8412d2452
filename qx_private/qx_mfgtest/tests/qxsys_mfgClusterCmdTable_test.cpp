// The console's "cluster" menu over the real cluster storage of installed packages.
#include "qx_private/qx_mfgtest/qxsys_mfgClusterCmdTable.h"

#include <gtest/gtest.h>

#include <string>

#include "qx_private/qx_mfgtest/qxsys_mfgCmdTable.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_system/qxsys_app_mgr.h"
#include "qx_private/qx_system/qxsys_cluster_storage.h"
#include "tests/support/qx_test_mftest.h"
#include "tests/support/qx_test_pkg_env.h"
#include "tests/support/qx_test_zip.h"

namespace {

// Runs the console's cluster rows against packages that are really installed, one declaring a
// shared cluster and one without. Each test starts the application manager, installs both and
// stores one record directly through the storage interface, so the rows read data the console did
// not write itself. Console turns a short line into a full command for the root table, and the
// printed answer is compared whole, so kPass and Fail must match the record format down to the
// line ending.
const std::string kPass = "*hdr,result|*dat,PASS\r\n";

std::string Fail(int code) { return "*hdr,result,error_code|*dat,FAIL," + std::to_string(code) + "\r\n"; }

class MfgCluster : public testing::Test {
protected:
    static void SetUpTestSuite() { QxTestPkgEnv_Init(); }

    void SetUp() override {
        QxTestPkgEnv_StartAppmgr();
        Qx_DebugLog_SetLevel(kQxDebugLogLevel_Always);
        // The two packages differ only in uuid and cluster fields, so an error 6 for lone_ comes
        // from the absent cluster, not from an absent application.
        app_ = Install("00000000-0000-4000-8000-00000000000a", true);
        lone_ = Install("00000000-0000-4000-8000-00000000000c", false);
        // The length 3 leaves out the terminating zero, so "size" must answer 3 and "get" exactly
        // three bytes.
        ASSERT_EQ(kqx_ok, Qxsys_ClusterStorage_Put(app_, "k", "abc", 3));
    }
    void TearDown() override {
        QxTestPkgEnv_RemoveInstalled();
        Qxsys_Appmgr_Deinit();
    }

    uint8_t Install(const char* uuid, bool with_cluster) {
        std::string manifest =
            std::string("{\"uuid\": \"") + uuid +
            "\", \"name\": \"app\", \"buildId\": \"1\", \"main\": \"a.js\", \"apiVersion\": \"1.2.3\", \"appType\": \"app\"";
        if (with_cluster) {
            manifest +=
                ", \"developerProfileId\": \"0badc0de-1111-4222-8333-444455556666\", \"appClusters\": [\"shared\"]";
        }
        manifest += "}";
        const std::string path = std::string("/system/cache/") + uuid + ".zip";
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning an index cannot do.
        EXPECT_TRUE(QxTestZip_WriteVirtual(path, QxTestZip_Build({{"manifest.json", manifest}, {"a.js", "1;"}})));
        QxTestQuietStdout quiet;
        EXPECT_EQ(kqx_ok, QxTestPkgEnv_Install(path));
        return QxTestPkgEnv_IndexOf(uuid);
    }

    std::string Console(const std::string& line) {
        // "@" stands for the application with the cluster, "#" for the one without.
        std::string text = "cluster " + line;
        // Ends because the inserted text is digits only and can never match again. With app_ equal
        // to 1, "get @ k" becomes "cluster get 1 k".
        for (size_t at = text.find_first_of("@#"); at != std::string::npos; at = text.find_first_of("@#")) {
            text.replace(at, 1, std::to_string(text[at] == '@' ? app_ : lone_));
        }
        return QxTest_MftestLine(qxsys_mfgCmdTable, text);
    }

    uint8_t app_ = 0;
    uint8_t lone_ = 0;
};

TEST_F(MfgCluster, ReadsAndChangesAnApplicationsCluster) {
    // The rows share one cluster and depend on their order: "length" gives 1 before "remove @ k"
    // and 0 after it.
    const struct {
        const char* line;
        std::string expected;
    } cases[] = {
        {"get @ k", "*hdr,value_0,value_1,value_2|*dat,0x61,0x62,0x63\r\n" + kPass},
        {"size @ k", "*hdr,size|*dat,3\r\n" + kPass},
        {"length @", "*hdr,length|*dat,1\r\n" + kPass},
        {"key @ 0", "*hdr,key|*dat,k\r\n" + kPass},
        {"key @ 1", Fail(14)},
        {"get @ nosuch", Fail(14)},
        {"size @ nosuch", Fail(14)},
        {"get # k", Fail(6)},
        {"length #", Fail(6)},
        {"clear #", Fail(6)},
        {"remove @ k", kPass},
        {"length @", "*hdr,length|*dat,0\r\n" + kPass},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, Console(c.line)) << c.line;
    }
}

// An empty value cannot be shown as an array of bytes.
TEST_F(MfgCluster, EmptyValueFailsWithZero) {
    // Stored beside the "k" from SetUp, so "clear" has two records to remove before the length is
    // 0.
    ASSERT_EQ(kqx_ok, Qxsys_ClusterStorage_Put(app_, "empty", "", 0));
    EXPECT_EQ(Fail(0), Console("get @ empty"));
    EXPECT_EQ(kPass, Console("clear @"));
    EXPECT_EQ("*hdr,length|*dat,0\r\n" + kPass, Console("length @"));
}

}  // namespace
