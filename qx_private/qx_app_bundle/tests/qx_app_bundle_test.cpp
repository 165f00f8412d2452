// Application packages: opening and refusing archives, the manifest's answers,
// the file walk with its inflation and CRC checks, and the partial-update list.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_app_bundle/qx_app_bundle.h"
#include "qx_private/qx_app_bundle/qx_app_bundle_zip.h"
#include "qx_private/qx_util/qx_uuid.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_zip.h"
#include "tests/support/qx_test_fatal.h"

namespace {

// Packs four letters into one number, the first letter in the top byte, so "enus" becomes
// 0x656E7573. It reads s[0] to s[3] without checking the length, so the text must have at least
// four characters.
constexpr uint32_t Loc(const char* s) {
    return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
           (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

// Looks at the raw bytes of the record, padding included, and not at its fields. A record must
// therefore be zeroed in full before it is handed to an open whose refusal is checked here; a
// field that an unsuccessful open left set, or a stray padding byte, makes the answer false.
bool IsCleared(const tQxAppBundle& bundle) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&bundle);
    for (size_t i = 0; i < sizeof(bundle); ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// Shared input whose exact text matters: its length is part of the expected total size. The list
// of permissions has an unknown name between two known ones, to show that the names after it are
// still taken up, and the two locale members differ in form, one with a region and one with a
// language only.
const char kFullManifest[] = R"({
  "uuid": "0123abcd-0000-4000-8000-00000000beef",
  "name": "Weather Pal",
  "buildId": "0x0000000100000002",
  "apiVersion": "1.4.2",
  "appType": "clockface",
  "requestedPermissions": ["access_activity", "no_such_thing", "access_exercise", "access_internet"],
  "i18n": {"en-us": {"name": "Weather"}, "de": {"name": "Wetter"}},
  "iconFile": "images/icon.png",
  "wipeColor": "#ff8800",
  "developerProfileId": "fedcba98-7654-3210-0123-456789abcdef",
  "appClusters": ["weatherCluster", "second"],
  "hidden": true
})";

class AppBundleTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests write and open their archives
    // through virtual paths, so the virtual file system has to be up before any of them starts.
    static void SetUpTestSuite() {
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
    }

    // Closes what a test left open, also when an ASSERT ended it early. Refused opens leave the
    // type at none and are passed over. Only records made through Open() are known here; a test
    // that declares its own record on the stack has to close it itself.
    void TearDown() override {
        for (tQxAppBundle& b : bundles_) {
            if (b.type != kqx_app_bundle_type_none) {
                Qx_AppBundle_Close(&b);
            }
        }
    }

    // Writes an archive to a fresh virtual path (kept alive for the bundle) and gives the path.
    const char* Write(const std::string& bytes) {
        // The number is the count of paths before this one is added, so the first archive is
        // pkg0.zip and the next pkg1.zip. Two archives of one test never share a path, and a
        // bundle that is still open keeps its own file.
        paths_.push_back("/system/cache/pkg" + std::to_string(paths_.size()) + ".zip");
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. After a failed write the path is still handed out, and the
        // open that follows reports its own status.
        EXPECT_TRUE(QxTestZip_WriteVirtual(paths_.back(), bytes));
        return paths_.back().c_str();
    }

    // Builds the archive, writes it and opens it into a new record. *out is set before the open,
    // so the caller can look at the record after a refusal too; the returned status alone says
    // whether it holds an open bundle.
    eQxStatus Open(const std::vector<QxTestZipMember>& members, tQxAppBundle** out, const std::string& comment = "") {
        bundles_.emplace_back();
        // Zeroes the padding as well as the fields, which IsCleared() depends on.
        std::memset(&bundles_.back(), 0, sizeof(tQxAppBundle));
        *out = &bundles_.back();
        return Qx_AppBundle_Open(Write(QxTestZip_Build(members, comment)), *out);
    }

    // For tests where the manifest is the only member. A failed open is reported but does not stop
    // the test, and the returned pointer then leads to a record that is not open.
    tQxAppBundle* OpenManifest(const std::string& manifest) {
        tQxAppBundle* b = nullptr;
        EXPECT_EQ(Open({{"manifest.json", manifest}}, &b), kqx_ok);
        return b;
    }

    // Both containers are deques because adding at the end of a deque leaves the existing elements
    // in place. The tests hold pointers to records, and Write() gives out pointers to the text of
    // paths; a vector would move its elements as it grew and leave those pointers dangling.
    std::deque<std::string> paths_;
    std::deque<tQxAppBundle> bundles_;
};

}  // namespace

