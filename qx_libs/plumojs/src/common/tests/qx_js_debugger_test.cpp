// Heap snapshots of a running JavaScript context: the document read back with a
// small CBOR reader of the test's own (header, items in groups of four, nodes
// before the edges that name them), what scripts' values look like in it, and
// the writer's type table and text cutting.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qx_libs/plumojs/src/common/qx_jcontext.h"
#include "qx_libs/plumojs/src/common/qx_js_debugger.h"
#include "qx_libs/plumojs/src/engine/qx_js_engine.h"
#include "tests/support/qx_test_js_env.h"

namespace {

// A decoded CBOR item: enough of the format for the snapshot document.
struct tItem {
    enum Kind { kUint, kText, kArray, kMap, kNull, kOther } kind = kOther;
    uint64_t number = 0;
    std::string text;
    std::vector<tItem> items;                        // array elements
    // A vector of pairs rather than a std::map, so the order in the document survives; Capture
    // checks that "meta" comes before "items".
    std::vector<std::pair<std::string, tItem>> map;  // text keys only
    // Set for arrays that end with a break byte instead of giving their length up front.
    bool open_length = false;
    // Returns the first entry with this key, or null when there is none. The pointer leads into
    // this item's own map, so it lasts no longer than the item.
    const tItem* Member(const std::string& key) const {
        for (const auto& m : map) {
            if (m.first == key) return &m.second;
        }
        return nullptr;
    }
};

// Recursive reader over a byte string: each Read consumes one complete item, nested ones included,
// and moves at_ past it.
class tReader {
public:
    explicit tReader(const std::string& bytes) : b_(bytes) {}
    // Returns false on cut-off input and on item types the switch does not handle, possibly
    // leaving out half filled. Arrays and maps append to out, so it has to be a fresh item.
    bool Read(tItem* out) {
        if (at_ >= b_.size()) return false;
        uint8_t head = static_cast<uint8_t>(b_[at_++]);
        // The top three bits give the major type, the low five the length information: 0x83 is
        // major 4 with info 3, an array of three elements.
        uint8_t major = head >> 5;
        uint8_t info = head & 31;
        // Null is major type 7, which the switch below rejects, so it has to be caught first.
        if (head == 0xF6) {
            out->kind = tItem::kNull;
            return true;
        }
        // Info 31 marks an array of open length. It carries no count, and Argument would refuse
        // it, so it is handled before that call.
        if (major == 4 && info == 31) {
            out->kind = tItem::kArray;
            out->open_length = true;
            while (at_ < b_.size() && static_cast<uint8_t>(b_[at_]) != 0xFF) {
                out->items.emplace_back();
                // The recursive call grows the child's vectors and not this one, so the pointer to
                // the last element stays valid while it is being filled.
                if (!Read(&out->items.back())) return false;
            }
            // Input that runs out before the 0xFF break byte is an error, not an implied end of
            // the array.
            if (at_ >= b_.size()) return false;
            ++at_;
            return true;
        }
        uint64_t n = 0;
        if (!Argument(info, &n)) return false;
        switch (major) {
            case 0:
                out->kind = tItem::kUint;
                out->number = n;
                return true;
            case 3:
                // Compares against the bytes left instead of computing at_ + n, which could wrap
                // around for a huge length. at_ is at most the size, so the subtraction cannot go
                // below zero.
                if (b_.size() - at_ < n) return false;
                out->kind = tItem::kText;
                out->text = b_.substr(at_, n);
                at_ += n;
                return true;
            case 4:
                out->kind = tItem::kArray;
                for (uint64_t i = 0; i < n; ++i) {
                    out->items.emplace_back();
                    if (!Read(&out->items.back())) return false;
                }
                return true;
            case 5:
                out->kind = tItem::kMap;
                for (uint64_t i = 0; i < n; ++i) {
                    tItem key, value;
                    // A key of another kind than text fails the whole read. Repeated keys are all
                    // kept, and Member then finds the first.
                    if (!Read(&key) || key.kind != tItem::kText || !Read(&value)) return false;
                    out->map.emplace_back(key.text, value);
                }
                return true;
            default: return false;
        }
    }
    bool AtEnd() const { return at_ == b_.size(); }

private:
    // Decodes the number that follows a head byte. Below 24 info is the value itself; 24 to 27
    // announce 1, 2, 4 or 8 big-endian bytes. For example 0x19 0x01 0x00 has info 25, reads two
    // bytes and yields 256. Other values of info fail.
    bool Argument(uint8_t info, uint64_t* n) {
        if (info < 24) {
            *n = info;
            return true;
        }
        int bytes = info == 24 ? 1 : info == 25 ? 2 : info == 26 ? 4 : info == 27 ? 8 : 0;
        if (bytes == 0 || b_.size() - at_ < static_cast<size_t>(bytes)) return false;
        *n = 0;
        for (int i = 0; i < bytes; ++i) *n = (*n << 8) | static_cast<uint8_t>(b_[at_++]);
        return true;
    }
    // A reference, not a copy: the string given to the constructor has to outlive the reader.
    const std::string& b_;
    size_t at_ = 0;
};

// type is an index into tSnapshot::types. repr can be a plain item or, for functions with a known
// place, an array of four: the id of a node with a text, line, column and the function's name.
struct tNode {
    uint64_t type;
    uint64_t size;
    tItem repr;
};
// from and to are node ids; name is null or the id of the node that holds the name.
struct tEdge {
    uint64_t type, from, to;
    tItem name;
};

// The snapshot read back, every item checked against the document's rules.
struct tSnapshot {
    // Keyed by node id. Indexing with an unknown id would insert an empty node, but Capture has
    // already required the ends of every edge to be present.
    std::map<uint64_t, tNode> nodes;
    std::vector<tEdge> edges;
    std::vector<std::string> types;

