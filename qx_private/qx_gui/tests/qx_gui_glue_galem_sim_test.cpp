// The desktop host's glue: files through the virtual file system, the work path,
// locale and strings, and the document errors sent to the developer console.
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_settings/qx_settings_system.h"
#include "qx_private/qx_system/qx_debug_log.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_settings.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/fake_switcher_strings.h"
#include "tests/support/qx_test_process.h"

namespace {

// One call of the console hook, copied into owned strings so that a test can examine it after the
// reporting call has returned.
struct tConsoleMsg {
    std::string source;  // "(none)" for null
    int32_t line;
    int32_t column;
    uint32_t kind;
    std::string message;
};
// Shared by the hook and the tests, because the hook is a plain function with no user argument.
// SetUp empties it, and tests that loop over cases empty it again for each case.
std::vector<tConsoleMsg> g_console;

// A null source is stored as "(none)", since a std::string cannot be built from a null pointer.
// The message has no such fallback and must not be null.
eQxStatus FakeConsole(const char* source, int32_t line, int32_t column, uint32_t kind, const char* message) {
    g_console.push_back({source != nullptr ? source : "(none)", line, column, kind, message});
    return kqx_ok;
}

// The buffer starts zeroed, so the result is an empty string if the call writes nothing.
std::string Root() {
    char root[kQxVfsPathMax] = {};
    Qx_Vfs_GetRootPath(root);
    return root;
}

// Binds a fresh glue context to host_, which the fixture owns. The context holds the address of
// host_, so a test can change a field there and see the glue pick it up.
class GlueSim : public ::testing::Test {
protected:
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        g_console.clear();
        QxGuiGlue_SetConsoleHook(FakeConsole);
        // host_ has no initializer of its own, so it is zeroed here before the glue receives its
        // address.
        host_ = {};
        ctx_ = glueCreateContext(&host_);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(glueSetSystemContext(ctx_, &host_, nullptr), 0);
    }
    void TearDown() override {
        // The hook goes first, so nothing reported while the context is deleted lands in
        // g_console.
        QxGuiGlue_SetConsoleHook(nullptr);
        glueDeleteContext(ctx_);
        FakeSwitcherStrings_Clear();
    }

    tQxGuiVimoCtx host_;
    PELUglueContext* ctx_ = nullptr;
};

// ---- files ----

TEST_F(GlueSim, FilesOpenThroughTheVirtualFileSystem) {
    // An ASSERT that fails inside the lambda leaves only the lambda, so any code placed after this
    // call would still run.
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        FILE* out = glueFileOpen(ctx_, "/private/data/glue.txt", "wb");
        ASSERT_NE(out, nullptr);
        // The arguments follow fwrite: with an element size of 1 the result counts bytes, here 11.
        EXPECT_EQ(glueFileWrite(ctx_, "hello world", 1, 11, out), 11u);
        EXPECT_EQ(glueFileClose(ctx_, out), 0);

        FILE* in = glueFileOpen(ctx_, "/private/data/glue.txt", "rb");
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(glueFileSize(ctx_, in), 11);
        EXPECT_EQ(glueFileSeek(ctx_, in, 6, SEEK_SET), 0);
        EXPECT_EQ(glueFileTell(ctx_, in), 6);
        // From offset 6 of the 11 bytes only 5 remain, so the request for 8 comes back short with
        // 5. The zeroed array then supplies the terminator that the string comparison needs.
        char text[8] = {};
        EXPECT_EQ(glueFileRead(ctx_, text, 1, sizeof text, in), 5u);
        EXPECT_STREQ(text, "world");
        EXPECT_EQ(glueFileClose(ctx_, in), 0);
        EXPECT_EQ(glueFileMap(ctx_, 11, 0), nullptr) << "callers read instead";

        EXPECT_EQ(glueFileDelete(ctx_, "/private/data/glue.txt"), 0);
        // Opening the deleted file fails, and the reason is fetched separately through
        // glueFileError right after the failure.
        EXPECT_EQ(glueFileOpen(ctx_, "/private/data/glue.txt", "rb"), nullptr);
        EXPECT_EQ(glueFileError(ctx_), ENOENT);
    });
}

TEST_F(GlueSim, ReadOnlyMountRefusesWrites) {
    // The refusal can be told from a missing file: the error is EACCES here, not the ENOENT of a
    // path that does not exist.
    EXPECT_EQ(glueFileOpen(ctx_, "/mnt/assets/glue.txt", "wb"), nullptr);
    EXPECT_EQ(glueFileError(ctx_), EACCES);
}