TEST_F(AppBundleTest, FullManifestAnswersEveryOperation) {
    tQxAppBundle* b = nullptr;
    // The third field of a member chooses deflate, so the icon with false is stored as it is while
    // the manifest and the script are deflated. The entry with the trailing slash is a folder.
    ASSERT_EQ(Open({{"manifest.json", kFullManifest},
                    {"images/", ""},
                    {"images/icon.png", std::string(300, 'x'), false},
                    {"main.js", "console.log('hi');"}},
                   &b),
              kqx_ok);
    EXPECT_EQ(b->type, kqx_app_bundle_type_zip);

    char text[128];
    ASSERT_EQ(Qx_AppBundle_GetName(b, text), kqx_ok);
    EXPECT_STREQ(text, "Weather Pal");

    uint8_t uuid[16];
    uint8_t want[16];
    ASSERT_EQ(Qx_AppBundle_GetUuid(b, uuid), kqx_ok);
    ASSERT_TRUE(Qx_Uuid_FromString("0123abcd-0000-4000-8000-00000000beef", want));
    EXPECT_EQ(std::memcmp(uuid, want, 16), 0);

    tQxAppVersion version = {};
    ASSERT_EQ(Qx_AppBundle_GetApiVersion(b, &version), kqx_ok);
    EXPECT_EQ(version.major, 1);
    EXPECT_EQ(version.minor, 4);
    EXPECT_EQ(version.patch, 2);

    // Starts at 99 so that the 0 below must have been written by the call: a manifest without a
    // revision answers 0 with an ok status, and not a missing key.
    uint32_t u32 = 99;
    EXPECT_EQ(Qx_AppBundle_GetRevision(b, &u32), kqx_ok);
    EXPECT_EQ(u32, 0u);
    uint64_t build_id = 0;
    ASSERT_EQ(Qx_AppBundle_GetBuildId(b, &build_id), kqx_ok);
    // The value needs more than 32 bits. A conversion that dropped the upper half would give 2.
    EXPECT_EQ(build_id, 0x0000000100000002ull);
    ASSERT_EQ(Qx_AppBundle_GetAppType(b, &u32), kqx_ok);
    EXPECT_EQ(u32, kqx_app_type_clockface);

    uint8_t flag = 0;
    EXPECT_EQ(Qx_AppBundle_IsJsApp(b, &flag), kqx_ok);
    EXPECT_EQ(flag, 1);
    // The manifest says hidden is true, yet the general query has nothing to answer for a ZIP
    // package. The value is reached only through the ZIP reader's own function, checked on the
    // next line.
    EXPECT_EQ(Qx_AppBundle_IsHidden(b, &flag), kqx_nothing_to_do) << "the hidden key has no operation";
    EXPECT_EQ(Qx_AppBundleZip_GetHiddenKey(b), 1);
    EXPECT_EQ(Qx_AppBundle_GetContentKinds(b, &flag), kqx_ok);
    EXPECT_EQ(flag, 0x14);
    EXPECT_EQ(Qx_AppBundle_IsLocaleIndependent(b, &flag), kqx_ok);
    EXPECT_EQ(flag, 1);

    ASSERT_EQ(Qx_AppBundle_GetDisplayName(b, Loc("enus"), text), kqx_ok);
    EXPECT_STREQ(text, "Weather");
    // There is no member "de-de", so the lookup goes on to the language alone and finds "de". The
    // next query, for French, finds neither form and ends at the top-level name.
    ASSERT_EQ(Qx_AppBundle_GetDisplayName(b, Loc("dede"), text), kqx_ok);
    EXPECT_STREQ(text, "Wetter") << "the language-only member answers";
    ASSERT_EQ(Qx_AppBundle_GetDisplayName(b, Loc("frfr"), text), kqx_ok);
    EXPECT_STREQ(text, "Weather Pal") << "no member: the package name";

    ASSERT_EQ(Qx_AppBundle_GetLocaleCount(b, &u32), kqx_ok);
    ASSERT_EQ(u32, 2u);
    uint32_t codes[2] = {};
    // The count passed in must equal the number of locales, not merely be large enough. The array
    // has room for two codes, so this refusal also has to come before a third one is written.
    EXPECT_EQ(Qx_AppBundle_GetLocales(b, 3, codes), kqx_error) << "a count that differs is refused";
    ASSERT_EQ(Qx_AppBundle_GetLocales(b, 2, codes), kqx_ok);
    EXPECT_EQ(codes[0], Loc("enus"));
    // A language without a region fills only the upper two bytes and leaves the lower two zero:
    // "de" gives 0x64650000. It is therefore a different code from Loc("dede").
    EXPECT_EQ(codes[1], (uint32_t{'d'} << 24) | (uint32_t{'e'} << 16));

    tQxAppComponent components[QX_APP_BUNDLE_MAX_COMPONENTS];
    // Starts at 7 so that the 0 below shows that the count is written even when there are no
    // components.
    u32 = 7;
    EXPECT_EQ(Qx_AppBundle_GetComponents(b, components, &u32), kqx_ok);
    EXPECT_EQ(u32, 0u);

    tQxAppStoresSpec stores;
    ASSERT_EQ(Qx_AppBundle_GetStores(b, &stores), kqx_ok);
    EXPECT_EQ(stores.kv_store, 0u);
    ASSERT_EQ(stores.count, 1u) << "access_exercise asks for the exercise data store";
    EXPECT_EQ(stores.entries[0].store_id, 901u);
    EXPECT_EQ(stores.entries[0].first, 282u);
    EXPECT_EQ(stores.entries[0].second, 111000u);
    EXPECT_EQ(stores.entries[0].record_size, 37);

    tQxPermissionSet granted;
    ASSERT_EQ(Qx_AppBundle_GetGrantedPermissions(b, &granted), kqx_ok);
    EXPECT_EQ(granted.version, 1u);
    // These numbers are not the ids used for the request below: access_location, for example, is
    // 15 in the granted set and 4 in the requested one. Number 15 is absent here because this
    // manifest does not ask for it. The granted set also holds defaults that need no request, such
    // as 7.
    for (uint32_t n : {10u, 24u, 3u, 30u, 7u, 63u}) {
        EXPECT_TRUE(Qxsys_Permissions_Has(&granted, n)) << n;
    }
    EXPECT_FALSE(Qxsys_Permissions_Has(&granted, 15));
    tQxPermissionRequest requested;
    ASSERT_EQ(Qx_AppBundle_GetRequestedPermissions(b, &requested), kqx_ok);
    for (uint32_t id = 0; id < 20; ++id) {
        // Compares presence with an exact list, so an id too many fails as well as one too few.
        // The three known permissions set 2, 5 and 8; the unknown name sets nothing from 0 to 19
        // and does not make the call fail.
        EXPECT_EQ(Qxsys_Permissions_RequestedHas(&requested, id), id == 2 || id == 8 || id == 5) << id;
    }

    ASSERT_EQ(Qx_AppBundle_GetIconFile(b, text), kqx_ok);
    EXPECT_STREQ(text, "images/icon.png");
    ASSERT_EQ(Qx_AppBundle_GetWipeColor(b, text), kqx_ok);
    EXPECT_STREQ(text, "#ff8800");
    ASSERT_EQ(Qx_AppBundle_GetDeveloperProfileId(b, uuid), kqx_ok);
    ASSERT_TRUE(Qx_Uuid_FromString("fedcba98-7654-3210-0123-456789abcdef", want));
    EXPECT_EQ(std::memcmp(uuid, want, 16), 0);
    ASSERT_EQ(Qx_AppBundle_GetAppClusters(b, text), kqx_ok);
    // Only the first element of the array is given; "second" is not.
    EXPECT_STREQ(text, "weatherCluster");

    EXPECT_EQ(Qx_AppBundle_GetFileCount(b), 3u) << "the folder entry is not a file";
    // The sum is of the uncompressed sizes: the manifest text, the 300 bytes of the icon and the
    // 18 characters of the script. The folder entry adds nothing.
    EXPECT_EQ(Qx_AppBundle_GetTotalSize(b), std::strlen(kFullManifest) + 300 + 18);

    tQxDriverInfo info;
    // Filled with a pattern so that the zeros below must come from the call. Even when the key is
    // not found, the caller gets a zero tag value and length instead of what was in its memory
    // before.
    std::memset(&info, 0xAB, sizeof(info));
    EXPECT_EQ(Qx_AppBundle_GetDriverInfo(b, &info), kqx_kv_key_not_found);
    EXPECT_EQ(info.tag2_value, 0u);
    EXPECT_EQ(info.data_length, 0u);
    EXPECT_EQ(Qx_AppBundle_ForEachPartialDelete(b, nullptr, nullptr), kqx_not_found) << "not a partial package";
    EXPECT_EQ(Qx_AppBundle_WriteImage(b, "/system/cache/img", 0, "wb"), kqx_not_implemented);
}

TEST_F(AppBundleTest, TopLevelNameWinsOverEarlierNestedName) {
    // The inner "name" stands first in the text, so a search that took the first key of that
    // spelling at any depth would answer "Nested". The key has to be matched at the outermost
    // level.
    tQxAppBundle* b = OpenManifest(R"({"i18n": {"en": {"name": "Nested"}}, "uuid": "x", "name": "Top"})");
    char name[QX_APP_BUNDLE_NAME_SIZE];
    ASSERT_EQ(Qx_AppBundle_GetName(b, name), kqx_ok);
    EXPECT_STREQ(name, "Top");
}

