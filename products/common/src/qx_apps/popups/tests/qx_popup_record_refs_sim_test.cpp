// The record references of the popups on the real simulator: a record whose
// popup does not come up (held back by do not disturb, or by a relax session)
// keeps no reference of it, so it can still be shown afterwards and goes at
// once when every record is deleted, none left waiting as "deletepending".
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "products/common/src/qx_apps/popups/tests/qx_popups_sim_fixture.h"

namespace {

struct Reference {
    std::string record;
    int count;
    bool delete_pending;
};

// The record store's reference table as "swb rs refcount list" prints it
// (log records of its own, which the console text leaves out).
std::vector<Reference> ParseReferences(const std::string& output) {
    static const std::regex line(R"(Record_id: ([0-9]+), refcount: (-?[0-9]+) ?(\(deletepending\))?)");
    std::vector<Reference> refs;
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
        refs.push_back({(*it)[1].str(), std::stoi((*it)[2].str()), (*it)[3].matched});
    }
    return refs;
}

class RecordRefsSim : public QxPopupsAwakeSim {
protected:
    std::vector<Reference> references() {
        const size_t mark = sim.output.size();
        EXPECT_NE(std::string::npos, run("swb rs refcount list").find("*dat,PASS"));
        return ParseReferences(sim.output.substr(mark));
    }
    // Whether the popup manager's state record ("popup state") has the field
    // at 1.
    bool stateOn(const std::string& field) {
        const std::string out = run("popup state");
        const size_t hdr = out.find("*hdr,display_on,");
        const size_t dat = out.find("|*dat,", hdr);
        if (hdr == std::string::npos || dat == std::string::npos) return false;
        std::vector<std::string> names, values;
        auto split = [](const std::string& text, std::vector<std::string>* parts) {
            size_t at = 0;
            for (size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1) {
                parts->push_back(text.substr(at, comma - at));
            }
            parts->push_back(text.substr(at));
        };
        split(out.substr(hdr + 5, dat - hdr - 5), &names);
        split(out.substr(dat + 6, out.find_first_of("\r\n", dat) - dat - 6), &values);
        for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
            if (names[i] == field) return values[i] == "1";
        }
        return false;
    }
    // The popup manager hears some settings through the service thread, a
    // little after the console's line has run.
    bool waitStateOn(const std::string& field) {
        for (int i = 0; i < kSimPolls && !sim.exited; ++i) {
            if (stateOn(field)) return true;
            QxSim_Drain(&sim, 100);
        }
        return false;
    }
    // The store's clean-up runs on the service thread after the delete; the
    // table once it has no record left (or the last one read).
    std::vector<Reference> referencesOnceEmpty() {
        std::vector<Reference> refs;
        for (int i = 0; i < kSimPolls && !sim.exited; ++i) {
            refs = references();
            if (refs.empty()) break;
            QxSim_Drain(&sim, 100);
        }
        return refs;
    }
};

struct Look {
    std::string line;
    const char* shows;  // the popup it brings up
};

struct RefusedCase {
    const char* name;
    const char* popup;              // the record's popup
    std::vector<std::string> hold;  // what keeps it away
    const char* held;               // the field of "popup state" that says so
    std::string store;
    std::vector<std::string> release;
    std::vector<Look> looks;  // how a person then looks at the record
};

TEST_F(RecordRefsSim, RecordWhosePopupIsHeldBackKeepsNoReferenceAndIsDeletedAtOnce) {
    const RefusedCase cases[] = {
        // The centre is opened by hand afterwards and the notification
        // opened from its tile.
        {"notification under do not disturb",
         "Notif-Center",
         {"settings dnd 1"},
         "notif_suppressed",
         "swb ancs install_notif com.test Lunch Chat Soup Alice Reply 11",
         {"settings dnd 0"},
         {{"popup show 3", "Notif-Center"}, {"gfx txy 100 160 120", "NotifSingle"}}},
        {"call during a relax session",
         "Call",
         {"popup set_relax_in_prog 1"},
         "relax_in_prog",
         "swb ancs install_call Bob 1",
         {"popup set_relax_in_prog 0"},
         {}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t mark = sim.output.size();
        for (const std::string& line : c.hold) ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
        ASSERT_TRUE(waitStateOn(c.held)) << c.held;
        ASSERT_NE(std::string::npos, run(c.store).find("*dat,PASS")) << c.store;
        // The record's popup event went to the system application's queue
        // as it was stored; the queue's answer comes after it was handled.
        const std::string queue = run("popup queue");
        EXPECT_EQ(std::string::npos, queue.find(std::string(",") + c.popup + ",")) << queue;
        std::vector<Reference> refs = references();
        ASSERT_EQ(1u, refs.size()) << sim.output.substr(mark);
        EXPECT_EQ(0, refs[0].count) << "record " << refs[0].record << " after its popup was held back";
        for (const std::string& line : c.release) ASSERT_NE(std::string::npos, run(line).find("*dat,PASS")) << line;
        for (const Look& look : c.looks) {
            ASSERT_NE(std::string::npos, run(look.line).find("*dat,PASS")) << look.line;
            ASSERT_TRUE(Displayed(waitQueue(look.shows, true), look.shows)) << look.line;
        }
        // A reference given back twice is refused by the store, which says so.
        EXPECT_EQ(std::string::npos, sim.output.find("without a reference", mark)) << sim.output.substr(mark);
        // Its record carries the status as well ("*hdr,status,result").
        const std::string deleted =
            QxSim_WithoutLogRecords(QxSim_RunConsoleLineToPrompt(&sim, "swb rs deleteall", kSimCommandMs));
        ASSERT_NE(std::string::npos, deleted.find("*dat,0,PASS")) << deleted;
        refs = referencesOnceEmpty();
        for (const Reference& r : refs) {
            ADD_FAILURE() << "record " << r.record << " still stored, refcount " << r.count
                          << (r.delete_pending ? " (deletepending)" : "");
        }
        // A centre opened by hand stays, empty, until it is closed.
        if (!c.looks.empty()) {
            const std::string cleared = run("popup clear");
            ASSERT_NE(std::string::npos, cleared.find("*dat,PASS")) << cleared;
        }
    }
}

}  // namespace