    // Gives an empty string for an edge without a name and also for one whose name node holds no
    // text.
    std::string Name(const tEdge& e) const {
        if (e.name.kind != tItem::kUint) return "";
        auto it = nodes.find(e.name.number);
        return it != nodes.end() && it->second.repr.kind == tItem::kText ? it->second.repr.text : "";
    }
    std::string Type(uint64_t index) const { return index < types.size() ? types[index] : "?"; }
    // Nodes of a type whose repr text is text.
    std::vector<uint64_t> Find(const std::string& type, const std::string& text) const {
        // Looks through the four-part repr of functions to its last entry, so closures are found
        // by name just like strings and objects. Ids come out in ascending order.
        std::vector<uint64_t> out;
        for (const auto& n : nodes) {
            const tItem& r = n.second.repr.kind == tItem::kArray && n.second.repr.items.size() == 4
                                 ? n.second.repr.items[3]
                                 : n.second.repr;
            if (Type(n.second.type) == type && r.kind == tItem::kText && r.text == text) out.push_back(n.first);
        }
        return out;
    }
    std::vector<tEdge> From(uint64_t id) const {
        std::vector<tEdge> out;
        for (const tEdge& e : edges) {
            if (e.from == id) out.push_back(e);
        }
        return out;
    }
};

bool ValidUtf8(const std::string& t) {
    for (size_t i = 0; i < t.size();) {
        const uint8_t c = static_cast<uint8_t>(t[i]);
        // The lead byte gives the length: 0x41 means 1, 0xC3 means 2, 0xE2 means 3 and 0xF0 means
        // 4. A stray continuation byte such as 0x80 matches none of them and yields 0, which
        // fails.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > t.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<uint8_t>(t[i + k]) & 0xC0) != 0x80) return false;
        }
        // Surrogates have no place in UTF-8.
        if (n == 3 && c == 0xED && static_cast<uint8_t>(t[i + 1]) >= 0xA0) return false;
        i += n;
    }
    return true;
}

