// The native bundle reader over ELF files built here: header validation, the
// section accessors with their sizes and defaults, loadable segments, driver
// firmware records, and the reduced image the writer produces.
#include "qx_private/qx_app_bundle/qx_app_bundle_elf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "products/common/src/vimo_stubs/qxutil_filesystem_sim.h"
#include "qx_private/qx_include/qx_app_ids.h"
#include "qx_private/qx_util/qxutil_app_info.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_fatal.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The NUL becomes part of the section's size: "App" gives four bytes, and forty letters give 41,
// past the 31 that the name accessor's caller offers.
Bytes prv_text(const std::string& text, bool terminated = true) {
    Bytes bytes(text.begin(), text.end());
    if (terminated) {
        bytes.push_back(0);
    }
    return bytes;
}

// Copies the object's own bytes, padding included, so T must be trivially copyable and laid out
// exactly as the file stores it. Integers come out in the host's byte order, which has to be
// little-endian to match the ELF data encoding.
template <typename T>
Bytes prv_pod(const T& value) {
    Bytes bytes(sizeof(T));
    memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Low byte first whatever the host's order: 0x1266 is stored as 66 12.
void prv_put_u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void prv_put_u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Builds a small 32-bit little-endian ARM ELF file: header, program headers,
// segment data, section data, the name table and the section header table.
struct ElfBuilder {
    // The size of data gives both the file size and the memory size of the program header, so a
    // built segment has no zero-filled tail. An align of 0 or 1 means that no padding goes before
    // it.
    struct Segment {
        uint32_t type;
        Bytes data;
        uint32_t vaddr;
        uint32_t align;
    };
    // A section with its own data is stored after the segments. One that points into a segment
    // overwrites part of that segment's bytes and adds nothing to the file.
    struct Section {
        std::string name;
        uint32_t type;
        Bytes data;
        int32_t in_segment;  // -1: its own data; else it is this segment's data
        uint32_t offset_in;  // offset inside the segment
    };
    // With this one segment the headers end at 52 + 32 = 84, so 12 bytes of padding put the data
    // at offset 96, which matches 0x10000 modulo 16.
    std::vector<Segment> segments{{kqx_elf_pt_load, Bytes(64, 0xC3), 0x10000, 16}};
    std::vector<Section> sections;
    // Both hooks run after the layout is done. They change the stored header fields but not where
    // anything lies, so a case can make one field disagree with an otherwise sound file.
    std::function<void(tQxElfHeader&)> edit_header;
    std::function<void(std::vector<tQxElfProgramHeader>&)> edit_programs;
    // Replaced by the case that needs a name table whose header carries another section type.
    uint32_t names_type = kqx_elf_sht_strtab;

    // Returns the builder so that calls chain. The order of the calls is the order in the header
    // table, where the first section added gets index 1, after the null header.
    ElfBuilder& Add(const std::string& name, const Bytes& data, uint32_t type = kqx_elf_sht_progbits) {
        sections.push_back({name, type, data, -1, 0});
        return *this;
    }

    // Leaves the builder unchanged. Offsets become known as the bytes are appended, so the file
    // header and the program headers are filled in along the way and copied over their reserved
    // space at the end.
    Bytes Build() const {
        tQxElfHeader header{};
        // The ELF magic, then 1 for 32-bit, 1 for little-endian and 1 for the format version; the
        // other nine bytes are zero.
        const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
        memcpy(header.e_ident, ident, sizeof(ident));
        // Type 2 is an executable and machine 40 is ARM in the ELF numbering; the validation cases
        // replace them with 1 (relocatable) and 3 (x86).
        header.e_type = 2;
        header.e_machine = 40;
        header.e_version = 1;
        header.e_ehsize = 52;
        // ELF marks the absence of a program header table with offset zero, and the case that
        // clears the segments relies on this.
        header.e_phoff = segments.empty() ? 0 : 52;
        header.e_phentsize = 32;
        header.e_phnum = static_cast<uint16_t>(segments.size());
        header.e_shentsize = 40;
        // Reserves zeroed room for the file header and the program headers. 52 and 32 must equal
        // the sizes of the two structures copied here later, or the tables would overrun the first
        // segment or leave a gap.
        Bytes file(52 + 32 * segments.size(), 0);
        std::vector<tQxElfProgramHeader> programs;
        for (const Segment& s : segments) {
            // Pads until the file offset and the address leave the same remainder modulo the
            // alignment, as a loadable segment requires. Testing align first keeps a zero from
            // reaching the modulo.
            while (s.align > 1 && file.size() % s.align != s.vaddr % s.align) {
                file.push_back(0);
            }
            tQxElfProgramHeader p{};
            p.p_type = s.type;
            p.p_offset = static_cast<uint32_t>(file.size());
            p.p_vaddr = s.vaddr;
            p.p_paddr = s.vaddr;
            p.p_filesz = static_cast<uint32_t>(s.data.size());
            p.p_memsz = p.p_filesz;
            p.p_align = s.align;
            programs.push_back(p);
            file.insert(file.end(), s.data.begin(), s.data.end());
        }
        // Offset 0 of the name table is an empty string, which is the name of the null header. The
        // first section's name therefore starts at 1.
        std::string names(1, '\0');
        // Index 0 is the null section header that ELF requires, all zeros.
        std::vector<tQxElfSectionHeader> headers(1);
        for (const Section& s : sections) {
            tQxElfSectionHeader h{};
            h.sh_name = static_cast<uint32_t>(names.size());
            names += s.name;
            names.push_back('\0');
            h.sh_type = s.type;
            h.sh_size = static_cast<uint32_t>(s.data.size());
            if (s.in_segment >= 0) {
                // in_segment indexes segments, whose program headers stand in the same order.
                // offset_in plus the data's size must stay within that segment's data, because the
                // copy goes straight into bytes already laid down.
                h.sh_offset = programs[s.in_segment].p_offset + s.offset_in;
                memcpy(file.data() + h.sh_offset, s.data.data(), s.data.size());
            } else {
                // A section without data still records its size and the current end as its offset
                // but stores nothing, so whatever is appended next shares that offset.
                h.sh_offset = static_cast<uint32_t>(file.size());
                if (s.type != kqx_elf_sht_nobits) {
                    file.insert(file.end(), s.data.begin(), s.data.end());
                }
            }
            headers.push_back(h);
        }
        tQxElfSectionHeader names_header{};
        // The table holds its own name too, so that name is appended before sh_size is taken.
        names_header.sh_name = static_cast<uint32_t>(names.size());
        names += ".shstrtab";
        names.push_back('\0');
        names_header.sh_type = names_type;
        names_header.sh_offset = static_cast<uint32_t>(file.size());
        names_header.sh_size = static_cast<uint32_t>(names.size());
        headers.push_back(names_header);
        file.insert(file.end(), names.begin(), names.end());
        // Starts the section header table on a multiple of four, the alignment of its 32-bit
        // fields.
        while (file.size() % 4 != 0) {
            file.push_back(0);
        }
        header.e_shoff = static_cast<uint32_t>(file.size());
        header.e_shnum = static_cast<uint16_t>(headers.size());
        // The name table's header was pushed last, so its index is the count minus one: two added
        // sections give four headers and index 3.
        header.e_shstrndx = static_cast<uint16_t>(headers.size() - 1);
        for (const tQxElfSectionHeader& h : headers) {
            const Bytes b = prv_pod(h);
            file.insert(file.end(), b.begin(), b.end());
        }
        // Nothing below depends on the fields a hook may change, so an e_shoff of 0x7000000 is
        // simply stored in a file of ordinary size.
        if (edit_header) {
            edit_header(header);
        }
        if (edit_programs) {
            edit_programs(programs);
        }
        memcpy(file.data(), &header, sizeof(header));
        for (size_t i = 0; i < programs.size(); ++i) {
            memcpy(file.data() + 52 + 32 * i, &programs[i], sizeof(programs[i]));
        }
        return file;
    }
};

// A driver firmware record: u32 total size, then {u16 tag, u32 value} records
// and any payload bytes after them.
Bytes prv_driver(const std::vector<std::pair<uint16_t, uint32_t>>& records, const Bytes& payload = {}) {
    // {1, 1} and {0, 255} make a 12-byte area and, with the size field in front, a 16-byte
    // section.
    Bytes area;
    for (const auto& r : records) {
        // Written field by field because a record takes six bytes with no gap; a C++ struct of a
        // u16 and a u32 would normally be padded to eight.
        prv_put_u16(area, r.first);
        prv_put_u32(area, r.second);
    }
    area.insert(area.end(), payload.begin(), payload.end());
    Bytes section;
    // The total counts its own four bytes as well as the area.
    prv_put_u32(section, static_cast<uint32_t>(area.size() + 4));
    section.insert(section.end(), area.begin(), area.end());
    return section;
}

// Packs four characters with the first in the top byte, so "enus" becomes 0x656E7573. It reads
// s[0] to s[3] and ignores what follows.
constexpr uint32_t Loc(const char* s) {
    return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
           (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

// Gives each test one bundle record and one file path. The tests build a file with ElfBuilder,
// pass it to Open and then query bundle_ through the reader's functions.
class ElfBundle : public ::testing::Test {
protected:
    // The folder has to be there before Open writes its file into it. A failed assertion here
    // keeps the test body from running, while TearDown still runs.
    void SetUp() override {
        Qx_Vos_SetDefaultProcessId(QXAPPID_SYSTEM);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(Qxutil_FileSystem_EnsureDir("/system/clusterstorage"), kqx_ok);
    }
    void TearDown() override { Close(); }

    // Closes the previous bundle before overwriting its file, so loops can call Open again and
    // again without closing. The write is checked with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    eQxStatus Open(const Bytes& file) {
        Close();
        EXPECT_EQ(Qxutil_FileSystem_WriteFile(kPath, file.data(), file.size()), kqx_ok);
        return Qx_AppBundleElf_OpenPath(kPath, 0, QX_APP_BUNDLE_MAX_LENGTH, &bundle_);
    }
    // A null file marks a record with nothing open, as before the first Open or after a failed
    // one, so TearDown can call this in either state. The ELF part is closed before the bundle
    // beneath it.
    void Close() {
        if (bundle_.file != nullptr) {
            Qx_AppBundleElf_Close(&bundle_);
            Qx_AppBundle_Close(&bundle_);
        }
    }

    static constexpr const char* kPath = "/system/clusterstorage/app.elf";
    // Zeroed from the start, since the first Open calls Close, which looks at file.
    tQxAppBundle bundle_{};
};

// Each case breaks one property of a good image and names the status to expect. For the
// disagreeing address, the data lies at offset 96 and the address becomes 0x10004: remainders 0
// and 4 modulo 16.
TEST_F(ElfBundle, HeaderAndProgramHeaderValidation) {
    struct Case {
        const char* what;
        std::function<void(ElfBuilder&)> change;
        eQxStatus expected;
    } cases[] = {
        {"a good image", [](ElfBuilder&) {}, kqx_ok},
        {"x86 machine", [](ElfBuilder& b) { b.edit_header = [](tQxElfHeader& h) { h.e_machine = 3; }; },
         kqx_object_unavailable},
        {"64-bit class", [](ElfBuilder& b) { b.edit_header = [](tQxElfHeader& h) { h.e_ident[4] = 2; }; },
         kqx_object_unavailable},
        {"big-endian", [](ElfBuilder& b) { b.edit_header = [](tQxElfHeader& h) { h.e_ident[5] = 2; }; },
         kqx_object_unavailable},
        {"relocatable", [](ElfBuilder& b) { b.edit_header = [](tQxElfHeader& h) { h.e_type = 1; }; },
         kqx_object_unavailable},
        {"section header size", [](ElfBuilder& b) { b.edit_header = [](tQxElfHeader& h) { h.e_shentsize = 44; }; },
         kqx_object_unavailable},
        {"no name table", [](ElfBuilder& b) { b.edit_header = [](tQxElfHeader& h) { h.e_shstrndx = 0; }; },
         kqx_object_unavailable},
        {"name table not a string table", [](ElfBuilder& b) { b.names_type = kqx_elf_sht_progbits; },
         kqx_object_unavailable},
        {"section table past the end",
         [](ElfBuilder& b) { b.edit_header = [](tQxElfHeader& h) { h.e_shoff = 0x7000000; }; }, kqx_error},
        {"thread-local segment",
         [](ElfBuilder& b) {
             // Added beside the default loadable segment, so the refusal comes from this segment's
             // type and not from the lack of a loadable one.
             b.segments.push_back({7, Bytes(4, 1), 0x20000, 4});
         },
         kqx_object_unavailable},
        {"processor-specific segment",
         [](ElfBuilder& b) {
             // The same shape as the thread-local case but accepted: a type from ELF's
             // processor-specific range does not make an image unsuitable.
             b.segments.push_back({0x70000001, Bytes(4, 1), 0x20000, 4});
         },
         kqx_ok},
        {"no loadable segment", [](ElfBuilder& b) { b.segments[0].type = 4; }, kqx_object_unavailable},
        {"no program headers at all", [](ElfBuilder& b) { b.segments.clear(); }, kqx_ok},
        {"alignment not a power of two",
         [](ElfBuilder& b) { b.edit_programs = [](std::vector<tQxElfProgramHeader>& p) { p[0].p_align = 12; }; },
         kqx_object_unavailable},
        {"offset and address disagree modulo alignment",
         [](ElfBuilder& b) { b.edit_programs = [](std::vector<tQxElfProgramHeader>& p) { p[0].p_vaddr += 4; }; },
         kqx_object_unavailable},
        {"segment inside the header",
         [](ElfBuilder& b) {
             // Offset and address are both set to 16, so they still agree modulo 16 and the
             // overlap with the 52-byte file header is what remains to be refused.
             b.edit_programs = [](std::vector<tQxElfProgramHeader>& p) {
                 p[0].p_offset = 16;
                 p[0].p_vaddr = 16;
             };
         },
         kqx_object_unavailable},
        {"segment past the end",
         [](ElfBuilder& b) { b.edit_programs = [](std::vector<tQxElfProgramHeader>& p) { p[0].p_filesz = 0x100000; }; },
         kqx_object_unavailable},
    };
    for (const Case& c : cases) {
        // A fresh builder for each case keeps one case's change from reaching the next.
        ElfBuilder builder;
        builder.Add(".name", prv_text("App"));
        c.change(builder);
        EXPECT_EQ(Open(builder.Build()), c.expected) << c.what;
        if (c.expected != kqx_ok) {
            EXPECT_EQ(bundle_.file, nullptr) << c.what << ": a failed open leaves the record cleared";
        }
    }
    // The file ends before the 52 bytes of a header. The status is the one expected for a section
    // table past the end, not the one for a complete header of the wrong kind.
    EXPECT_EQ(Open(Bytes(40, 0x7F)), kqx_error) << "shorter than a header";
}

// Opens one image with many sections and reads them back. Output variables are often preset to a
// value that cannot be the answer, so a call that returned success without writing would be
// noticed.
TEST_F(ElfBundle, AccessorsReadTheirSectionsWithSizesAndDefaults) {
    tQxPermissionSet permissions{};
    // The version has to be one the reader accepts; a set with version 5 is refused in the test of
    // mis-sized sections.
    permissions.version = 1;
    permissions.bits[0] = 0x5;
    tQxAppStoresSpec stores{};
    stores.kv_store = 1;
    stores.count = 2;
    // Filling the second entry and not the first means that a wrong entry size or starting offset
    // would show when it is read back.
    stores.entries[1].store_id = 9;
    Bytes uuid(16);
    for (int i = 0; i < 16; ++i) {
        // Sixteen different bytes, A0 to AF, so a swapped or shifted UUID cannot compare equal.
        uuid[i] = static_cast<uint8_t>(0xA0 + i);
    }
    const uint32_t locales[2] = {Loc("enus"), Loc("frfr")};
    Bytes locale_bytes(8);
    memcpy(locale_bytes.data(), locales, 8);
    ElfBuilder builder;
    builder.Add(".name", prv_text("Native App"))
        .Add(".appuuid", uuid)
        .Add(".version", prv_pod(tQxAppVersion{3, 2, 1}))
        .Add(".type", Bytes{19})
        .Add(".bid", Bytes{7})
        .Add(".i18n.numlocales", prv_pod(uint32_t{2}))
        .Add(".i18n.locales", locale_bytes)
        .Add(".i18n.fr_fr.dispname", prv_text("Appli"))
        .Add(".i18n.univ", Bytes{1})
        .Add(".permissions", prv_pod(permissions))
        .Add(".stores0", prv_pod(stores))
        .Add(".iconfile", prv_text("icons/app.png"))
        .Add(".cluster_id", prv_text("first,second"))
        .Add(".developer_id", Bytes(16, 0x42))
        .Add(".app_ui_config", prv_pod(uint64_t{0x1234}))
        .Add(".product_id", Bytes{})
        .Add(".bss", Bytes(32), kqx_elf_sht_nobits);
    ASSERT_EQ(Open(builder.Build()), kqx_ok);

    // Used for the name and later for the icon file, so it has to be large enough for either.
    char text[QX_APP_BUNDLE_ICON_FILE_SIZE];
    ASSERT_EQ(Qx_AppBundleElf_GetName(&bundle_, text), kqx_ok);
    EXPECT_STREQ(text, "Native App");
    uint8_t got_uuid[16];
    ASSERT_EQ(Qx_AppBundleElf_GetUuid(&bundle_, got_uuid), kqx_ok);
    EXPECT_EQ(0, memcmp(got_uuid, uuid.data(), 16));
    tQxAppVersion version{};
    ASSERT_EQ(Qx_AppBundleElf_GetVersion(&bundle_, &version), kqx_ok);
    EXPECT_EQ(version.major, 3);
    uint64_t build_id = 0;
    ASSERT_EQ(Qx_AppBundleElf_GetBuildId(&bundle_, &build_id), kqx_ok);
    // Major 3, then 2, then 1 give 0x0000000300020001: the major number starts at bit 32 and the
    // second at bit 16.
    EXPECT_EQ(build_id, (3ull << 32) | (2ull << 16) | 1) << "derived from the version without .buildid";
    uint32_t revision = 99;
    EXPECT_EQ(Qx_AppBundleElf_GetRevision(&bundle_, &revision), kqx_ok);
    EXPECT_EQ(revision, 0u) << ".brev missing";
    uint32_t type = 0;
    ASSERT_EQ(Qx_AppBundleElf_GetType(&bundle_, &type), kqx_ok);
    EXPECT_EQ(type, 19u);
    uint8_t flag = 9;
    ASSERT_EQ(Qx_AppBundleElf_IsJsApp(&bundle_, &flag), kqx_ok);
    EXPECT_EQ(flag, 0) << ".isjsapp missing";
    ASSERT_EQ(Qx_AppBundleElf_IsLocaleIndependent(&bundle_, &flag), kqx_ok);
    EXPECT_EQ(flag, 1);
    uint32_t count = 0;
    ASSERT_EQ(Qx_AppBundleElf_GetLocaleCount(&bundle_, &count), kqx_ok);
    ASSERT_EQ(count, 2u);
    // Has room for three codes because the second request below asks for that many.
    uint32_t codes[3] = {};
    ASSERT_EQ(Qx_AppBundleElf_GetLocales(&bundle_, 2, codes), kqx_ok);
    EXPECT_EQ(codes[1], Loc("frfr"));
    // The section holds 8 bytes and three codes would need 12, so the request is refused and not
    // cut down to two.
    EXPECT_EQ(Qx_AppBundleElf_GetLocales(&bundle_, 3, codes), kqx_no_resources) << "exactly four bytes per code";
    char name[QX_APP_BUNDLE_NAME_SIZE];
    // The code "frfr" leads to the section .i18n.fr_fr.dispname: an underscore goes between its
    // two halves.
    ASSERT_EQ(Qx_AppBundleElf_GetDisplayName(&bundle_, Loc("frfr"), name), kqx_ok);
    EXPECT_STREQ(name, "Appli");
    EXPECT_EQ(Qx_AppBundleElf_GetDisplayName(&bundle_, Loc("dede"), name), kqx_kv_key_not_found);
    tQxPermissionSet granted{};
    ASSERT_EQ(Qx_AppBundleElf_GetGrantedPermissions(&bundle_, &granted), kqx_ok);
    EXPECT_EQ(granted.bits[0], 0x5);
    tQxAppStoresSpec got_stores{};
    ASSERT_EQ(Qx_AppBundleElf_GetStores(&bundle_, &got_stores), kqx_ok);
    // EXPECT_EQ takes its arguments by reference, which cannot bind to a packed field; the unary
    // plus makes a temporary copy.
    EXPECT_EQ(+got_stores.entries[1].store_id, 9u);  // packed: read as a value
    ASSERT_EQ(Qx_AppBundleElf_GetIconFile(&bundle_, text), kqx_ok);
    EXPECT_STREQ(text, "icons/app.png");
    char clusters[QX_APP_BUNDLE_CLUSTERS_SIZE];
    ASSERT_EQ(Qx_AppBundleElf_GetClusterId(&bundle_, clusters), kqx_ok);
    EXPECT_STREQ(clusters, "first") << "cut at the first comma";
    uint8_t developer[16];
    ASSERT_EQ(Qx_AppBundleElf_GetDeveloperId(&bundle_, developer), kqx_ok);
    EXPECT_EQ(developer[15], 0x42);
    uint64_t config = 0;
    ASSERT_EQ(Qx_AppBundleElf_GetAppUiConfig(&bundle_, &config), kqx_ok);
    EXPECT_EQ(config, 0x1234u);
    uint8_t byte = 0xFF;
    ASSERT_EQ(Qx_AppBundleElf_GetProductId(&bundle_, &byte), kqx_ok);
    EXPECT_EQ(byte, 0) << "an empty section reads as cleared";
    ASSERT_EQ(Qx_AppBundleElf_GetBid(&bundle_, &byte), kqx_ok);
    EXPECT_EQ(byte, 7);
    tQxPermissionRequest requested;
    // Starts as all ones, so the zero below shows that the call cleared the record. The granted
    // set's 0x5 does not appear in the requested one.
    memset(&requested, 0xFF, sizeof(requested));
    ASSERT_EQ(Qx_AppBundleElf_GetRequestedPermissions(&bundle_, &requested), kqx_ok);
    EXPECT_EQ(requested.bits[0], 0);
    // Seventeen sections were added; the null header and the name table bring the count to 19.
    EXPECT_EQ(Qx_AppBundleElf_GetSectionCount(&bundle_), 19u);
    tQxElfSectionHeader bss{};
    ASSERT_EQ(Qx_AppBundleElf_FindSection(&bundle_, ".bss", &bss), kqx_ok);
    uint32_t size = 1;
    // The header itself says 32 bytes, but a section of the no-data type has nothing in the file
    // to read, so its size is given as 0.
    ASSERT_EQ(Qx_AppBundleElf_GetSectionSize(&bss, &size), kqx_ok);
    EXPECT_EQ(size, 0u) << "a section without data";
}

// The first part pairs a builder with one accessor call and the status it must give. The second
// covers wrong or missing sections that yield a default with success, and the last checks the
// bounds of raw section reads.
TEST_F(ElfBundle, MissingAndMisSizedSections) {
    tQxPermissionSet future{};
    future.version = 5;
    tQxAppStoresSpec too_many{};
    too_many.count = 11;
    const uint32_t legacy_id = 0x1234;
    struct Case {
        const char* what;
        ElfBuilder builder;
        std::function<eQxStatus(tQxAppBundle*)> call;
        eQxStatus expected;
    };
    // Turns a function that fills a builder into a finished builder usable inside the initializer
    // list. The function runs at once, so capturing the local records by reference is fine.
    auto with = [](std::function<void(ElfBuilder&)> f) {
        ElfBuilder b;
        f(b);
        return b;
    };
    std::vector<Case> cases = {
        {".type missing", with([](ElfBuilder&) {}),
         [](tQxAppBundle* b) {
             uint32_t t;
             return Qx_AppBundleElf_GetType(b, &t);
         },
         kqx_kv_key_not_found},
        {".type of two bytes", with([](ElfBuilder& b) {
             // One byte is the size that reads successfully elsewhere; a section of two exists but
             // does not fit, which gives a different status from a missing one.
             b.Add(".type", Bytes{18, 0});
         }),
         [](tQxAppBundle* b) {
             uint32_t t;
             return Qx_AppBundleElf_GetType(b, &t);
         },
         kqx_no_resources},
        {".name over 31 bytes", with([](ElfBuilder& b) { b.Add(".name", prv_text(std::string(40, 'n'))); }),
         [](tQxAppBundle* b) {
             // The section has 41 bytes with its NUL while this buffer holds 31, so the size must
             // be refused before anything is copied.
             char n[31];
             return Qx_AppBundleElf_GetName(b, n);
         },
         kqx_no_resources},
        {".permissions of another size", with([](ElfBuilder& b) { b.Add(".permissions", Bytes(20)); }),
         [](tQxAppBundle* b) {
             tQxPermissionSet s;
             return Qx_AppBundleElf_GetGrantedPermissions(b, &s);
         },
         kqx_object_unavailable},
        {".permissions of a later version", with([&](ElfBuilder& b) { b.Add(".permissions", prv_pod(future)); }),
         [](tQxAppBundle* b) {
             // The section has the right size here, which leaves the version as the reason for
             // refusal.
             tQxPermissionSet s;
             return Qx_AppBundleElf_GetGrantedPermissions(b, &s);
         },
         kqx_object_unavailable},
        {".stores0 with 11 entries", with([&](ElfBuilder& b) { b.Add(".stores0", prv_pod(too_many)); }),
         [](tQxAppBundle* b) {
             tQxAppStoresSpec s;
             return Qx_AppBundleElf_GetStores(b, &s);
         },
         kqx_error},
        {".version missing", with([](ElfBuilder&) {}),
         [](tQxAppBundle* b) {
             // Without .buildid the id is derived from .version, so the status for the missing
             // .version is what comes back.
             uint64_t id;
             return Qx_AppBundleElf_GetBuildId(b, &id);
         },
         kqx_kv_key_not_found},
        {"no uuid at all", with([](ElfBuilder&) {}),
         [](tQxAppBundle* b) {
             uint8_t u[16];
             return Qx_AppBundleElf_GetUuid(b, u);
         },
         kqx_kv_key_not_found},
    };
    for (Case& c : cases) {
        // Gives even an untouched builder one section besides the null header and the name table,
        // so the searches that must fail have something to pass over.
        c.builder.Add(".pad", Bytes{0});
        ASSERT_EQ(Open(c.builder.Build()), kqx_ok) << c.what;
        EXPECT_EQ(c.call(&bundle_), c.expected) << c.what;
    }

    // Defaults that come with status 0.
    ElfBuilder defaults;
    // .appuuid is one byte short of a UUID, .qxid is a whole four-byte id and .brev has three
    // bytes, a size that the revision accessor does not take.
    defaults.Add(".appuuid", Bytes(15, 1)).Add(".qxid", prv_pod(legacy_id)).Add(".brev", Bytes(3));
    ASSERT_EQ(Open(defaults.Build()), kqx_ok);
    uint8_t uuid[16];
    uint8_t expected[16];
    ASSERT_EQ(Qx_AppBundleElf_GetUuid(&bundle_, uuid), kqx_ok);
    // The expected value comes from the same id conversion the application uses, so the comparison
    // tests the fallback to .qxid and not the conversion's formula.
    ASSERT_EQ(Qxutil_AppInfo_AppIdToUuid(legacy_id, expected), kqx_ok);
    EXPECT_EQ(0, memcmp(uuid, expected, 16)) << "a 15-byte .appuuid falls back to .qxid";
    uint32_t revision = 5;
    EXPECT_EQ(Qx_AppBundleElf_GetRevision(&bundle_, &revision), kqx_ok);
    EXPECT_EQ(revision, 0u) << "a .brev of another size";
    tQxPermissionSet granted;
    memset(&granted, 0xFF, sizeof(granted));
    ASSERT_EQ(Qx_AppBundleElf_GetGrantedPermissions(&bundle_, &granted), kqx_ok);
    // With .permissions missing, the caller gets a valid version 1 set that grants nothing, not
    // the untouched ones of the buffer.
    EXPECT_EQ(granted.version, 1u);
    EXPECT_EQ(granted.bits[0], 0);

    tQxElfSectionHeader section{};
    // A name of 128 characters is refused for its length, with another status than a short name
    // that is simply not there.
    EXPECT_EQ(Qx_AppBundleElf_FindSection(&bundle_, std::string(128, 'x').c_str(), &section), kqx_no_resources);
    EXPECT_EQ(Qx_AppBundleElf_FindSection(&bundle_, ".nothing", &section), kqx_kv_key_not_found);
    EXPECT_EQ(Qx_AppBundleElf_FindSection(&bundle_, ".brev", nullptr), kqx_invalid_param);
    ASSERT_EQ(Qx_AppBundleElf_FindSection(&bundle_, ".brev", &section), kqx_ok);
    uint8_t bytes[4];
    // .brev has three bytes, so 1 + 2 just fits and 2 + 2 does not. Offset 3 is refused even with
    // length 0: the start itself must lie inside the section.
    EXPECT_EQ(Qx_AppBundleElf_ReadSectionRange(&bundle_, &section, 1, 2, bytes), kqx_ok);
    EXPECT_EQ(Qx_AppBundleElf_ReadSectionRange(&bundle_, &section, 2, 2, bytes), kqx_invalid_param);
    EXPECT_EQ(Qx_AppBundleElf_ReadSectionRange(&bundle_, &section, 3, 0, bytes), kqx_invalid_param);
    // Changes the caller's copy of the header and not the file, to point the section far beyond
    // the small bundle.
    section.sh_offset = 0x100000;
    EXPECT_EQ(Qx_AppBundleElf_ReadSection(&bundle_, &section, bytes), kqx_invalid_param) << "data outside the bundle";
}

// In every case here the expected count equals the number of nonzero entries, entry 20 included.
// The entries need not be contiguous: 2 and 4 alone still give 2.
TEST_F(ElfBundle, ComponentsCountFollowsTheRecordsEntries) {
    struct Case {
        std::vector<std::pair<int, uint16_t>> entries;  // entry index, first u16
        uint32_t expected;
    } cases[] = {
        {{}, 0},        // 1, minus one for the empty last entry
        {{{0, 1}}, 1},  // first u64 nonzero: 2, minus one
        {{{0, 1}, {3, 5}, {19, 6}}, 3},
        {{{0, 1}, {3, 5}, {20, 1}}, 3},  // the last entry keeps the count
        {{{2, 1}, {4, 1}}, 2},
    };
    for (const Case& c : cases) {
        Bytes record(QX_ELF_COMPONENTS_RECORD, 0);
        for (const auto& e : c.entries) {
            // An entry takes eight bytes and its first u16 is little-endian, so {3, 5} puts 5 in
            // byte 24. The high byte stays zero, which limits these values to 255.
            record[e.first * 8] = static_cast<uint8_t>(e.second);
        }
        ElfBuilder builder;
        builder.Add(".apis", record);
        ASSERT_EQ(Open(builder.Build()), kqx_ok);
        tQxAppComponent components[QX_APP_BUNDLE_MAX_COMPONENTS];
        uint32_t count = 99;
        ASSERT_EQ(Qx_AppBundleElf_GetComponents(&bundle_, components, &count), kqx_ok);
        EXPECT_EQ(count, c.expected) << c.entries.size();
    }
}

TEST_F(ElfBundle, SegmentsAreTheLoadableProgramHeadersInOrder) {
    ElfBuilder builder;
    // Type 4 is a note in ELF, so this header stands between two loadable ones and has to be
    // skipped.
    builder.segments.push_back({4, Bytes(8, 2), 0x30000, 4});
    Bytes second(32);
    for (size_t i = 0; i < second.size(); ++i) {
        // Each byte equals its own offset, so a read shows where it started.
        second[i] = static_cast<uint8_t>(i);
    }
    builder.segments.push_back({kqx_elf_pt_load, second, 0x40000, 8});
    for (int i = 0; i < 4; ++i) {
        builder.segments.push_back({6, Bytes(4, 3), 0x50000, 4});  // past the cached four
    }
    // This is program header 7: one loadable, one note, one loadable and four others precede it.
    // Finding it means the walk goes on from the file after the cached headers.
    builder.segments.push_back({kqx_elf_pt_load, Bytes(4, 9), 0x60000, 4});
    ASSERT_EQ(Open(builder.Build()), kqx_ok);
    std::vector<uint32_t> addresses;
    tQxElfProgramHeader segment{};
    tQxElfProgramHeader second_segment{};
    while (Qx_AppBundleElf_NextSegment(&bundle_, &segment) == kqx_ok) {
        addresses.push_back(segment.p_vaddr);
        if (segment.p_vaddr == 0x40000) {
            // Kept aside because the loop reuses segment for the next header.
            second_segment = segment;
        }
    }
    EXPECT_EQ(addresses, (std::vector<uint32_t>{0x10000, 0x40000, 0x60000}));
    EXPECT_EQ(Qx_AppBundleElf_NextSegment(&bundle_, &segment), kqx_msg_handled) << "and on every later call";
    // The walk keeps its position in the bundle, so it has to be rewound before the first segment
    // can be returned again.
    ASSERT_EQ(Qx_AppBundleElf_RewindSegments(&bundle_), kqx_ok);
    ASSERT_EQ(Qx_AppBundleElf_NextSegment(&bundle_, &segment), kqx_ok);
    EXPECT_EQ(segment.p_vaddr, 0x10000u);

    uint8_t bytes[8];
    // 28 + 4 ends exactly at the segment's 32 bytes and the last byte read is 31; starting at 29
    // would need 33.
    ASSERT_EQ(Qx_AppBundleElf_ReadSegment(&bundle_, &second_segment, 28, 4, bytes), kqx_ok);
    EXPECT_EQ(bytes[3], 31);
    EXPECT_EQ(Qx_AppBundleElf_ReadSegment(&bundle_, &second_segment, 29, 4, bytes), kqx_invalid_param);
}

// Checks how the tags of one firmware record are decoded, then how malformed records are reported.
TEST_F(ElfBundle, DriverRecords) {
    Bytes data(20);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(0x40 + i);
    }
    // Records are 6 bytes each; payload positions count from the record area.
    const uint32_t payload_at = 7 * 6;
    // Seven records take 42 bytes, so tag 2 points at the first payload byte and tag 4 at the
    // seventh, position 48. Tag 4 packs a length of 8 in its high half and the position in its low
    // half. Tag 0 with 255 ends the list.
    const Bytes good = prv_driver(
        {{1, 0x11}, {2, payload_at}, {3, 0x33}, {4, (8u << 16) | (payload_at + 6)}, {5, 0x55}, {6, 0x1266}, {0, 255}},
        data);
    struct Case {
        const char* what;
        Bytes section;
        eQxStatus expected;
    } cases[] = {
        {"a whole record", good, kqx_ok},
        {"end tag carrying 254", prv_driver({{1, 1}, {0, 254}}), kqx_bundle_malformed_value},
        {"data length 1025", prv_driver({{4, (1025u << 16) | 6}, {0, 255}}), kqx_no_resources},
        {"data past the area", prv_driver({{4, (8u << 16) | 10}, {0, 255}}), kqx_object_unavailable},
        {"tag 2 past the area", prv_driver({{2, 10}, {0, 255}}), kqx_object_unavailable},
        {"no end tag", prv_driver({{1, 1}, {3, 3}}), kqx_error},
        {"unknown tags are skipped", prv_driver({{9, 1}, {0, 255}}), kqx_ok},
    };
    // Where the area is two records, 12 bytes, position 10 leaves no room for tag 2's value or for
    // 8 data bytes. The length of 1025 would also run past the area, yet it gets its own status,
    // so the length limit is checked first.
    for (const Case& c : cases) {
        ElfBuilder builder;
        builder.Add(".driverfw.0.", c.section);
        ASSERT_EQ(Open(builder.Build()), kqx_ok);
        tQxElfDriverInfo info{};
        EXPECT_EQ(Qx_AppBundleElf_GetDriverInfo(&bundle_, &info), c.expected) << c.what;
        if (c.section == good) {
            EXPECT_EQ(info.tag1_value, 0x11u);
            // Bytes 40 41 42 43 read as a little-endian u32, and the two after them, 44 45, as the
            // half.
            EXPECT_EQ(info.tag2_value, 0x43424140u);
            EXPECT_EQ(info.tag2_half, 0x4544u);
            EXPECT_EQ(info.tag3_value, 0x33u);
            EXPECT_EQ(info.data_length, 8u);
            // Position 48 is six bytes into the payload, which starts at 0x40.
            EXPECT_EQ(info.data[0], 0x46);
            EXPECT_EQ(info.tag5_value, 0x55u);
            // Tag 6 was given 0x1266 and keeps the low byte.
            EXPECT_EQ(info.tag6_value, 0x66);
            tQxElfSectionHeader section{};
            ASSERT_EQ(Qx_AppBundleElf_FindSection(&bundle_, ".driverfw.0.", &section), kqx_ok);
            // 42 bytes of records, 20 of payload and 4 of size make 66, so the end position is an
            // offset in the bundle just after the section.
            EXPECT_EQ(info.end_position, section.sh_offset + good.size());
        }
    }
}

// Walks the same sections twice, once for driver records and once for application records. Both
// walks need the section streams open and move forward through them.
TEST_F(ElfBundle, DriverAndApplicationRecordWalks) {
    ElfBuilder builder;
    builder.Add(".driverfw.0.", prv_driver({{1, 0}, {0, 255}}))
        .Add(".driverfw.gps", prv_driver({{1, 1}, {0, 255}}))
        .Add(".a.*skip", prv_driver({{1, 9}, {0, 255}}))
        .Add(".driverfw.1.hr", prv_driver({{1, 2}, {0, 255}}))
        .Add(".a.app", prv_driver({{1, 3}, {0, 255}}));
    ASSERT_EQ(Open(builder.Build()), kqx_ok);
    ASSERT_EQ(Qx_AppBundleElf_OpenSectionStreams(&bundle_), kqx_ok);
    tQxElfDriverInfo info{};
    tQxElfSectionHeader section{};
    // Long enough for the longest suffix expected here, "1.hr" with its NUL.
    char name[8];
    std::vector<std::string> names;
    std::vector<uint32_t> values;
    // 1 means that a record was found; another value ends the loop.
    while (Qx_AppBundleElf_NextDriver(&bundle_, &info, &section, name, sizeof(name)) == 1) {
        names.push_back(name);
        values.push_back(info.tag1_value);
    }
    // The name is what follows ".driverfw.", in file order. The section .driverfw.0. is not part
    // of this walk, though GetDriverInfo reads it directly; its tag value of 0 would show up in
    // values.
    EXPECT_EQ(names, (std::vector<std::string>{"gps", "1.hr"}));
    EXPECT_EQ(values, (std::vector<uint32_t>{1, 2}));
    ASSERT_EQ(Qx_AppBundleElf_CloseSectionStreams(&bundle_), kqx_ok);

    // The application walk starts on newly opened streams and not where the driver walk stopped.
    ASSERT_EQ(Qx_AppBundleElf_OpenSectionStreams(&bundle_), kqx_ok);
    ASSERT_EQ(Qx_AppBundleElf_NextAppRecord(&bundle_, &info), 1u);
    EXPECT_EQ(info.tag1_value, 3u) << ".a.* sections are passed over";
    EXPECT_EQ(Qx_AppBundleElf_NextAppRecord(&bundle_, &info), 0u);
    // The streams are still open from the application walk, which is what makes this call fatal.
    // The death test runs it in a child process, so the bundle here stays usable for TearDown.
    EXPECT_DEATH(Qx_AppBundleElf_OpenSectionStreams(&bundle_), QX_TEST_FATAL_AT("qx_app_bundle_elf.cpp", 462))
        << "opening the streams twice";
}

// Returns the file's bytes as a string, NULs included, since it is built from the size read. The
// buffer limits a file to 1 MiB.
std::string prv_host_read(const char* path) {
    std::vector<char> bytes(1 << 20);
    uint32_t size = 0;
    EXPECT_EQ(Qxutil_FileSystem_ReadFile(path, bytes.data(), bytes.size(), &size), kqx_ok);
    return std::string(bytes.data(), size);
}

// When the kept sections already lie inside a segment, the writer has no section data to append,
// and the section header table is the last content before the filler.
TEST_F(ElfBundle, ImageWithoutAppendedSectionsEndsWithItsTableAndFiller) {
    ElfBuilder builder;
    builder.segments[0].data = Bytes(96, 0xC3);
    // Stored outside the segments and not among the sections the writer carries over, so its bytes
    // and its header both disappear from the image.
    builder.Add(".dropped", Bytes(10, 1));
    // Both sections overlay the 96-byte segment: "InSeg" with its NUL takes bytes 16 to 21, and
    // the version starts at 40.
    builder.sections.push_back({".name", kqx_elf_sht_progbits, prv_text("InSeg"), 0, 16});
    builder.sections.push_back({".version", kqx_elf_sht_progbits, prv_pod(tQxAppVersion{1, 2, 3}), 0, 40});
    ASSERT_EQ(Open(builder.Build()), kqx_ok);
    const char* image = "/system/clusterstorage/image.bin";
    ASSERT_EQ(Qx_AppBundleElf_WriteImage(&bundle_, image, 0, "wb"), kqx_ok);

    const std::string bytes = prv_host_read(image);
    ASSERT_EQ(bytes.size(), QX_ELF_IMAGE_BLOCK);
    tQxElfHeader header{};
    memcpy(&header, bytes.data(), sizeof(header));
    EXPECT_EQ(header.e_shnum, 4) << "null, two kept sections, the name table";
    EXPECT_EQ(header.e_shstrndx, 3);
    EXPECT_EQ(header.e_shoff % 4, 0u);
    // Everything from the end of the table to the end of the block must be filler, so a stray
    // write after the table would be caught.
    const size_t table_end = header.e_shoff + header.e_shnum * QX_ELF_SECTION_HEADER_SIZE;
    for (size_t i = table_end; i < bytes.size(); ++i) {
        ASSERT_EQ(static_cast<uint8_t>(bytes[i]), QX_ELF_IMAGE_FILLER) << "at " << i;
    }

    // The image is itself a readable bundle with the kept sections and no others.
    Close();
    ASSERT_EQ(Qx_AppBundleElf_OpenPath(image, 0, QX_APP_BUNDLE_MAX_LENGTH, &bundle_), kqx_ok);
    char name[QX_APP_BUNDLE_NAME_SIZE];
    ASSERT_EQ(Qx_AppBundleElf_GetName(&bundle_, name), kqx_ok);
    EXPECT_STREQ(name, "InSeg");
    tQxAppVersion version{};
    ASSERT_EQ(Qx_AppBundleElf_GetVersion(&bundle_, &version), kqx_ok);
    EXPECT_EQ(version.patch, 3);
    tQxElfSectionHeader section{};
    EXPECT_EQ(Qx_AppBundleElf_FindSection(&bundle_, ".dropped", &section), kqx_kv_key_not_found);
    tQxElfProgramHeader segment{};
    ASSERT_EQ(Qx_AppBundleElf_NextSegment(&bundle_, &segment), kqx_ok);
    uint8_t first = 0;
    // Offset 0 lies before the two overlaid sections, so it still holds the segment's original
    // fill.
    ASSERT_EQ(Qx_AppBundleElf_ReadSegment(&bundle_, &segment, 0, 1, &first), kqx_ok);
    EXPECT_EQ(first, 0xC3);
}

// These sections have data of their own, so the writer has to copy them in behind the segments,
// and the image starts inside an existing file.
TEST_F(ElfBundle, ImageAppendsSectionsOutsideSegmentsAtAnOffset) {
    ElfBuilder builder;
    builder.Add(".name", prv_text("Appended")).Add(".type", Bytes{18}).Add(".i18n.en_us.dispname", prv_text("Hi"));
    ASSERT_EQ(Open(builder.Build()), kqx_ok);
    const char* image = "/system/clusterstorage/at.bin";
    const std::string head(100, 'H');
    ASSERT_EQ(Qxutil_FileSystem_WriteFile(image, head.data(), head.size()), kqx_ok);
    // In C's stdio, "r+b" opens a file without truncating it, so the 100 bytes in front survive;
    // "wb" would empty the file first.
    ASSERT_EQ(Qx_AppBundleElf_WriteImage(&bundle_, image, 100, "r+b"), kqx_ok);
    const std::string bytes = prv_host_read(image);
    EXPECT_EQ(bytes.substr(0, 100), head) << "what lies before the offset stays";
    // Filling up to whole blocks is counted from the start of the image and not from the start of
    // the file.
    EXPECT_EQ((bytes.size() - 100) % QX_ELF_IMAGE_BLOCK, 0u);

    Close();
    // Opened at the same offset it was written to. The reads below work because offsets stored in
    // the image count from the image's own start.
    ASSERT_EQ(Qx_AppBundleElf_OpenPath(image, 100, QX_APP_BUNDLE_MAX_LENGTH, &bundle_), kqx_ok);
    char name[QX_APP_BUNDLE_NAME_SIZE];
    ASSERT_EQ(Qx_AppBundleElf_GetName(&bundle_, name), kqx_ok);
    EXPECT_STREQ(name, "Appended");
    ASSERT_EQ(Qx_AppBundleElf_GetDisplayName(&bundle_, Loc("enus"), name), kqx_ok);
    EXPECT_STREQ(name, "Hi");
    uint32_t type = 0;
    ASSERT_EQ(Qx_AppBundleElf_GetType(&bundle_, &type), kqx_ok);
    EXPECT_EQ(type, 18u);
    // The folder does not exist, so the destination cannot be opened. The source bundle is open
    // and readable, which makes the status speak for the destination alone.
    EXPECT_EQ(Qx_AppBundleElf_WriteImage(&bundle_, "/nowhere/x", 0, "wb"), kqx_file_destination_open_failed);
}

}  // namespace