// Each row changes one thing about a package that would open otherwise. Besides the status, every
// refusal is checked for leaving the record empty, because callers may use the same record for the
// next open.
TEST_F(AppBundleTest, OpenRefusesWhatThePackageFormatDoesNotAllow) {
    struct Case {
        const char* what;
        std::vector<QxTestZipMember> members;
        std::string comment;
        eQxStatus expected;
    };
    const std::string m = R"({"name":"x"})";
    // After name and content, a member's fields choose deflate, set header flag bits and make the
    // recorded CRC wrong. Names are judged by component: "a/..b/..." passes because no component
    // is exactly "." or "..". The byte rows are forms a lax decoder would accept: C0 AF would
    // become 0x2F, a slash; ED A0 80 would be U+D800; F4 90 80 80 would be U+110000. The NUL row
    // gives its length of 3, since a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {"plain package", {{"manifest.json", m}}, "", kqx_ok},
        {"archive comment", {{"manifest.json", m}}, "hello", kqx_error},
        {"stored member with a wrong CRC", {{"manifest.json", m, false, 0, 1}}, "", kqx_error},
        {"deflated member with a wrong CRC opens (checked when read)", {{"manifest.json", m, true, 0, 1}}, "", kqx_ok},
        {"encrypted flag", {{"manifest.json", m, true, 0x0001}}, "", kqx_error},
        {"data-descriptor flag", {{"manifest.json", m, true, 0x0008}}, "", kqx_error},
        {"UTF-8 names flag", {{"manifest.json", m, true, 0x0800}}, "", kqx_ok},
        {"parent component", {{"manifest.json", m}, {"../evil", "x"}}, "", kqx_error},
        {"parent component inside", {{"manifest.json", m}, {"a/../../evil", "x"}}, "", kqx_error},
        {"parent component at the end", {{"manifest.json", m}, {"a/..", "x"}}, "", kqx_error},
        {"absolute name", {{"manifest.json", m}, {"/etc/x", "x"}}, "", kqx_error},
        {"backslash", {{"manifest.json", m}, {"a\\..\\b", "x"}}, "", kqx_error},
        {"NUL in the name", {{"manifest.json", m}, {std::string("a\0b", 3), "x"}}, "", kqx_error},
        {"empty name", {{"manifest.json", m}, {"", "x"}}, "", kqx_error},
        {"parent hidden past the kept 63 bytes",
         {{"manifest.json", m}, {std::string(70, 'a') + "/../../x", "x"}},
         "",
         kqx_error},
        {"dots that are not a parent", {{"manifest.json", m}, {"a/..b/...", "x"}, {"..c", "y"}}, "", kqx_ok},
        {"a dot component", {{"manifest.json", m}, {"./a.js", "x"}}, "", kqx_error},
        {"a dot component at the end", {{"manifest.json", m}, {"a/.", "x"}}, "", kqx_error},
        {"an empty component", {{"manifest.json", m}, {"a//b.js", "x"}}, "", kqx_error},
        {"a folder entry and a file in it", {{"manifest.json", m}, {"res/", ""}, {"res/a.js", "x"}}, "", kqx_ok},
        {"names in UTF-8 of two, three and four bytes",
         {{"manifest.json", m}, {"res/caf\xc3\xa9.js", "x"}, {"\xe6\x97\xa5.txt", "y"}, {"\xf0\x9f\x98\x80", "z"}},
         "",
         kqx_ok},
        {"a control character", {{"manifest.json", m}, {"a\x1b.js", "x"}}, "", kqx_error},
        {"a DEL character", {{"manifest.json", m}, {"a\x7f.js", "x"}}, "", kqx_error},
        {"a byte that starts no UTF-8 sequence", {{"manifest.json", m}, {"a\xff.js", "x"}}, "", kqx_error},
        {"an overlong slash", {{"manifest.json", m}, {"a\xc0\xaf.js", "x"}}, "", kqx_error},
        {"a surrogate", {{"manifest.json", m}, {"a\xed\xa0\x80.js", "x"}}, "", kqx_error},
        {"past U+10FFFF", {{"manifest.json", m}, {"a\xf4\x90\x80\x80.js", "x"}}, "", kqx_error},
        {"a sequence cut short", {{"manifest.json", m}, {"a\xc3", "x"}}, "", kqx_error},
        {"two manifests", {{"manifest.json", m}, {"manifest.json", R"({"name":"y"})"}}, "", kqx_error},
        {"a file twice", {{"manifest.json", m}, {"a.js", "1"}, {"b.js", "2"}, {"a.js", "3"}}, "", kqx_error},
    };
    // What an archiver on a Unix host records as the member's kind.
    std::vector<Case> kinds;
    // The modes are octal, and their upper digits hold the kind of file. 0120777 is a symbolic
    // link, 0010644 a pipe, 0020644 a character device and 0100644 a regular file; 0644 has
    // permission bits alone.
    for (const auto& kind : {std::pair<const char*, uint32_t>{"a link", 0120777},
                             {"a pipe", 0010644},
                             {"a device", 0020644},
                             {"a plain file", 0100644},
                             {"no kind given", 0644}}) {
        // For a link, an archive keeps the target path as the member's data, so this content is
        // what such an entry would point to. The name is an ordinary one, which leaves the mode as
        // the only reason for a refusal.
        QxTestZipMember member{"res/a.js", "/etc/passwd"};
        member.unix_mode = kind.second;
        // 0170000 masks out the kind. 0100644 leaves 0100000 and 0644 leaves 0, which are both
        // accepted; 0120777 leaves 0120000, which is not.
        const bool plain = (kind.second & 0170000) == 0100000 || (kind.second & 0170000) == 0;
        kinds.push_back({kind.first, {{"manifest.json", m}, member}, "", plain ? kqx_ok : kqx_error});
    }
    std::vector<Case> all = cases;
    all.insert(all.end(), kinds.begin(), kinds.end());
    for (const Case& c : all) {
        tQxAppBundle* b = nullptr;
        EXPECT_EQ(Open(c.members, &b, c.comment), c.expected) << c.what;
        if (c.expected != kqx_ok) {
            // A zeroed record has type none, so TearDown() passes over it.
            EXPECT_TRUE(IsCleared(*b)) << c.what;
        }
    }
}

TEST_F(AppBundleTest, OpenRangeArgumentsAndFormats) {
    const std::string zip = QxTestZip_Build({{"manifest.json", R"({"name":"x"})"}});
    const char* path = Write(zip);
    tQxAppBundle b = {};
    // The limit itself belongs to the allowed range, and this is one byte past it. The three
    // argument checks have a status of their own, apart from the kqx_error given for a file that
    // cannot be used.
    EXPECT_EQ(Qx_AppBundle_OpenRange(path, 0, QX_APP_BUNDLE_MAX_LENGTH + 1, &b), kqx_invalid_param);
    EXPECT_EQ(Qx_AppBundle_OpenRange(nullptr, 0, 100, &b), kqx_invalid_param);
    EXPECT_EQ(Qx_AppBundle_OpenRange(path, 0, 100, nullptr), kqx_invalid_param);
    // The offset equals the size of the file, so the range starts exactly at its end and holds no
    // bytes.
    EXPECT_EQ(Qx_AppBundle_OpenRange(path, static_cast<uint32_t>(zip.size()), 100, &b), kqx_error);
    EXPECT_TRUE(IsCleared(b));
    EXPECT_EQ(Qx_AppBundle_Open("/system/cache/missing.zip", &b), kqx_error);

    // The same record can be opened here only because each refusal above left it empty; opening
    // into a record that holds a file is fatal. Ten bytes are fewer than the 22 of a ZIP end
    // record, so an ok for a range does not show that the archive's directory is in it.
    ASSERT_EQ(Qx_AppBundle_OpenRange(path, 0, 10, &b), kqx_ok);
    EXPECT_EQ(b.length, 10u) << "the requested maximum limits the length";
    EXPECT_EQ(Qx_AppBundle_Close(&b), kqx_ok);

    // The literal is split because a hexadecimal escape takes every hex digit that follows: in
    // "\x7fELF" the E would become part of the number. Joined as two pieces, the text is the byte
    // 0x7F and the letters ELF.
    std::string elf =
        "\x7f"
        "ELF";
    elf += std::string(200, '\1');
    tQxAppBundle e;
    std::memset(&e, 0, sizeof(e));
    // A file that starts as an ELF image gets a different status from a refused ZIP, so a caller
    // can tell the two apart.
    EXPECT_EQ(Qx_AppBundle_Open(Write(elf), &e), kqx_object_unavailable);
    EXPECT_TRUE(IsCleared(e));
}