TEST_F(GlueSim, FileSizeOfAClosedDescriptorIsReported) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    // The duplicate gives the second stream a descriptor of its own, so closing that one leaves f
    // usable for its fclose at the end.
    FILE* dead = fdopen(dup(fileno(f)), "rb");
    ASSERT_NE(dead, nullptr);
    testing::internal::CaptureStdout();
    close(fileno(dead));  // the stream's descriptor is gone
    EXPECT_EQ(glueFileSize(ctx_, dead), -1);
    EXPECT_EQ(glueFileSize(ctx_, nullptr), -1);
    std::string out = testing::internal::GetCapturedStdout();
    // Finding the prefix at position 0 means the captured output starts with the function's own
    // tag, so the failure is logged as well as returned as -1.
    EXPECT_EQ(out.rfind("[glueFileSize:", 0), 0u) << out;
    fclose(f);
}

TEST_F(GlueSim, WorkPathIsTheRootAndNeedsTwoSpareBytes) {
    const std::string root = Root();
    ASSERT_FALSE(root.empty());
    char buffer[512];
    // With every byte set to '#', a zero in the last one can only come from the call.
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(glueGetWorkPath(ctx_, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), root);
    EXPECT_EQ(buffer[sizeof buffer - 1], '\0') << "the whole buffer is zero-filled first";

    // The size must exceed the root's length by at least three. For a root of 20 characters, 23 is
    // accepted while 22 and 21 return 7. A null buffer or a size of zero returns 22 instead.
    EXPECT_EQ(glueGetWorkPath(ctx_, buffer, root.size() + 3), 0);
    EXPECT_EQ(glueGetWorkPath(ctx_, buffer, root.size() + 2), 7);
    EXPECT_EQ(glueGetWorkPath(ctx_, buffer, root.size() + 1), 7);
    EXPECT_EQ(glueGetWorkPath(ctx_, nullptr, 16), 22);
    EXPECT_EQ(glueGetWorkPath(ctx_, buffer, 0), 22);
}

// ---- locale and strings ----

TEST_F(GlueSim, LocaleCodeIsTheSettingPacked) {
    Qx_Kv_Init();  // writes need the open system store
    QxTestSettings_StartManager();
    // The four letters are packed with the first in the highest byte: 'e' 0x65, 'n' 0x6E, 'u'
    // 0x75, 's' 0x73.
    EXPECT_EQ(glueGetLocaleCode(), 0x656E7573u);  // "enus", the default setting
    const uint32_t dede = 0x64656465u;
    ASSERT_EQ(QxSystemSettings_Put(kqx_system_setting_locale, &dede, sizeof dede), kqx_ok);
    EXPECT_EQ(glueGetLocaleCode(), dede);
    const uint32_t enus = 0x656E7573u;
    // TearDown does not reset settings, so the default is put back here for the tests that follow.
    QxSystemSettings_Put(kqx_system_setting_locale, &enus, sizeof enus);
}

TEST_F(GlueSim, LanguageCodeComesFromTheHostRecord) {
    host_.language_code = 0x66726672u;  // "frfr"
    EXPECT_EQ(glueGetLanguageCode(ctx_), 0x66726672u);
    // This context has a valid magic but no host record, so it shows the fallback for a missing
    // record. A null context gives the same "enus".
    PELUglueContext unbound = {};
    unbound.magic = PELU_GLUE_MAGIC;
    EXPECT_EQ(glueGetLanguageCode(&unbound), 0x656E7573u);
    EXPECT_EQ(glueGetLanguageCode(nullptr), 0x656E7573u);
}

