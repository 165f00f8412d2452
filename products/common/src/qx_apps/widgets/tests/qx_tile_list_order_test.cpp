// The tile list's order file: names, content, applying a stored order.
#include "products/common/src/qx_apps/widgets/qx_tile_list_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "qx_private/qx_vos_desktop/qx_vos_dt.h"
#include "tests/support/qx_test_process.h"

namespace {

// Checks how a tile list's order is named, written to a file and applied again. Entries become a
// comma-separated list of ids when saved; reading turns that text into a permutation, where each
// place in the result holds an index into the entries. Ids turns such a permutation back into
// readable text for comparison. The first tests work on strings and arrays alone, while the
// TileListOrderFile tests go through the file layer and need the process, file system and context
// that SetUp prepares.
std::string Ids(const std::vector<tQxTileOrderEntry>& e, const std::vector<uint32_t>& order) {
    std::string out;
    for (uint32_t i : order) {
        if (!out.empty()) out += ' ';
        // Each entry listed here needs an id, because a null pointer may not be appended to a
        // string.
        out += e[i].id;
    }
    return out;
}

std::string Applied(const char* file, const std::vector<tQxTileOrderEntry>& e, bool items_before_headers = true) {
    std::vector<uint32_t> order(e.size());
    // The text is passed with its length, and the result array must have room for one index per
    // entry.
    TileListOrder_Apply(file, std::strlen(file), e.data(), static_cast<uint32_t>(e.size()), items_before_headers,
                        order.data());
    return Ids(e, order);
}

TEST(TileListOrderName, IdsAreCheckedBeforeAPathIsBuilt) {
    // 54 characters is the longest id accepted, 55 the shortest refused for length. Both strings
    // must outlive the table, which keeps only their pointers.
    const std::string id54(54, 'a'), id55(55, 'a');
    struct {
        const char* id;
        int32_t status;
        const char* message;
        const char* path;
    } rows[] = {
        {"abc", 0, nullptr, "/private/data/abc-order.csv"},
        {"A_b-9", 0, nullptr, "/private/data/A_b-9-order.csv"},
        {id54.c_str(), 0, nullptr, nullptr},
        {id55.c_str(), 7, "TileList ID is too long.", ""},
        {"", 22, "A TileList must be assigned an ID.", ""},
        {nullptr, 22, "A TileList must be assigned an ID.", ""},
        {"../x", 7, "TileList ID may hold only letters, digits, \"-\" and \"_\".", ""},
        {"a/b", 7, "TileList ID may hold only letters, digits, \"-\" and \"_\".", ""},
        {"a.b", 7, "TileList ID may hold only letters, digits, \"-\" and \"_\".", ""},
        {"a b", 7, "TileList ID may hold only letters, digits, \"-\" and \"_\".", ""},
    };
    for (const auto& r : rows) {
        // Both outputs start with leftovers, to show that a refusal empties the path and a success
        // resets the message to null.
        char path[QX_TILE_ORDER_PATH_SIZE] = "junk";
        const char* message = "unset";
        EXPECT_EQ(GenerateOrderStorageFileName(r.id, path, sizeof path, &message), r.status) << (r.id ? r.id : "null");
        if (r.message == nullptr) {
            EXPECT_EQ(message, nullptr);
        } else {
            EXPECT_STREQ(message, r.message);
        }
        // A null path in the table means it is not compared here; the one for the 54-character id
        // is checked after the loop.
        if (r.path != nullptr) {
            EXPECT_STREQ(path, r.path);
        }
    }
    char path[QX_TILE_ORDER_PATH_SIZE];
    // The message argument is optional and may be null.
    ASSERT_EQ(GenerateOrderStorageFileName(id54.c_str(), path, sizeof path, nullptr), 0);
    EXPECT_EQ(std::string(path), "/private/data/" + id54 + "-order.csv");
}

TEST(TileListOrderFormat, WritesIdsOfEntriesThatHaveOne) {
    std::vector<tQxTileOrderEntry> e = {{"steps", kQxTileHeader, false}, {nullptr, kQxTileItem, false},
                                        {"hr", kQxTileItem, false},      {"gone", kQxTileItem, true},
                                        {"", kQxTileItem, false},        {"sleep", kQxTileFooter, false}};
    char out[64];
    // The null id, the empty id and the entry marked true are left out. The result counts 5 + 1 +
    // 2 + 1 + 5 = 14 characters, without the terminator.
    EXPECT_EQ(TileListOrder_Format(e.data(), 6, out, sizeof out), 14u);
    EXPECT_STREQ(out, "steps,hr,sleep");
    std::vector<tQxTileOrderEntry> none = {{nullptr, kQxTileItem, false}};
    EXPECT_EQ(TileListOrder_Format(none.data(), 1, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
}

TEST(TileListOrderApply, StoredOrderMovesNamedEntriesToTheFront) {
    std::vector<tQxTileOrderEntry> abc = {
        {"a", kQxTileItem, false}, {"b", kQxTileItem, false}, {"c", kQxTileItem, false}};
    // Named entries come first in file order and the others follow in markup order. In "c,zz,a"
    // the unknown zz is skipped, giving c, a, then b. A repeated id counts only the first time,
    // and the empty token after a trailing comma matches nothing.
    struct {
        const char* file;
        const char* expect;
    } rows[] = {
        {"b,a", "b a c"}, {"c,zz,a", "c a b"}, {"", "a b c"}, {"a,a,c", "a c b"}, {"c,", "c a b"}, {"b,c,a,b", "b c a"},
    };
    for (const auto& r : rows) EXPECT_EQ(Applied(r.file, abc), r.expect) << r.file;

    // an over-long token never matches, even an entry with that id
    std::string longid(42, 'x');
    std::vector<tQxTileOrderEntry> l = {{"a", kQxTileItem, false}, {longid.c_str(), kQxTileItem, false}};
    // Had the 42-character token matched, the long id would come first; it is skipped, so a leads.
    EXPECT_EQ(Applied((longid + ",a").c_str(), l), "a " + longid);
}

// A footer goes last only if the file names it: "f,i2" ends in f, while "i2,h" leaves f in its
// markup place before i1. When items may not come before headers, a named h moves ahead of i2
// whatever their order in the file, so the last two calls agree.
TEST(TileListOrderApply, FootersGoLastAndHeadersLeadWhenItemsMayNotPrecede) {
    std::vector<tQxTileOrderEntry> e = {{"f", kQxTileFooter, false},
                                        {"i1", kQxTileItem, false},
                                        {"h", kQxTileHeader, false},
                                        {"i2", kQxTileItem, false}};
    EXPECT_EQ(Applied("f,i2", e), "i2 i1 h f");
    EXPECT_EQ(Applied("i2,h", e, true), "i2 h f i1");
    EXPECT_EQ(Applied("i2,h", e, false), "h i2 f i1");
    EXPECT_EQ(Applied("h,i2", e, false), "h i2 f i1");
}

class TileListOrderFile : public ::testing::Test {
protected:
    // The process id, the system layer and the file system are set up before the context, and
    // host_ is reset before the context is created from it.
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        ASSERT_EQ(Qx_Vos_Init(nullptr), kqx_ok);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        host_ = {};
        ctx_ = glueCreateContext(&host_);
        ASSERT_NE(ctx_, nullptr);
        ASSERT_EQ(glueSetSystemContext(ctx_, &host_, nullptr), 0);
    }
    void TearDown() override { glueDeleteContext(ctx_); }

    // A file that cannot be opened gives "<missing>", so it differs from an empty one. At most 256
    // bytes are read, and the string is built from the count because the buffer has no terminator.
    std::string Content(const char* path) {
        FILE* f = glueFileOpen(ctx_, path, "rb");
        if (f == nullptr) return "<missing>";
        char buf[256];
        size_t n = glueFileRead(ctx_, buf, 1, sizeof buf, f);
        glueFileClose(ctx_, f);
        return std::string(buf, n);
    }

    tQxGuiVimoCtx host_;
    PELUglueContext* ctx_ = nullptr;
};

TEST_F(TileListOrderFile, SaveWritesWholeFileAndReadRestoresIt) {
    QxTest_RunAsProcess(5, [&] {
        // Runs inside process 5 and names /private/data/, the folder that the order files' paths
        // start with.
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        std::vector<tQxTileOrderEntry> e = {
            {"x", kQxTileItem, false}, {nullptr, kQxTileItem, false}, {"y", kQxTileItem, false}};
        ASSERT_EQ(SaveItemOrder(ctx_, "abc", e.data(), 3), 0);
        EXPECT_EQ(Content("/private/data/abc-order.csv"), "x,y");
        // No file with the .new suffix may remain beside the order file once the save is done.
        EXPECT_EQ(Content("/private/data/abc-order.csv.new"), "<missing>");

        // a shorter order replaces the file whole
        std::vector<tQxTileOrderEntry> one = {{"y", kQxTileItem, false}};
        ASSERT_EQ(SaveItemOrder(ctx_, "abc", one.data(), 1), 0);
        EXPECT_EQ(Content("/private/data/abc-order.csv"), "y");

        std::vector<uint32_t> order(3);
        ASSERT_EQ(ReadAndSetItemOrder(ctx_, "abc", e.data(), 3, true, order.data()), 0);
        // The file now holds only "y", which is entry 2, so index 2 leads and 0 and 1 follow in
        // markup order.
        EXPECT_EQ(order, (std::vector<uint32_t>{2, 0, 1}));
        // no file: the markup order
        ASSERT_EQ(ReadAndSetItemOrder(ctx_, "other", e.data(), 3, true, order.data()), 0);
        EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
    });
}

TEST_F(TileListOrderFile, RefusedIdsTouchNoFile) {
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        std::vector<tQxTileOrderEntry> e = {{"x", kQxTileItem, false}};
        const std::string id55(55, 'a');
        for (const char* id : {"../abc", "a/b", ".", "a b", id55.c_str(), ""}) {
            int32_t want = id[0] == '\0' ? 22 : 7;
            EXPECT_EQ(SaveItemOrder(ctx_, id, e.data(), 1), want) << id;
            // Starts at 9 so that the 0 checked below proves the markup order is filled in even
            // when the id is refused.
            uint32_t order = 9;
            EXPECT_EQ(ReadAndSetItemOrder(ctx_, id, e.data(), 1, true, &order), want) << id;
            EXPECT_EQ(order, 0u);
        }
        // These are the places "../abc" and "a/b" would have reached had they been joined into a
        // path unchecked.
        EXPECT_EQ(Content("/private/abc-order.csv"), "<missing>");
        EXPECT_EQ(Content("/private/data/a/b-order.csv"), "<missing>");
    });
}

}  // namespace