TEST_F(AppBundleTest, NestedBundleNeedsAProgramDataSection) {
    // The image is 64 bytes long: four of magic and 60 zeros. The offsets in the table are chosen
    // against that length.
    std::string image =
        "\x7f"
        "ELF";
    image += std::string(60, '\0');
    // The parent is filled in by hand with a path and an offset and is never opened, so there is
    // nothing to close in it.
    tQxAppBundle parent = {};
    parent.path = Write(image);
    parent.offset = 0;
    struct Case {
        const char* what;
        uint32_t type;
        uint32_t offset;
        eQxStatus expected;
    };
    // In an ELF section header type 1 is program data and type 8 a section without bytes in the
    // file. Offset 16 lies inside the image but finds only zeros there, so the section is
    // acceptable and its content is not, which gives the different status. Offset 64 is the end of
    // the image, where no byte is left.
    const std::vector<Case> cases = {
        {"not program data", 8, 16, kqx_error},
        {"offset 0", 1, 0, kqx_error},
        {"program data that is no package", 1, 16, kqx_object_unavailable},
        {"program data past the end", 1, 64, kqx_error},
    };
    for (const Case& c : cases) {
        // Ten 32-bit words laid out as an ELF section header: word 1 is the type, word 4 the
        // offset and word 5 the size, here 32.
        const uint32_t header[10] = {0, c.type, 0, 0, c.offset, 32, 0, 0, 0, 0};
        tQxAppBundle nested = {};
        EXPECT_EQ(Qx_AppBundle_OpenNested(&parent, header, &nested), c.expected) << c.what;
        EXPECT_TRUE(IsCleared(nested)) << c.what;
    }
    tQxAppBundle nested = {};
    // The record also serves as the header argument just to have a pointer that is not null, so
    // the missing parent is the only invalid argument.
    EXPECT_EQ(Qx_AppBundle_OpenNested(nullptr, &nested, &nested), kqx_invalid_param);
}

TEST_F(AppBundleTest, OpeningIntoARecordHoldingAFileIsFatal) {
    const char* path = Write(QxTestZip_Build({{"manifest.json", "{}"}}));
    tQxAppBundle b = {};
    ASSERT_EQ(Qx_AppBundle_Open(path, &b), kqx_ok);
    // The statement runs in a child process, which is the one that dies. In this process the
    // record still holds the file from the first open, so it is closed below.
    EXPECT_DEATH(Qx_AppBundle_Open(path, &b), QX_TEST_FATAL_AT("qx_app_bundle.cpp", 1));
    Qx_AppBundle_Close(&b);
}