TEST_F(GlueSim, SystemStringsAreCopiedByTheirId) {
    FakeSwitcherStrings_Set(0x179588C8u, "Hello");
    EXPECT_EQ(glueGetStringLength(0x179588C8u), 5);
    char buffer[8] = {};
    EXPECT_EQ(glueCopyString(0x179588C8u, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "Hello");
    char small[4] = {};
    // Four bytes hold three letters and the terminator. The call reports the cut with 2, yet
    // leaves a terminated string; an id that was never set returns 7.
    EXPECT_EQ(glueCopyString(0x179588C8u, sizeof small, small), 2);
    EXPECT_STREQ(small, "Hel");
    EXPECT_EQ(glueCopyString(0x12345u, sizeof buffer, buffer), 7);
}

// ---- document errors ----

TEST_F(GlueSim, DocumentErrorsKeepPositionsOnlyForMarkupFiles) {
    // The source and console_line fields are what FakeConsole should have stored, so "(none)"
    // means that the hook was given null.
    struct Case {
        const char* file;
        int32_t line;
        const char* source;
        int32_t console_line;
    };
    // A markup extension matches in either case and keeps the file name, with the line moved from
    // counting from one to counting from zero: 5 becomes 4, 1 becomes 0, and 0 stays 0. Other
    // names lose both name and line. "view" without a dot is not an extension.
    const Case cases[] = {
        {"apps/x.VIEW", 5, "apps/x.VIEW", 4},
        {"apps/x.view", 5, "apps/x.view", 4},
        {"a/widgets.gui", 1, "a/widgets.gui", 0},
        {"a/b.Defs", 9, "a/b.Defs", 8},
        {"a/b.import", 0, "a/b.import", 0},
        {"a/run.autotest", 3, "a/run.autotest", 2},
        {"a.png", 5, "(none)", 0},
        {"view", 5, "(none)", 0},
        {nullptr, 5, "(none)", 0},
    };
    for (const Case& c : cases) {
        g_console.clear();
        glueReportDocumentError(c.file, c.line, 22, "Bad attribute", nullptr, nullptr);
        // This must stop the test on failure, because the checks below read element 0.
        ASSERT_EQ(g_console.size(), 1u) << (c.file != nullptr ? c.file : "null");
        EXPECT_EQ(g_console[0].source, c.source);
        EXPECT_EQ(g_console[0].line, c.console_line) << c.source;
        EXPECT_EQ(g_console[0].column, 0);
        EXPECT_EQ(g_console[0].kind, 3u);
        EXPECT_EQ(g_console[0].message, "Error 22 Bad attribute");
    }
}

TEST_F(GlueSim, DocumentErrorTextFormsAndTheLogLine) {
    struct Case {
        const char* text;
        const char* where;
        const char* message;
    };
    const std::string root = Root();
    // A quoted path that begins with the root is shown without it, so the message names the
    // virtual path.
    const std::string rooted = root + "/mnt/assets/a.png";
    const Case cases[] = {
        {"x", "load", "Error 2 Cannot open 'x' in load"},
        {"x", nullptr, "Error 2 Cannot open 'x'"},
        {nullptr, "load", "Error 2 Cannot open in load"},
        {nullptr, nullptr, "Error 2 Cannot open"},
        {rooted.c_str(), nullptr, "Error 2 Cannot open '/mnt/assets/a.png'"},
    };
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Debug);
    for (const Case& c : cases) {
        g_console.clear();
        testing::internal::CaptureStdout();
        glueReportDocumentError("x.view", 5, 2, "Cannot open", c.text, c.where);
        std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(g_console.size(), 1u);
        EXPECT_EQ(g_console[0].message, c.message);
        // The message must stand between the "] " that ends the log prefix and the escape
        // character that follows, which proves that the log has it whole.
        EXPECT_NE(out.find(std::string("] ") + c.message + "\x1b"), std::string::npos) << out;
    }
    // The console text is cut to 128 bytes.
    g_console.clear();
    // The limit of 128 includes the terminator, which leaves 127 characters. The temporary string
    // lives until the call returns, so its pointer stays valid.
    glueReportDocumentError("x.view", 5, 2, "Cannot open", std::string(300, 'p').c_str(), nullptr);
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_EQ(g_console[0].message.size(), 127u);
}

TEST_F(GlueSim, WithoutABridgeDocumentErrorsStillReachTheLog) {
    QxGuiGlue_SetConsoleHook(nullptr);
    Qx_DebugLog_SetLevel(kQxDebugLogLevel_Debug);
    testing::internal::CaptureStdout();
    glueReportDocumentError("x.view", 5, 22, "Orphan", nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error 22 Orphan"), std::string::npos) << out;
}

TEST_F(GlueSim, OptionWordsSetBitsAndReportWhatThisBuildLeavesOut) {
    const char* words[] = {"--autotest",    "--premultiply-alpha", "--use-romfs", "--ci-test",
                           "--use-flashfs", "--create-romfs",      "--unknown",   nullptr};
    // The count of 8 includes the null entry at the end. Neither that entry nor the unknown word
    // makes the call fail or adds a console message.
    EXPECT_EQ(glueParseOptions(ctx_, 8, words), 0);
    EXPECT_EQ(ctx_->options, (1u << 16) | (1u << 21) | (1u << 24) | (1u << 8));
    ASSERT_EQ(g_console.size(), 3u);
    EXPECT_EQ(g_console[0].message, "Error 22 Compiled WITHOUT_UNIT_TEST");
    EXPECT_EQ(g_console[1].message, "Error 22 Compiled WITHOUT_FLASHFS");
    EXPECT_EQ(g_console[2].message, "Error 22 Compiled WITHOUT_CREATE_ROMFS");
    EXPECT_EQ(g_console[0].source, "(none)");
    const char* align[] = {"--align-rom-files-16-pixels", "--use-rom-files"};
    // Cleared so that the next check sees only the bits of the second list.
    ctx_->options = 0;
    glueParseOptions(ctx_, 2, align);
    EXPECT_EQ(ctx_->options, (1u << 25) | (1u << 8));
}

TEST_F(GlueSim, CriticalErrorIsADocumentErrorAndARecordedAssertion) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(glueReportCriticalError(12), 12);
    // Ends the capture that keeps the expected error text out of the test's output; the text
    // itself is not examined.
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_console.size(), 1u);
    EXPECT_EQ(g_console[0].message, "Error 12 Critical glue error");
    EXPECT_EQ(g_console[0].source, "(none)");
}

}  // namespace