// A file that cannot be opened gives an empty string, which the reader then refuses at its first
// byte.
std::string ReadHost(const std::string& path) {
    std::ifstream f(QxTestJsEnv_HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class JsHeapSnapshot : public ::testing::Test {
protected:
    void SetUp() override {
        QxTestJsEnv_Init();
        tQxJContextOptions options = {};
        options.api_version = {8, 2, 0, ""};
        options.main_script_path = strdup("./index.js");
        // A failed creation skips the test body, but googletest still runs TearDown, so the
        // destroy call is reached in that case too.
        ASSERT_EQ(kqx_ok, Qx_JContext_Create(&options));
    }
    void TearDown() override { Qx_JContext_Destroy(); }

    // Captures and reads the document; failures are reported as test failures.
    void Capture(tSnapshot* s) {
        ASSERT_TRUE(Qx_JsDebugger_CaptureHeapSnapshot("/private/data/heap.cbor"));
        const std::string bytes = ReadHost("/private/data/heap.cbor");
        tReader reader(bytes);
        tItem root;
        ASSERT_TRUE(reader.Read(&root));
        // Nothing may follow the root map, not even one extra byte.
        ASSERT_TRUE(reader.AtEnd());
        ASSERT_EQ(tItem::kMap, root.kind);
        ASSERT_EQ(2u, root.map.size());
        EXPECT_EQ("meta", root.map[0].first);
        EXPECT_EQ("items", root.map[1].first);
        const tItem& meta = root.map[0].second;
        ASSERT_EQ(3u, meta.map.size());
        // The position in this array is the type number that the items use, so the order matters
        // as much as the names.
        for (const tItem& t : meta.Member("types")->items) s->types.push_back(t.text);
        // One table serves both sorts of item: indices 0 to 7 are node types, 8 to 22 edge types.
        // "Hidden" (0) and "hidden" (8) differ in case alone.
        const std::vector<std::string> kTypes = {
            "Hidden",      "Array",         "String",         "Object",        "Code",         "Sourcemap",
            "Closure",     "Native",        "hidden",         "lexenv",        "prototype",    "bind",
            "this",        "bindargs",      "element",        "property",      "propertyname", "propertyget",
            "propertyset", "promiseresult", "promisefulfill", "promisereject", "scope"};
        EXPECT_EQ(kTypes, s->types);
        std::vector<std::string> fields;
        // Joins both lists so that one comparison covers them: the first three names belong to
        // nodes, the last three to edges. The type number that leads each group is not among them.
        for (const char* key : {"nodeFields", "edgeFields"}) {
            for (const tItem& t : meta.Member(key)->items) fields.push_back(t.text);
        }
        EXPECT_EQ((std::vector<std::string>{"id", "size", "repr", "from", "to", "name"}), fields);
        const tItem& items = root.map[1].second;
        ASSERT_TRUE(items.open_length);
        // The stream is flat: a type number and three fields per item, so any other remainder
        // means a group was cut or shifted.
        ASSERT_EQ(0u, items.items.size() % 4);
        for (size_t i = 0; i < items.items.size(); i += 4) {
            const tItem* g = &items.items[i];
            ASSERT_EQ(tItem::kUint, g[0].kind);
            ASSERT_LT(g[0].number, 23u);
            ASSERT_EQ(tItem::kUint, g[1].kind);
            ASSERT_EQ(tItem::kUint, g[2].kind);
            // The type number alone decides how the other three values are read: id, size, repr
            // for a node, or from, to, name for an edge.
            if (g[0].number < 8) {
                ASSERT_LE(g[1].number, 0xFFFFFFFFu);
                ASSERT_EQ(0u, s->nodes.count(g[1].number)) << "one node per item";
                s->nodes[g[1].number] = {g[0].number, g[2].number, g[3]};
            } else {
                // Edges only join nodes already written.
                ASSERT_EQ(1u, s->nodes.count(g[1].number));
                ASSERT_EQ(1u, s->nodes.count(g[2].number));
                // The name follows the same order rule as the two ends: its node has to be written
                // before the edge.
                ASSERT_TRUE(g[3].kind == tItem::kNull || (g[3].kind == tItem::kUint && s->nodes.count(g[3].number)));
                s->edges.push_back({g[0].number, g[1].number, g[2].number, g[3]});
            }
        }
    }
};

TEST_F(JsHeapSnapshot, ScriptValuesInTheDocument) {
    ASSERT_EQ("undefined",
              QxTestJsEnv_Eval("var greeting = 'hello from the script';"
                               "var store = new Map(); store.set('k', {kept: 1}); store.set({key: 2}, 'v');"
                               "var list = [{inList: true}];\n"
                               "function outer(a) { var box = {a: a}; return function inner() { return box; }; }"
                               "var made = outer(3);"
                               "var when = new Date(0);"
                               "var bytes = new Uint8Array(new ArrayBuffer(8));"
                               "var acc = {get g() { return 1; }};"
                               "undefined"));
    tSnapshot s;
    // A failed ASSERT inside Capture returns from Capture alone; the test goes on with whatever
    // was read up to then.
    Capture(&s);

    // A script's string is a String node with its text.
    ASSERT_EQ(1u, s.Find("String", "hello from the script").size());
    // The global object holds it under its name: a property edge named by a
    // String node.
    const uint64_t text = s.Find("String", "hello from the script")[0];
    bool named = false;
    for (const tEdge& e : s.edges) {
        named = named || (e.to == text && s.Type(e.type) == "property" && s.Name(e) == "greeting");
    }
    EXPECT_TRUE(named);

    // The Map is an object of its class; what it stores are its elements.
    std::vector<uint64_t> maps = s.Find("Object", "Map");
    ASSERT_FALSE(maps.empty());
    bool stored = false;
    for (uint64_t m : maps) {
        for (const tEdge& e : s.From(m)) {
            // An empty Name tells these entries from elements that carry a text name.
            stored = stored || (s.Type(e.type) == "element" && s.Name(e).empty());
        }
    }
    EXPECT_TRUE(stored);

    // Classes, arrays and functions.
    EXPECT_FALSE(s.Find("Object", "Date").empty());
    // The function objects of inner (the one outer made and the script's own)
    // carry where their code starts; the one outer made has its scope.
    std::vector<uint64_t> inner = s.Find("Closure", "inner");
    ASSERT_FALSE(inner.empty());
    bool scope = false;
    for (uint64_t f : inner) {
        const tItem& place = s.nodes[f].repr;
        ASSERT_EQ(tItem::kArray, place.kind);
        ASSERT_EQ(4u, place.items.size());
        ASSERT_EQ(tItem::kUint, place.items[0].kind);
        EXPECT_EQ(tItem::kText, s.nodes[place.items[0].number].repr.kind);
        EXPECT_EQ(2u, place.items[1].number) << "the function starts on the script's second line";
        // One closure with a scope edge is enough, because the list also holds the script's own
        // copy of inner, which need not have one.
        for (const tEdge& e : s.From(f)) scope = scope || s.Type(e.type) == "scope";
    }
    EXPECT_TRUE(scope);
    EXPECT_FALSE(s.Find("Native", "parseInt").empty());

    // Getters, prototypes, typed arrays.
    bool getter = false, prototype = false, buffer = false;
    for (const tEdge& e : s.edges) {
        getter = getter || s.Type(e.type) == "propertyget";
        prototype = prototype || s.Type(e.type) == "prototype";
        // The Uint8Array appears as an Array node, and its buffer is reached through an element
        // edge to the object of class ArrayBuffer.
        buffer = buffer || (s.Type(e.type) == "element" && s.Type(s.nodes[e.from].type) == "Array" &&
                            s.nodes[e.to].repr.kind == tItem::kText && s.nodes[e.to].repr.text == "ArrayBuffer");
    }
    EXPECT_TRUE(getter);
    EXPECT_TRUE(prototype);
    EXPECT_TRUE(buffer);
}

// A bound function leads to its target, its bound this and its arguments;
// a pending promise to the handlers of its reactions, a settled one to its
// result; functions carry the column where their code starts.
TEST_F(JsHeapSnapshot, BoundFunctionsPromiseReactionsAndColumns) {
    ASSERT_EQ("undefined",
              QxTestJsEnv_Eval("var self = {me: 1}; var extra = {arg: 2};\n"
                               "var target =        function aim(a, b) { return a; };\n"
                               "var justThis = target.bind(self); var withArgs = target.bind(self, extra, 3);\n"
                               "var pending = new Promise(function () {});"
                               " pending.then(function onOk() {}, function onBad() {});\n"
                               "var failed = Promise.reject(new RangeError('no')); failed.catch(function () {});"
                               "undefined"));
    tSnapshot s;
    Capture(&s);
    // Where each function's keyword stands (the function objects and the
    // code's own copies alike); bound functions have no place of their own.
    const struct {
        const char* name;
        uint64_t line, column;
    } places[] = {{"aim", 2, 21}, {"onOk", 4, 57}, {"onBad", 4, 77}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        // Counts the nodes that carried a place; without the final check the loop would pass even
        // if none did.
        size_t placed = 0;
        for (uint64_t f : s.Find("Closure", p.name)) {
            const tItem& place = s.nodes[f].repr;
            if (place.kind != tItem::kArray) continue;
            ++placed;
            ASSERT_EQ(4u, place.items.size());
            EXPECT_EQ(p.line, place.items[1].number);
            EXPECT_EQ(p.column, place.items[2].number);
        }
        EXPECT_GT(placed, 0u);
    }

    // Which edges of each kind leave the nodes of a type, by the repr of where they lead.
    auto kinds = [&](const std::string& from_type, const std::string& edge) {
        // A multiset, so that two edges to equal targets count twice: both justThis and withArgs
        // lead to aim. Each entry is the target's type, a colon and its text, with nothing after
        // the colon when it has no text.
        std::multiset<std::string> to;
        for (const tEdge& e : s.edges) {
            if (s.Type(e.type) != edge || s.Type(s.nodes[e.from].type) != from_type) continue;
            const tItem& r = s.nodes[e.to].repr;
            const tItem& text = r.kind == tItem::kArray && r.items.size() == 4 ? r.items[3] : r;
            to.insert(s.Type(s.nodes[e.to].type) + ":" + (text.kind == tItem::kText ? text.text : ""));
        }
        return to;
    };
    EXPECT_EQ((std::multiset<std::string>{"Closure:aim", "Closure:aim"}), kinds("Closure", "bind"));
    // Each bound function leads to its bound this, the one bound with
    // arguments to those as well; numbers are no heap items.
    EXPECT_EQ((std::multiset<std::string>{"Hidden:", "Hidden:"}), kinds("Closure", "this"));
    EXPECT_EQ((std::multiset<std::string>{"Hidden:"}), kinds("Closure", "bindargs"));
    // These sets are exact. failed was already rejected when catch was called, so its handler is
    // not waiting in the promise and must not appear beside onBad.
    EXPECT_EQ((std::multiset<std::string>{"Closure:onOk"}), kinds("Object", "promisefulfill"));
    EXPECT_EQ((std::multiset<std::string>{"Closure:onBad"}), kinds("Object", "promisereject"));
    EXPECT_EQ((std::multiset<std::string>{"Object:RangeError"}), kinds("Object", "promiseresult"));
}

TEST_F(JsHeapSnapshot, LongTextsAreCutOnCharacterBoundaries) {
    // The wide text repeats a 2-byte and a 3-byte character, 250 bytes in all. The name made of 40
    // two-byte characters takes 80 bytes, so property names have to be cut as well.
    ASSERT_EQ("undefined", QxTestJsEnv_Eval("var longAscii = 'x'.repeat(200);"
                                            "var longWide = '\\u00e9\\u20ac'.repeat(50);"
                                            "var rope = longAscii + String(Math.random());"
                                            "var names = {}; names['\\ud83d\\ude00smile'] = 1;"
                                            "names['\\u00e9'.repeat(40)] = 2; var lone = '\\ud800x';"
                                            "undefined"));
    tSnapshot s;
    Capture(&s);
    size_t ascii = 0, wide = 0;
    for (const auto& n : s.nodes) {
        if (s.Type(n.second.type) != "String" || n.second.repr.kind != tItem::kText) continue;
        const std::string& t = n.second.repr.text;
        // Every text stays inside its 64-byte item, in whole characters.
        EXPECT_LT(t.size(), 64u);
        EXPECT_TRUE(ValidUtf8(t)) << t;
        // The rope starts with the same 200 x characters, so its cut text holds nothing but x and
        // is counted too. The length limit keeps short strings of x out.
        if (!t.empty() && t.find_first_not_of('x') == std::string::npos && t.size() > 40) ++ascii;
        // Texts shorter than five bytes simply compare unequal here, the empty one included.
        if (t.compare(0, 5, "\xc3\xa9\xe2\x82\xac") == 0) {
            ++wide;
            // One pair of characters is 5 bytes, so a multiple of 5 means the text ends after a
            // complete pair; 60 bytes would be twelve pairs.
            EXPECT_EQ(0u, t.size() % 5) << "whole characters only";
        }
    }
    EXPECT_GE(ascii, 2u) << "the string and the rope built from it";
    EXPECT_GE(wide, 1u);
    // Property names the engine keeps as text come out as String nodes too.
    EXPECT_FALSE(s.Find("String", "\xf0\x9f\x98\x80smile").empty());
    EXPECT_FALSE(s.Find("String", "\xef\xbf\xbdx").empty()) << "a lone surrogate becomes U+FFFD";
}

TEST_F(JsHeapSnapshot, AnUnwritableFileFails) {
    // The parent folder does not exist, and the failure has to come back as the return value.
    EXPECT_FALSE(Qx_JsDebugger_CaptureHeapSnapshot("/private/data/no/such/folder/heap.cbor"));
}

TEST(JsHeapSnapshotTable, EveryWalkTypeHasAName) {
    const struct {
        // Selects which of the two lookup functions translates walk. Numbers without a type of
        // their own, 99 for nodes and 16 for edges, fall back to the hidden type of their sort.
        bool edge;
        uint32_t walk;
        const char* name;
    } kCases[] = {
        {false, kqx_js_heap_node_hidden, "Hidden"},
        {false, kqx_js_heap_node_string, "String"},
        {false, kqx_js_heap_node_native, "Native"},
        {false, 99, "Hidden"},
        {true, kqx_js_heap_edge_hidden, "hidden"},
        {true, kqx_js_heap_edge_property, "property"},
        {true, kqx_js_heap_edge_promisereject, "promisereject"},
        {true, 14, "element"},  // a Map's stored values
        {true, kqx_js_heap_edge_scope, "scope"},
        {true, 16, "hidden"},
    };
    for (const auto& c : kCases) {
        uint32_t index = c.edge ? Qx_JsDebugger_EdgeTypeIndex(c.walk) : Qx_JsDebugger_NodeTypeIndex(c.walk);
        // Has to stop the test before the next line uses index, which would otherwise read past
        // the end of the name table.
        ASSERT_LT(index, kQxJsSnapshotTypeCount);
        EXPECT_STREQ(c.name, kQxJsSnapshotTypeNames[index]) << c.walk;
    }
}

TEST(JsHeapSnapshotTable, TextsAreCutAfterAWholeCharacter) {
    const struct {
        const char* text;
        uint32_t room;
        // room and kept are bytes, not characters. "a" plus a two-byte character is 3 bytes: with
        // room for 2 the second character would be split, so 1 byte is kept; with room for 3
        // everything stays. A four-byte character with room for 3 leaves nothing.
        uint32_t kept;
    } kCases[] = {
        {"abc", 5, 3},
        {"abc", 2, 2},
        {"a\xc3\xa9", 2, 1},
        {"a\xc3\xa9", 3, 3},
        {"\xe2\x82\xac\xe2\x82\xac", 5, 3},
        {"\xf0\x9f\x98\x80", 3, 0},
        {"", 0, 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.kept, Qx_JsDebugger_CutUtf8(c.text, static_cast<uint32_t>(strlen(c.text)), c.room)) << c.text;
    }
}

}  // namespace