TEST_F(AppBundleTest, ClosedBundleAnswersNothing) {
    tQxAppBundle b = {};
    EXPECT_EQ(Qx_AppBundle_Close(&b), kqx_ok) << "closing a never-opened record is harmless";
    EXPECT_TRUE(IsCleared(b));
    char text[256];
    uint8_t bytes[16];
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    tQxAppVersion version;
    tQxAppComponent components[QX_APP_BUNDLE_MAX_COMPONENTS];
    tQxAppStoresSpec stores;
    tQxPermissionSet granted;
    tQxPermissionRequest requested;
    tQxDriverInfo info;
    // Each call is wrapped so that one loop can run them all with valid output pointers. The
    // closed bundle is then the only thing they can object to, and the index in the message tells
    // which call it was.
    const std::vector<std::function<eQxStatus()>> calls = {
        [&] { return Qx_AppBundle_GetName(&b, text); },
        [&] { return Qx_AppBundle_GetUuid(&b, bytes); },
        [&] { return Qx_AppBundle_GetApiVersion(&b, &version); },
        [&] { return Qx_AppBundle_GetRevision(&b, &u32); },
        [&] { return Qx_AppBundle_GetBuildId(&b, &u64); },
        [&] { return Qx_AppBundle_GetAppType(&b, &u32); },
        [&] { return Qx_AppBundle_IsJsApp(&b, bytes); },
        [&] { return Qx_AppBundle_IsHidden(&b, bytes); },
        [&] { return Qx_AppBundle_GetContentKinds(&b, bytes); },
        [&] { return Qx_AppBundle_GetDisplayName(&b, Loc("enus"), text); },
        [&] { return Qx_AppBundle_GetLocaleCount(&b, &u32); },
        [&] { return Qx_AppBundle_GetLocales(&b, 1, &u32); },
        [&] { return Qx_AppBundle_IsLocaleIndependent(&b, bytes); },
        [&] { return Qx_AppBundle_GetComponents(&b, components, &u32); },
        [&] { return Qx_AppBundle_GetStores(&b, &stores); },
        [&] { return Qx_AppBundle_GetGrantedPermissions(&b, &granted); },
        [&] { return Qx_AppBundle_GetRequestedPermissions(&b, &requested); },
        [&] { return Qx_AppBundle_GetIconFile(&b, text); },
        [&] { return Qx_AppBundle_GetWipeColor(&b, text); },
        [&] { return Qx_AppBundle_GetDeveloperProfileId(&b, bytes); },
        [&] { return Qx_AppBundle_GetAppClusters(&b, text); },
        [&] { return Qx_AppBundle_GetDriverInfo(&b, &info); },
        [&] { return Qx_AppBundle_ForEachPartialDelete(&b, nullptr, nullptr); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        // The partial-delete query answers kqx_error here, while an open package without a list
        // answers kqx_not_found. A closed bundle cannot be mistaken for a complete package.
        EXPECT_EQ(calls[i](), kqx_error) << "dispatcher " << i;
    }
    EXPECT_EQ(Qx_AppBundle_GetFileCount(&b), 0u);
    tQxAppBundleFileInfo file;
    // No file is given out, so the record stays unfilled. The read below must answer from the
    // state of the bundle before it looks at anything in that record.
    EXPECT_FALSE(Qx_AppBundle_NextFile(&b, &file));
    EXPECT_EQ(Qx_AppBundle_ReadFile(&b, &file, 0, 1, text), kqx_nothing_to_do);
}

TEST_F(AppBundleTest, ManifestValues) {
    struct Case {
        const char* what;
        std::string manifest;
        std::function<void(tQxAppBundle*)> check;
    };
    // Builds valid JSON of exactly 2048 bytes. The opening text has 23 characters and the closing
    // quote and brace take 2, so 2023 letters of padding go between them.
    const std::string padding_2048 = [] {
        std::string m = R"({"name":"Exact","pad":")";
        m += std::string(2048 - m.size() - 2, 'p');
        return m + "\"}";
    }();
    const std::vector<Case> cases = {
        {"a manifest of 2048 bytes is read", padding_2048,
         [](tQxAppBundle* b) {
             char name[QX_APP_BUNDLE_NAME_SIZE];
             EXPECT_EQ(Qx_AppBundle_GetName(b, name), kqx_ok);
             EXPECT_STREQ(name, "Exact");
         }},
        {"a manifest of 2049 bytes is refused, but the type still answers", padding_2048 + " ",
         [](tQxAppBundle* b) {
             char name[QX_APP_BUNDLE_NAME_SIZE];
             tQxAppVersion v;
             tQxPermissionSet granted;
             uint32_t type = 0;
             // One space more is still valid JSON, so only the length causes the refusal. Values
             // taken from the text then fail, while the type falls back to an ordinary app with an
             // ok status; that ok does not show that the manifest could be read.
             EXPECT_EQ(Qx_AppBundle_GetName(b, name), kqx_error);
             EXPECT_EQ(Qx_AppBundle_GetApiVersion(b, &v), kqx_error);
             EXPECT_EQ(Qx_AppBundle_GetGrantedPermissions(b, &granted), kqx_error);
             EXPECT_EQ(Qx_AppBundle_GetAppType(b, &type), kqx_ok);
             EXPECT_EQ(type, kqx_app_type_app);
         }},
        {"apiVersion of two numbers", R"({"apiVersion":"2.0"})",
         [](tQxAppBundle* b) {
             tQxAppVersion v;
             // All three parts are required; a missing patch is not taken as 0.
             EXPECT_EQ(Qx_AppBundle_GetApiVersion(b, &v), kqx_kv_invalid_length);
         }},
        {"apiVersion part past 16 bits", R"({"apiVersion":"70000.1.1"})",
         [](tQxAppBundle* b) {
             tQxAppVersion v;
             // 70000 is above 65535, the most that 16 bits hold. Cut to 16 bits it would turn into
             // 4464, so it is refused instead.
             EXPECT_EQ(Qx_AppBundle_GetApiVersion(b, &v), kqx_kv_invalid_length);
         }},
        {"apiVersion of the largest parts", R"({"apiVersion":"65535.0.65535"})",
         [](tQxAppBundle* b) {
             tQxAppVersion v;
             EXPECT_EQ(Qx_AppBundle_GetApiVersion(b, &v), kqx_ok);
             EXPECT_EQ(v.major, 65535);
             EXPECT_EQ(v.patch, 65535);
         }},
        {"apiVersion asterisk", R"({"apiVersion":"*"})",
         [](tQxAppBundle* b) {
             // Starts with nines so that the zeros must have been written by the call. The
             // asterisk answers 0.0.0, which differs from the 1.0.0 given when the key is absent.
             tQxAppVersion v = {9, 9, 9};
             EXPECT_EQ(Qx_AppBundle_GetApiVersion(b, &v), kqx_ok);
             EXPECT_EQ(v.major + v.minor + v.patch, 0);
         }},
        {"no apiVersion", R"({"name":"n"})",
         [](tQxAppBundle* b) {
             tQxAppVersion v = {};
             EXPECT_EQ(Qx_AppBundle_GetApiVersion(b, &v), kqx_ok);
             EXPECT_EQ(v.major, 1);
             EXPECT_EQ(v.minor + v.patch, 0);
         }},
        {"buildId in hexadecimal", R"({"buildId":"0x1A"})",
         [](tQxAppBundle* b) {
             uint64_t id = 0;
             EXPECT_EQ(Qx_AppBundle_GetBuildId(b, &id), kqx_ok);
             // The prefix decides the base: 0x1A is 16 + 10 = 26.
             EXPECT_EQ(id, 26u);
         }},
        {"buildId in octal and as a JSON number", R"({"buildId":010})",
         [](tQxAppBundle* b) {
             uint64_t id = 0;
             EXPECT_EQ(Qx_AppBundle_GetBuildId(b, &id), kqx_ok);
             // A leading zero means octal, so 010 is 8 and not 10. The value has no quotes, so the
             // digits are read from the raw text just as those of a quoted value are.
             EXPECT_EQ(id, 8u);
         }},
        {"buildId with trailing letters", R"({"buildId":"12abc"})",
         [](tQxAppBundle* b) {
             uint64_t id = 0;
             // The whole text has to be a number; reading as far as possible would give 12.
             EXPECT_EQ(Qx_AppBundle_GetBuildId(b, &id), kqx_bundle_malformed_value);
         }},
        {"buildId negative", R"({"buildId":"-1"})",
         [](tQxAppBundle* b) {
             uint64_t id = 0;
             // The sign needs its own check, since C's conversion to an unsigned number accepts
             // "-1" and wraps it to the largest value.
             EXPECT_EQ(Qx_AppBundle_GetBuildId(b, &id), kqx_bundle_malformed_value);
         }},
        {"no buildId", R"({"name":"n"})",
         [](tQxAppBundle* b) {
             uint64_t id = 0;
             // An absent build id has its own status, unlike the version, where absence leads to a
             // default.
             EXPECT_EQ(Qx_AppBundle_GetBuildId(b, &id), kqx_kv_key_not_found);
         }},
        {"appType missing, unlisted and service", R"({"appType":"watchface"})",
         [](tQxAppBundle* b) {
             uint32_t type = 5;
             EXPECT_EQ(Qx_AppBundle_GetAppType(b, &type), kqx_ok);
             // A type that is not in the list is no error: the call succeeds and answers none,
             // overwriting the 5 set above.
             EXPECT_EQ(type, kqx_app_type_none);
         }},
        {"appType service", R"({"appType":"service"})",
         [](tQxAppBundle* b) {
             uint32_t type = 5;
             EXPECT_EQ(Qx_AppBundle_GetAppType(b, &type), kqx_ok);
             EXPECT_EQ(type, kqx_app_type_service);
         }},
        {"a name of 40 characters comes back as 30", R"({"name":"0123456789012345678901234567890123456789"})",
         [](tQxAppBundle* b) {
             char name[QX_APP_BUNDLE_NAME_SIZE];
             EXPECT_EQ(Qx_AppBundle_GetName(b, name), kqx_ok);
             // The cut is silent: the status is ok although ten characters were dropped.
             EXPECT_STREQ(name, "012345678901234567890123456789");
         }},
        {"empty name and malformed uuid", R"({"name":"","uuid":"not-a-uuid"})",
         [](tQxAppBundle* b) {
             char name[QX_APP_BUNDLE_NAME_SIZE];
             uint8_t uuid[16];
             // An empty name counts as no name at all, while a uuid that is present but unreadable
             // is reported as malformed.
             EXPECT_EQ(Qx_AppBundle_GetName(b, name), kqx_kv_key_not_found);
             EXPECT_EQ(Qx_AppBundle_GetUuid(b, uuid), kqx_bundle_malformed_value);
         }},
        {"malformed manifest", R"({"name": "x", )",
         [](tQxAppBundle* b) {
             char name[QX_APP_BUNDLE_NAME_SIZE];
             uint8_t uuid[16];
             // The uuid is not there, but the search for it runs into the break in the text, so
             // the answer is malformed and not a missing key. The name stands before the break and
             // is found without going that far.
             EXPECT_EQ(Qx_AppBundle_GetUuid(b, uuid), kqx_bundle_malformed_value);
             EXPECT_EQ(Qx_AppBundle_GetName(b, name), kqx_ok) << "members before the break still answer";
         }},
        {"a seven-letter locale member ends the listing", R"({"i18n":{"en":{"name":"E"},"zh-Hant":{"name":"Z"}}})",
         [](tQxAppBundle* b) {
             uint32_t count = 0;
             // The error comes with a count of 1: "en" was counted before "zh-Hant" ended the
             // walk. A caller has to look at the status before it uses the number.
             EXPECT_EQ(Qx_AppBundle_GetLocaleCount(b, &count), kqx_error);
             EXPECT_EQ(count, 1u);
         }},
        {"en-US is not en-us", R"({"name":"Top","i18n":{"en-US":{"name":"Upper"}}})",
         [](tQxAppBundle* b) {
             char name[QX_APP_BUNDLE_NAME_SIZE];
             uint32_t count = 0;
             uint32_t code = 0;
             // The lookup compares the member's name with its case, so "en-US" does not answer for
             // "enus". The listing below does give that code, so a listed locale may still lead to
             // the top-level name.
             EXPECT_EQ(Qx_AppBundle_GetDisplayName(b, Loc("enus"), name), kqx_ok);
             EXPECT_STREQ(name, "Top");
             EXPECT_EQ(Qx_AppBundle_GetLocaleCount(b, &count), kqx_ok);
             EXPECT_EQ(count, 1u);
             EXPECT_EQ(Qx_AppBundle_GetLocales(b, 1, &code), kqx_ok);
             EXPECT_EQ(code, Loc("enus")) << "codes are lower-cased";
         }},
        {"an over-long member object falls back to the name",
         R"({"name":"Top","i18n":{"en":{"name":"E","note":"0123456789012345678901234567890123456789012345678"}}})",
         [](tQxAppBundle* b) {
             char name[QX_APP_BUNDLE_NAME_SIZE];
             // The query is for "en-gb", which is absent, so the language member "en" is tried.
             // Its object is too long to be taken up, and the call answers with the top-level name
             // instead of an error.
             EXPECT_EQ(Qx_AppBundle_GetDisplayName(b, Loc("engb"), name), kqx_ok);
             EXPECT_STREQ(name, "Top");
         }},
        {"a single permission text is a list of one", R"({"requestedPermissions":"access_location"})",
         [](tQxAppBundle* b) {
             tQxPermissionSet granted;
             tQxPermissionRequest requested;
             EXPECT_EQ(Qx_AppBundle_GetGrantedPermissions(b, &granted), kqx_ok);
             EXPECT_TRUE(Qxsys_Permissions_Has(&granted, 15));
             EXPECT_EQ(Qx_AppBundle_GetRequestedPermissions(b, &requested), kqx_ok);
             // Id 4 for the same permission that is number 15 in the granted set. Id 0 is checked
             // as well, since a name that was not recognised must not end up as the first
             // permission.
             EXPECT_TRUE(Qxsys_Permissions_RequestedHas(&requested, 4));
             EXPECT_FALSE(Qxsys_Permissions_RequestedHas(&requested, 0));
         }},
        {"no permissions: the defaults and no stores", R"({"name":"n"})",
         [](tQxAppBundle* b) {
             tQxPermissionSet granted;
             tQxAppStoresSpec stores;
             EXPECT_EQ(Qx_AppBundle_GetGrantedPermissions(b, &granted), kqx_ok);
             EXPECT_TRUE(Qxsys_Permissions_Has(&granted, 7));
             // Number 10 is granted only on request, as in the full manifest, while 7 is there
             // without one.
             EXPECT_FALSE(Qxsys_Permissions_Has(&granted, 10));
             EXPECT_EQ(Qx_AppBundle_GetStores(b, &stores), kqx_ok);
             EXPECT_EQ(stores.count, 0u);
         }},
    };
    for (const Case& c : cases) {
        // The checks run inside the lambdas, where a failure would show only its own line; the
        // trace adds the name of the case.
        SCOPED_TRACE(c.what);
        // The bundles of earlier cases stay open until TearDown(), so the later cases also show
        // that an open bundle does not keep the next one from reading its manifest.
        tQxAppBundle* b = OpenManifest(c.manifest);
        ASSERT_NE(b, nullptr);
        c.check(b);
    }
}

