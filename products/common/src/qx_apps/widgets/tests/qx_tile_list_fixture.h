#pragma once
// The tile-list tests' fixture: lists built from tiles of given heights and
// the list's records read back.
#include <string>
#include <vector>

#include "products/common/src/qx_apps/widgets/qx_tile_list.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_api.h"
#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "tests/support/qx_widget_test_env.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"

class TileListFixture : public WidgetTestEnv {
protected:
    // Lists keep their order in a file across views: every test starts without one.
    void SetUp() override {
        WidgetTestEnv::SetUp();
        glueFileDelete(ctx_, "/private/data/list-order.csv");
    }
    void TearDown() override {
        glueFileDelete(ctx_, "/private/data/list-order.csv");
        WidgetTestEnv::TearDown();
    }
    // `count` plain items "i0".. of `height` pixels, after `before` markup.
    static std::string Items(int count, int32_t height, const std::string& before = "", bool group = true) {
        std::string s = before;
        for (int i = 0; i < count; ++i) s += Tile("i" + std::to_string(i), height, group);
        return s;
    }
    PELUview* OpenList(const std::string& inner, const char* id = "list") {
        static int views = 0;  // a path of its own for every view of the run
        std::string path = "/mnt/assets/widgets/t" + std::to_string(views++) + ".view";
        return Open(path, ListView(inner, id));
    }
    TileListData* Data(PELUview* v, const char* id = "list") { return TileList_Data(v, Elem(v, id)); }
    int32_t Y(PELUview* v, const std::string& id) { return TileListItemY(v, Elem(v, id.c_str())); }
    bool Hidden(PELUview* v, const std::string& id) { return TileListHidden(v, Elem(v, id.c_str())); }
    int32_t Layout(PELUview* v, uint32_t mode = QX_TM_CURRENT, const char* id = "list") {
        int32_t total = 0;
        InLoop([&] {
            TileListInfo info;
            ASSERT_EQ(GetTileListInfo(v, Elem(v, id), &info), 0);
            total = TileListLayout(&info, v, Now(), 0, nullptr, mode);
        });
        return total;
    }
    // The ids of the entries in list order.
    std::vector<std::string> Order(PELUview* v, const char* id = "list") {
        std::vector<std::string> out;
        int32_t list = Elem(v, id);
        for (int32_t e = TileListNext(v, list, list); e != list && out.size() < 200; e = TileListNext(v, list, e)) {
            out.push_back(pelu_elem_id_text(v, e));
        }
        return out;
    }
    // Records of a code that reached the view's root.
    std::vector<tEventRecord> AtRoot(uint32_t code) {
        std::vector<tEventRecord> out;
        for (const tEventRecord& r : event_records()) {
            if (r.id == "root" && r.code == code && !r.from_view_callback) out.push_back(r);
        }
        return out;
    }
};