TEST_F(AppBundleTest, MissingManifestIsNotFound) {
    tQxAppBundle* b = nullptr;
    // Opening does not require a manifest. Its absence shows only when a value is asked for, and
    // the lookup goes by the full name in the archive.
    ASSERT_EQ(Open({{"sub/manifest.json", R"({"name":"x"})"}}, &b), kqx_ok);
    char name[QX_APP_BUNDLE_NAME_SIZE];
    EXPECT_EQ(Qx_AppBundle_GetName(b, name), kqx_not_found) << "a manifest in a subfolder does not count";
}

TEST_F(AppBundleTest, CorruptedDeflatedMemberFailsItsRead) {
    const std::string content(5000, 'q');
    struct Case {
        const char* what;
        QxTestZipMember member;
    };
    // Two ways for a deflated member to be bad: the data is intact and the recorded CRC is not, or
    // the compressed bytes themselves are damaged, which the last field asks for.
    const std::vector<Case> cases = {
        {"wrong CRC in the directory", {"data.bin", content, true, 0, 0x10}},
        {"damaged compressed bytes", {"data.bin", content + "tail of different bytes 12345", true, 0, 0, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tQxAppBundle* b = nullptr;
        // The open succeeds because a deflated member is checked only when it is read.
        ASSERT_EQ(Open({c.member}, &b), kqx_ok);
        tQxAppBundleFileInfo info;
        // A walk is started by the rewind, moved on by NextFile and finished by EndFiles, also
        // when a read in between has failed.
        Qx_AppBundle_RewindFiles(b);
        ASSERT_TRUE(Qx_AppBundle_NextFile(b, &info));
        std::vector<char> out(info.size);
        // Any status but ok will do, since the two kinds of damage may be noticed at different
        // steps. The whole file is read, because its CRC can be compared only after the last byte.
        EXPECT_NE(Qx_AppBundle_ReadFile(b, &info, 0, info.size, out.data()), kqx_ok);
        Qx_AppBundle_EndFiles(b);
    }
}

// A caller that checks the CRC itself (the installer's writer thread) takes
// over only that: the reader still refuses damaged compressed bytes, and the
// CRC it hands out is the ZIP one.
TEST_F(AppBundleTest, CallerCheckedCrcLeavesTheRestToTheReader) {
    // 0xCBF43926 is the published check value of CRC-32 for these nine digits. The next line gets
    // the same value in two steps by passing the first result in as the start of the second, as a
    // caller that receives a file in pieces has to do.
    EXPECT_EQ(Qx_Zip_Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Qx_Zip_Crc32(Qx_Zip_Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
    const std::string content(5000, 'q');
    struct Case {
        const char* what;
        QxTestZipMember member;
        bool read_ok;
    };
    const std::vector<Case> cases = {
        {"wrong CRC in the directory", {"data.bin", content, true, 0, 0x10}, true},
        {"damaged compressed bytes", {"data.bin", content + "tail of different bytes 12345", true, 0, 0, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tQxAppBundle* b = nullptr;
        ASSERT_EQ(Open({c.member}, &b), kqx_ok);
        tQxAppBundleFileInfo info;
        Qx_AppBundle_RewindFiles(b);
        ASSERT_TRUE(Qx_AppBundle_NextFile(b, &info));
        // Set on the entry after NextFile has given it out and before the read, which is when the
        // reader needs to know.
        info.entry->caller_checks_crc = true;
        std::vector<char> out(info.size);
        EXPECT_EQ(Qx_AppBundle_ReadFile(b, &info, 0, info.size, out.data()) == kqx_ok, c.read_ok);
        if (c.read_ok) {
            // The read was accepted although the recorded CRC is wrong, and the difference shows
            // only in this comparison. A caller that sets the flag has to make it for itself.
            EXPECT_NE(Qx_Zip_Crc32(0, out.data(), info.size), info.entry->crc);
        }
        Qx_AppBundle_EndFiles(b);
    }
}

TEST_F(AppBundleTest, FileWalkReadsStoredAndDeflatedFiles) {
    std::string big;
    for (int i = 0; i < 20000; ++i) {
        // The pattern repeats every 26 characters, as 7 and 26 have no common factor, so this file
        // compresses well.
        big += static_cast<char>('a' + (i * 7) % 26);
    }
    const std::string long_name = std::string(63, 'n');
    tQxAppBundle* b = nullptr;
    ASSERT_EQ(Open({{"manifest.json", R"({"name":"x"})"},
                    {".partial.json", R"({"delete":["old.js"]})"},
                    {"dir/", ""},
                    {"dir/big.txt", big},
                    {"raw.bin", "stored bytes", false},
                    {long_name, "z"}},
                   &b),
              kqx_ok);
    // Counts the files of the archive without the folder. The walk below gives only four, because
    // .partial.json is counted here but not handed out, so the count cannot be used as the number
    // of steps in a walk.
    EXPECT_EQ(Qx_AppBundle_GetFileCount(b), 5u);
    Qx_AppBundle_RewindFiles(b);
    std::vector<std::string> names;
    tQxAppBundleFileInfo info;
    while (Qx_AppBundle_NextFile(b, &info)) {
        names.emplace_back(info.name);
        EXPECT_EQ(info.name_length, std::strlen(info.name));
        std::string data(info.size, '\0');
        if (names.back() == "dir/big.txt") {
            // In two pieces, in order; then again from the start, which a deflated file refuses.
            const uint32_t half = info.size / 2;
            ASSERT_EQ(Qx_AppBundle_ReadFile(b, &info, 0, half, &data[0]), kqx_ok);
            ASSERT_EQ(Qx_AppBundle_ReadFile(b, &info, half, info.size - half, &data[half]), kqx_ok);
            EXPECT_EQ(data, big);
            // The inflated stream only moves forward. By now all 20000 bytes have been given out,
            // so going back to offset 0 is refused although the range itself is valid.
            EXPECT_EQ(Qx_AppBundle_ReadFile(b, &info, 0, 10, &data[0]), kqx_error);
        } else if (names.back() == "raw.bin") {
            ASSERT_EQ(Qx_AppBundle_ReadFile(b, &info, 0, info.size, &data[0]), kqx_ok);
            EXPECT_EQ(data, "stored bytes");
            // "stored bytes" has 12 characters and the second word starts at offset 7. A stored
            // file has no stream to follow, so going back after a full read works.
            ASSERT_EQ(Qx_AppBundle_ReadFile(b, &info, 7, 5, &data[0]), kqx_ok) << "stored files read anywhere";
            EXPECT_EQ(data.substr(0, 5), "bytes");
            // Offset 12 is the end of the file, so not even one byte can be read there. The next
            // call starts inside the file but would end at 5 + 12 = 17, which is refused as a
            // whole and not shortened.
            EXPECT_EQ(Qx_AppBundle_ReadFile(b, &info, info.size, 1, &data[0]), kqx_invalid_param);
            EXPECT_EQ(Qx_AppBundle_ReadFile(b, &info, 5, info.size, &data[0]), kqx_invalid_param);
        }
    }
    Qx_AppBundle_EndFiles(b);
    const std::vector<std::string> expected = {"manifest.json", "dir/big.txt", "raw.bin", std::string(63, 'n')};
    EXPECT_EQ(names, expected);
}

// A deflated member read in pieces of any size comes out whole: compressed
// input read ahead for one piece is taken up by the next, across input reads.
TEST_F(AppBundleTest, DeflatedMemberReadInAnyPiecesComesOutWhole) {
    // Hardly compressible, so the compressed bytes span several input reads.
    std::string data(600000, '\0');
    uint32_t x = 12345;
    for (char& c : data) {
        // A fixed start value gives the same data on every run, and the unsigned multiplication
        // wraps in a defined way. The letters come from the upper bits because the low bits of
        // such a generator repeat after a few steps.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    // Runs from single bytes to the whole file in one call, with sizes just below, at and above 64
    // KiB, where a piece may or may not line up with the reader's buffers.
    const uint32_t pieces[] = {1, 7, 1000, 4096, 65535, 65536, 200000, 600000};
    for (uint32_t piece : pieces) {
        tQxAppBundle* b = nullptr;
        // A small file on each side of the large one shows that input read ahead for one member
        // does not leak into the next.
        ASSERT_EQ(Open({{"a.txt", "first"}, {"big.txt", data}, {"z.txt", "last"}}, &b), kqx_ok);
        Qx_AppBundle_RewindFiles(b);
        tQxAppBundleFileInfo info;
        std::map<std::string, std::string> read;
        while (Qx_AppBundle_NextFile(b, &info)) {
            std::string out(info.size, '\0');
            for (uint32_t at = 0; at < info.size;) {
                // The last piece is whatever is left: with 65536, nine full pieces make 589824
                // bytes and the tenth has 10176.
                const uint32_t n = std::min(piece, info.size - at);
                ASSERT_EQ(Qx_AppBundle_ReadFile(b, &info, at, n, &out[at]), kqx_ok) << piece << " at " << at;
                at += n;
            }
            read[info.name] = out;
        }
        Qx_AppBundle_EndFiles(b);
        EXPECT_EQ(read["a.txt"], "first") << piece;
        // Compared with == so that a failure does not print two texts of 600000 characters.
        EXPECT_TRUE(read["big.txt"] == data) << piece;
        EXPECT_EQ(read["z.txt"], "last") << piece;
        // Closed in each round and not left to TearDown(), so the next size starts with a fresh
        // bundle.
        EXPECT_EQ(Qx_AppBundle_Close(b), kqx_ok);
    }
}

// Packing tools write extra fields and comments, and a local header's extra
// field need not match the directory's: every file still comes out whole,
// whatever their lengths (up to one that fills the most a header can hold).
TEST_F(AppBundleTest, ExtraFieldsAndCommentsOfEitherHeaderAreReadPast) {
    struct Case {
        size_t local_extra;
        size_t directory_extra;
        size_t directory_comment;
    };
    // The lengths differ between the two headers in most rows, so data found with the directory's
    // length where the local one is needed would start at the wrong byte. 65535 is the most that
    // the 16-bit length fields can hold.
    const Case cases[] = {{0, 0, 0},    {9, 0, 0},      {0, 24, 0},     {0, 0, 40},
                          {28, 24, 40}, {300, 12, 300}, {5000, 300, 0}, {65535, 65535, 65535}};
    std::string big(120000, '\0');
    uint32_t x = 99;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    // The folder is left out on purpose: the map holds exactly what a walk should give.
    const std::map<std::string, std::string> want = {
        {"manifest.json", R"({"name":"x"})"}, {"big.txt", big}, {"tiny.js", "1"}, {"raw.bin", "stored bytes"}};
    for (const Case& c : cases) {
        std::vector<QxTestZipMember> members = {{"manifest.json", want.at("manifest.json")},
                                                {"dir/", ""},
                                                {"big.txt", big},
                                                {"tiny.js", "1"},
                                                {"raw.bin", "stored bytes", false}};
        for (QxTestZipMember& m : members) {
            m.local_extra = std::string(c.local_extra, 'L');
            m.directory_extra = std::string(c.directory_extra, 'D');
            m.directory_comment = std::string(c.directory_comment, 'C');
        }
        // The second value is larger than any file here, so the smaller of it and the remaining
        // size is always the whole file, read in one call.
        for (const uint32_t piece : {1000u, 0xFFFFFFFFu}) {
            const std::string what = std::to_string(c.local_extra) + "/" + std::to_string(c.directory_extra) + "/" +
                                     std::to_string(c.directory_comment) + " in pieces of " + std::to_string(piece);
            tQxAppBundle* b = nullptr;
            ASSERT_EQ(Open(members, &b), kqx_ok) << what;
            EXPECT_EQ(Qx_AppBundle_GetFileCount(b), 4u) << what;
            std::map<std::string, std::string> read;
            // Twice: a second walk finds the same files.
            for (int walk = 0; walk < 2; ++walk) {
                // Emptied first, so the second walk cannot pass on what the first one found.
                read.clear();
                Qx_AppBundle_RewindFiles(b);
                tQxAppBundleFileInfo info;
                while (Qx_AppBundle_NextFile(b, &info)) {
                    std::string out(info.size, '\0');
                    for (uint32_t at = 0; at < info.size;) {
                        const uint32_t n = std::min(piece, info.size - at);
                        ASSERT_EQ(Qx_AppBundle_ReadFile(b, &info, at, n, &out[at]), kqx_ok) << what << " " << info.name;
                        at += n;
                    }
                    read[info.name] = out;
                }
                Qx_AppBundle_EndFiles(b);
                // Comparing the maps covers names and contents together: a missing file, an extra
                // one or a changed byte makes them differ.
                EXPECT_TRUE(read == want) << what << " walk " << walk;
            }
            EXPECT_EQ(Qx_AppBundle_Close(b), kqx_ok);
        }
    }
}

TEST_F(AppBundleTest, TotalSizeDoesNotWrap) {
    // Declared sizes are only numbers until read: their sum must reach the
    // installer's size check whole, not wrapped to something small.
    QxTestZipMember first = {"a.bin", "x"};
    // Only the number in the headers is changed; the member's data is still one byte. 0xF0000000 +
    // 0x20000000 is 0x110000000, which in 32 bits would become 0x10000000, smaller than either of
    // the two.
    first.declared_size = 0xF0000000;
    QxTestZipMember second = {"b.bin", "y"};
    second.declared_size = 0x20000000;
    tQxAppBundle* b = nullptr;
    ASSERT_EQ(Open({first, second}, &b), kqx_ok);
    EXPECT_EQ(Qx_AppBundle_GetTotalSize(b), 0x110000000ull);
    tQxAppBundleFileInfo info;
    Qx_AppBundle_RewindFiles(b);
    ASSERT_TRUE(Qx_AppBundle_NextFile(b, &info));
    char out[16];
    // Sixteen bytes lie well within the declared size, so the range is accepted and the read has
    // to notice for itself that the data ends after one byte.
    EXPECT_NE(Qx_AppBundle_ReadFile(b, &info, 0, sizeof(out), out), kqx_ok) << "the data is shorter than declared";
}

TEST_F(AppBundleTest, DecompressorPoolIsGivenBackOnClose) {
    // The process has one pool for one decompressor: a bundle that kept it
    // would starve every later one.
    for (int round = 0; round < 4; ++round) {
        tQxAppBundle* b = nullptr;
        ASSERT_EQ(Open({{"manifest.json", R"({"name":"Round"})"}}, &b), kqx_ok);
        char name[QX_APP_BUNDLE_NAME_SIZE];
        // Reading the name makes the round inflate the manifest. Without a read the loop would
        // only open and close and would not show whether the decompressor comes back.
        ASSERT_EQ(Qx_AppBundle_GetName(b, name), kqx_ok) << "round " << round;
        EXPECT_EQ(Qx_AppBundle_Close(b), kqx_ok);
    }
}

namespace {

struct DeleteWalk {
    std::vector<std::string> names;
    // The largest value stands for no limit, since the list of names cannot grow that long.
    size_t stop_after = SIZE_MAX;
};

// Keeps the names in the order of the walk. The name is added before the count is tested, so
// stop_after = 3 records three names and stops on the third. 42 is a status used nowhere else
// here, which lets the test see that the callback's own value comes back from the walk.
eQxStatus CollectDelete(const char* name, void* context) {
    auto* walk = static_cast<DeleteWalk*>(context);
    walk->names.emplace_back(name);
    return walk->names.size() >= walk->stop_after ? QxStatus(42) : kqx_ok;
}

}  // namespace

TEST_F(AppBundleTest, PartialDeleteList) {
    std::string list = R"({"delete":[)";
    for (int i = 0; i < 500; ++i) {
        list += (i ? "," : "") + std::string("\"assets/file_") + std::to_string(i) + ".png\"";
    }
    list += "]}";
    // Guards the premise of the first case. The list comes to 10902 characters; if it were
    // shortened to fit in one window, the case would pass without testing how a name is carried
    // from one window to the next.
    ASSERT_GT(list.size(), 1528u);
    struct Case {
        const char* what;
        std::string partial;
        size_t stop_after;
        eQxStatus expected;
        size_t walked;
    };
    // The last column is how many names the callback has seen. In the row with "../../system/x" it
    // is 1: names are checked one at a time, so "a.js" was already handed over when the second was
    // refused. A callback that deletes at once cannot count on the whole list being valid.
    const std::vector<Case> cases = {
        {"500 names, longer than the window", list, SIZE_MAX, kqx_ok, 500},
        {"callback stops the walk", list, 3, QxStatus(42), 3},
        {"empty list", R"({"delete":[]})", SIZE_MAX, kqx_bundle_malformed_value, 0},
        {"no delete key", R"({"keep":["a"]})", SIZE_MAX, kqx_bundle_malformed_value, 0},
        {"a name reaching outside the folder", R"({"delete":["a.js","../../system/x"]})", SIZE_MAX,
         kqx_bundle_malformed_value, 1},
        {"a name over 126 characters", "{\"delete\":[\"" + std::string(127, 'x') + "\"]}", SIZE_MAX, kqx_error, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tQxAppBundle* b = nullptr;
        ASSERT_EQ(Open({{"manifest.json", "{}"}, {".partial.json", c.partial}}, &b), kqx_ok);
        // Without a callback the call only tells whether the package has a list. It answers ok
        // even for the rows whose list is refused below, so it says nothing about the content.
        EXPECT_EQ(Qx_AppBundle_ForEachPartialDelete(b, nullptr, nullptr), kqx_ok) << "a partial package";
        DeleteWalk walk;
        walk.stop_after = c.stop_after;
        // A full walk after the query above, so asking first must not use up the list.
        EXPECT_EQ(Qx_AppBundle_ForEachPartialDelete(b, CollectDelete, &walk), c.expected);
        EXPECT_EQ(walk.names.size(), c.walked);
        if (c.walked == 500) {
            EXPECT_EQ(walk.names.back(), "assets/file_499.png");
        }
    }
}

TEST_F(AppBundleTest, CopyToFileCopiesAndVerifies) {
    const std::string zip = QxTestZip_Build({{"manifest.json", R"({"name":"copy me"})"}});
    tQxAppBundle b = {};
    ASSERT_EQ(Qx_AppBundle_Open(Write(zip), &b), kqx_ok);
    ASSERT_EQ(Qx_AppBundle_CopyToFile(&b, "/system/cache/copy.bin", 0, "wb"), kqx_ok);
    char host[kQxVfsHostPathMax];
    // Turns the virtual path into the one on the host, so that the copy is read with plain file
    // calls and not through the layer that wrote it.
    ASSERT_EQ(Qx_Vfs_ResolveHostPath("/system/cache/copy.bin", host, nullptr), kqx_ok);
    FILE* f = fopen(host, "rb");
    ASSERT_NE(f, nullptr);
    // Has room for the padding of the last block, which is at most 511 bytes; the read count then
    // cuts the buffer to the real length. Only the first zip.size() bytes are compared, since what
    // follows them is padding.
    std::string copy(zip.size() + 1024, '\0');
    copy.resize(fread(&copy[0], 1, copy.size(), f));
    fclose(f);
    ASSERT_GE(copy.size(), zip.size()) << "the copy is written in whole 512-byte blocks";
    EXPECT_EQ(copy.substr(0, zip.size()), zip);
    EXPECT_EQ(Qx_AppBundle_CopyToFile(&b, "/no/such/mount/x.bin", 0, "wb"), kqx_file_destination_open_failed);
    Qx_AppBundle_Close(&b);
}

// The entry record keeps 63 bytes of a name: two longer names that agree in
// those bytes would install to one path, the second silently replacing the
// first, so a file name that does not fit makes the package invalid.
TEST_F(AppBundleTest, FileNamesLongerThanTheRecordAreRefused) {
    const std::string m = R"({"name":"x"})";
    const std::string stem(63, 'a');
    struct Case {
        const char* what;
        std::vector<QxTestZipMember> members;
        eQxStatus expected;
    };
    // The stem alone fills the 63 bytes, so one more character is too many, whether or not another
    // name collides with it. In the folder row both names are too long: the folder has 64 bytes
    // with its slash, and the file in it 65.
    const std::vector<Case> cases = {
        {"63 bytes fit", {{"manifest.json", m}, {stem, "x"}}, kqx_ok},
        {"64 bytes", {{"manifest.json", m}, {stem + "b", "x"}}, kqx_error},
        {"two names alike in their first 63 bytes",
         {{"manifest.json", m}, {stem + "1", "one"}, {stem + "2", "two"}},
         kqx_error},
        {"a long folder name with its file", {{"manifest.json", m}, {stem + "/", ""}, {stem + "/f", "x"}}, kqx_error},
        {"stored", {{"manifest.json", m}, {stem + "bc", "x", false}}, kqx_error},
    };
    for (const Case& c : cases) {
        tQxAppBundle* b = nullptr;
        EXPECT_EQ(Open(c.members, &b), c.expected) << c.what;
        if (c.expected != kqx_ok) {
            EXPECT_TRUE(IsCleared(*b)) << c.what;
        }
    }
}
