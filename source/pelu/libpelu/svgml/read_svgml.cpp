// Reading markup documents.
#include "source/pelu/libpelu/svgml/read_svgml.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/cache/load_cache_file.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/print_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_cache.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_handles.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

constexpr const char* k_source = "source/pelu/libpelu/svgml/read_svgml";
constexpr size_t k_path_max = 256;
// Limits joined paths: make_svgml_path builds base plus relative path in a buffer of this size, so
// the result holds at most 95 characters.
constexpr size_t k_work_max = 96;
// In the packing prv_length_part reads, this is 100 percent (0x64 in the high half) plus 0 pixels,
// which resolves to exactly the reference size.
constexpr uint32_t k_percent_100 = 0x640000;
constexpr uint8_t k_load_sync = 62;

// Accepts a null view, so a caller can pass an opener that may be absent straight into an error
// report.
const char* prv_name(PELUview* v) { return v != nullptr && v->data != nullptr ? v->data->name : "(null)"; }

void prv_report(const char* doc, int32_t code, const char* message, const char* subject) {
    glueReportDocumentError(doc, 0, code, message, subject != nullptr ? subject : "", nullptr);
}

// Null and empty paths fail too. The cast to unsigned makes bytes of 128 and up compare as large
// values whatever the signedness of char, so non-ASCII text is refused.
bool prv_printable(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    for (const char* p = path; *p != '\0'; p++) {
        if (static_cast<uint8_t>(*p) < 32 || static_cast<uint8_t>(*p) > 126) return false;
    }
    return true;
}

// Follows the previous links to the front of the view list, from which a walk along next reaches
// every view. Null gives null.
PELUview* prv_bottom(PELUview* v) {
    while (v != nullptr && v->previous != nullptr) v = v->previous;
    return v;
}

// The definition document a path "file#id" or "#id" names, searched from
// `from` along its openers.
PELUview* prv_find_definition(PELUview* from, const char* path) {
    const char* hash = std::strchr(path, '#');
    if (hash == nullptr) return nullptr;
    // Length of the file part: 6 for "a.defs#b", 0 for "#b", where any definition document on the
    // opener chain may supply the element.
    size_t n = static_cast<size_t>(hash - path);
    for (PELUview* v = from; v != nullptr; v = v->opener) {
        if (!(v->flags_a & PELU_CREATE_DEFINITIONS)) continue;
        if (n == 0) {
            // For a bare "#id" the nearest definition document that holds the element wins. With a
            // file part only the document name is matched, and read_svgml looks the id up later.
            if (find_relative_svgml_elem(v, 0, 0, PELU_FIND_SIBLINGS, 0, hash) != PELUundefined) return v;
            continue;
        }
        // Comparing lengths first makes this an exact match; a document whose name merely begins
        // with the file part does not count.
        if (std::strlen(v->data->name) == n && std::strncmp(v->data->name, path, n) == 0) return v;
        // a file named relative to the opener
        char file[k_work_max];
        char resolved[k_path_max];
        // Leaves room for the terminator: a file part of up to 95 characters is tried as a
        // relative name, a longer one only by the exact match above.
        if (n < sizeof(file)) {
            std::memcpy(file, path, n);
            file[n] = '\0';
            if (from->opener != nullptr &&
                make_svgml_path(from->opener->data->name, file, resolved, sizeof(resolved)) == 0 &&
                std::strcmp(resolved, v->data->name) == 0) {
                return v;
            }
        }
    }
    return nullptr;
}

// Writing, reading and deleting the compiled image all take the path from here, so they agree on
// one file for a view.
bool prv_compiled_path(PELUview* view, char* out, size_t size) {
    return make_compiled_xml_path(view->glue, view->data->name, out, size, 1, 0) == 0;
}

// Call in pairs around a change to the elements. The coverage update follows the flag change on
// both edges.
void prv_set_editable(PELUview* view, bool on) {
    if (on)
        view->flags_b |= PELU_VIEW_B_IN_PARSE;
    else
        view->flags_b &= ~PELU_VIEW_B_IN_PARSE;
    update_svgml_view_coverage(view);
}

// Reads the compiled image at path: 2 when there is none.
int32_t prv_read_compiled(PELUview* view, const char* path) {
    FILE* f = glueFileOpen(view->glue, path, "rb");
    if (f == nullptr) return PELU_ERR_NO_ENTRY;
    // The status is held across the close so that the file is closed whether or not the image
    // reads.
    int32_t status = read_svgml_buffer_from_file(view, f);
    glueFileClose(view->glue, f);
    return status;
}

// Parses the markup; with `write`, a clean result goes to the compiled image
// and is read back from it. 0, or the parse's failure.
int32_t prv_parse(PELUview* view, bool write) {
    int32_t status = create_parser(view);
    if (status != 0) return status;
    status = read_and_parse_svgml_file(view);
    if (status == 0) status = parse_svgml_finish(view);
    // Runs after a failed parse as well; only a failed create_parser returns without it.
    // parse_svgml_finish still needs the parser, so this has to stay behind it.
    delete_parser(view);
    // A recorded document error or an empty buffer keeps the image from being written but still
    // returns 0 here; read_svgml rejects the empty case itself.
    if (status != 0 || !write || view->data->error != 0 || view->start == view->end) return status;
    char path[k_path_max];
    if (!prv_compiled_path(view, path, sizeof(path))) return 0;
    if (write_compiled_svgml(view) != 0) return 0;  // the parsed elements stay
    // The buffer still holds the parsed elements, so it is emptied before the image is read into
    // the same view.
    reset_parser_state(view);
    if (prv_read_compiled(view, path) == 0) return 0;
    // an image that does not read back is not kept: parse the markup again
    reset_parser_state(view);
    glueFileDelete(view->glue, path);
    // With write off, the nested call returns before the image steps, so this recurses once at
    // most. The bad image is deleted first so that a later read does not pick it up.
    return prv_parse(view, false);
}

// Resolves a packed length: the low 16 bits are signed pixels, the next 12 a signed percentage of
// reference. With reference 200, 0x0032000A is 50 percent plus 10 pixels, so 100 + 10 = 110. The
// division truncates toward zero.
int32_t prv_length_part(uint32_t length, int32_t reference) {
    int32_t px = static_cast<int16_t>(length & 0xFFFF);
    int32_t pct = static_cast<int32_t>((length >> 16) & 0xFFF);
    // Sign-extends the 12-bit percentage: 0xFFF becomes 4095 - 4096 = -1.
    if (pct & 0x800) pct -= 0x1000;
    return reference * pct / 100 + px;
}

// The first top-level record's viewport size; the root gets the pixel values.
void prv_viewport(PELUview* view, uint8_t* root, int32_t width, int32_t height) {
    bool read_only = (view->flags_a & PELU_CREATE_READ_ONLY) != 0;
    uint32_t index = pelu_rec_kind(root) & PELU_KIND_INDEX_MASK;
    if (index != 25 && index != 31) return;
    const uint32_t fields[2] = {72, 76};
    const int32_t refs[2] = {width, height};
    uint32_t* out[2] = {&view->data->viewport_width, &view->data->viewport_height};
    for (int i = 0; i < 2; i++) {
        uint32_t length = pelu_rd32(root + fields[i]);
        // A size the element does not give leaves the view's own width or height as it was.
        if (length == PELUundefined) continue;
        int32_t value = prv_length_part(length, refs[i]);
        *out[i] = static_cast<uint32_t>(value);
        if (read_only) {
            // A read-only document still gets its computed viewport size; the report does not stop
            // the read, and the record itself stays unchanged. Exactly 100 percent passes without
            // a report.
            if (length != k_percent_100) {
                glueReportDocumentError(k_source, 533, PELU_ERR_INVALID,
                                        "Read-only svgml must not contain width or height", view->data->name, nullptr);
            }
        } else {
            // The cast clears the percentage bits, leaving a pure pixel length: 110 is stored as
            // 0x6E, and -5 as 0xFFFB, which prv_length_part reads back as -5.
            pelu_wr32(root + fields[i], static_cast<uint16_t>(value));
        }
    }
}

// Step 8 of a read: the last style, widget type handles and images loaded now.
int32_t prv_walk_loaded(PELUview* view) {
    PELUglueContext* ctx = view->glue;
    PELUtypeToTypeHandleCallback to_handle = glueGetTypeToTypeHandleCallback(ctx);
    bool read_only = (view->flags_a & PELU_CREATE_READ_ONLY) != 0;
    // Advances by each record's own size, not its subtree size, so children are visited as well as
    // their parents.
    for (PELUelementOffset off = view->start; off < view->end;) {
        uint8_t* r = get_svgml_buffer_pointer(view, off);
        // A record of size zero would keep the walk at the same offset forever, so it ends the
        // read with an error.
        if (r == nullptr || pelu_rec_own(r) == 0) return PELU_ERR_INVALID;
        uint32_t kind = pelu_rec_kind(r);
        // Overwritten at every style record, so after the walk it holds the offset of the last one
        // in the buffer.
        if (kind == PELU_KIND_STYLE) view->data->first_style = off;
        if (to_handle != nullptr && (kind & PELU_KIND_INTERACTION) && !(view->flags_b & 0x2)) {
            uint32_t type = pelu_rd16(r + 20);
            // Values from 1 to 0xFF00 index a name string. Resolved handles lie above 0xFF00, so a
            // record that already has one is left alone and 0 means no type.
            if (type >= 1 && type <= 0xFF00) {
                int32_t class_kind = 0;
                void* handler = nullptr;
                uint32_t size = 0;
                const char* base = nullptr;
                uint32_t handle =
                    to_handle(view, get_svgml_name_string(view, type), &class_kind, &handler, &size, &base);
                // The callback receives the view and could change its buffer, so the record
                // pointer is fetched again before the handle is written.
                r = get_svgml_buffer_pointer(view, off);
                if (handle > 0xFF00 && handle <= 0xFFFF) pelu_wr16(r + 20, static_cast<uint16_t>(handle));
            }
        }
        if (!read_only && (kind & PELU_KIND_INDEX_MASK) == 15 && r[47] == k_load_sync && r[72] != 0) {
            char href[97];
            std::memcpy(href, r + 72, 96);
            // The 96-byte field may be full and carry no terminator, hence the extra byte.
            href[96] = '\0';
            char path[k_path_max];
            if (make_svgml_path(view->data->name, href, path, sizeof(path)) != 0) return PELU_ERR_INVALID;
            PELUcache* cache = glueGetCacheContext(ctx);
            PELUcacheSlot* slot = cache != nullptr ? open_cache_file(cache, path, 2) : nullptr;
            // The slot is opened only to have the file loaded and is released at once. A file that
            // does not open is ignored, while a path that cannot be built fails the read.
            if (slot != nullptr) close_cache_file(cache, slot);
        }
        off += pelu_rec_own(r);
    }
    return 0;
}

}  // namespace

// Returns the view to its state before a read, so another source can be tried. The document name
// is kept, because the next attempt derives its file path from it.
void reset_parser_state(PELUview* view) {
    if (view == nullptr || view->data == nullptr) return;
    svgmlumem* d = view->data;
    d->error = 0;
    d->first_style = PELUundefined;
    d->layout_pointers[0] = nullptr;
    d->layout_pointers[1] = nullptr;
    for (auto& group : d->layout_words) {
        for (uint32_t& w : group) w = PELUundefined;
    }
    clear_svgml_buffer(view);
}

int32_t check_svgml_path(PELUview* opener, const char* path) {
    // The printable test comes first and rules out null, so path[0] can be read. Without an
    // opener, "#id" has no document to refer to.
    if (!prv_printable(path) || (opener == nullptr && path[0] == '#')) {
        prv_report(prv_name(opener), PELU_ERR_INVALID, "Invalid path", path != nullptr ? path : "");
        return PELU_ERR_INVALID;
    }
    return 0;
}

// Resolves path against the document base. With base "ui/main.svgml", "img/a.png" gives
// "ui/img/a.png"; with base "ui/a.defs#x", "#y" gives "ui/a.defs#y". Parent steps such as "../b"
// are joined as they stand, not folded. A result that is too long is cut to fit and still returns
// 0.
int32_t make_svgml_path(const char* base, const char* path, char* out, int32_t size) {
    if (base == nullptr || path == nullptr || out == nullptr) return 14;
    if (size < 1) return PELU_ERR_INVALID;
    size_t cap = static_cast<size_t>(size);
    bool absolute = path[0] == '/' || path[0] == '\\' ||
                    (path[0] == '.' && (path[1] == '/' || path[1] == '\\' || path[1] == ':')) ||
                    (path[0] != '\0' && path[1] == ':') || std::strncmp(path, "http://", 7) == 0;
    if (path[0] == '\0' || absolute) {
        std::strncpy(out, path, cap - 1);
        // strncpy writes no terminator when the source fills the space, so it is set by hand.
        out[cap - 1] = '\0';
        return 0;
    }
    char work[k_work_max];
    std::strncpy(work, base, sizeof(work) - 1);
    work[sizeof(work) - 1] = '\0';
    char* hash = std::strchr(work, '#');
    if (hash != nullptr) *hash = '\0';
    // A bare "#id" keeps the base's file name; any other relative path replaces it, keeping only
    // the directory.
    if (path[0] != '#') {
        char* slash = std::strrchr(work, '/');
        char* back = std::strrchr(work, '\\');
        // With mixed separators the later one ends the directory: "a/b\c" keeps "a/b\".
        if (back != nullptr && (slash == nullptr || back > slash)) slash = back;
        if (slash != nullptr)
            slash[1] = '\0';
        else
            work[0] = '\0';
    }
    size_t used = std::strlen(work);
    std::strncat(work, path, sizeof(work) - 1 - used);
    std::strncpy(out, work, cap - 1);
    out[cap - 1] = '\0';
    return 0;
}

// Places view directly in front of other in the list. Does nothing when it is already there or
// when both are the same view.
int32_t move_svgml(PELUview* view, PELUview* other) {
    if (view == nullptr || other == nullptr) return PELU_ERR_INVALID;
    if (view == other || other->previous == view) return 0;
    PELUglueContext* ctx = view->glue;
    // The context's entry passes to other, which then has view in front of it. The entry is
    // therefore not necessarily the front of the list, and callers walk there with prv_bottom.
    if (glueGetSvgmlContext(ctx) == view) glueSetSvgmlContext(ctx, other);
    if (view->previous != nullptr) view->previous->next = view->next;
    if (view->next != nullptr) view->next->previous = view->previous;
    // Read only after view is unlinked, so the neighbours are current. The old predecessor must
    // also be linked to view before other->previous is overwritten below.
    view->previous = other->previous;
    view->next = other;
    if (other->previous != nullptr) other->previous->next = view;
    other->previous = view;
    return 0;
}

PELUview* construct_svgml(PELUview* opener, PELUglueContext* ctx, const char* path, int32_t width, int32_t height,
                          uint32_t flags, uintptr_t a, uintptr_t b, uintptr_t c, PELUviewCallback callback) {
    const char* doc = prv_name(opener);
    if (check_svgml_path(opener, path) != 0) return nullptr;
    // A refused flag, like every other failure here, is reported and gives null before any view is
    // created, except for the out-of-memory case, where creation itself failed.
    if (flags & PELU_CREATE_REFUSED) return glueReportError(PELU_ERR_INVALID, "construct_svgml", 120), nullptr;
    if ((flags & PELU_CREATE_DEFINITIONS) && !(flags & PELU_CREATE_READ_ONLY)) {
        prv_report(doc, PELU_ERR_INVALID, "Invalid flag combination, definitions must be read-only, ", path);
        return nullptr;
    }
    const char* base = opener != nullptr ? opener->data->name : "";
    if (std::strchr(path, '#') != nullptr) {
        if (flags & PELU_CREATE_DEFINITIONS) {
            prv_report(doc, PELU_ERR_INVALID, "Invalid path, cannot load just one element from a definition file",
                       path);
            return nullptr;
        }
        // The search starts at the opener, so a path with "#" and no opener finds nothing and is
        // reported.
        PELUview* def = prv_find_definition(opener, path);
        if (def == nullptr) {
            prv_report(doc, PELU_ERR_NO_ENTRY, "Could not find the specified definition file", path);
            return nullptr;
        }
        // The definition's name becomes the base, so "#b" opened from "ui/a.defs" yields a view
        // named "ui/a.defs#b". read_svgml later splits that name at the "#" to find the element.
        base = def->data->name;
    } else if (!(flags & PELU_CREATE_DEFINITIONS)) {
        const char* dot = std::strrchr(path, '.');
        // Looks at the last dot, so "a.b.defs" counts. Both flags are set together because
        // definitions must be read-only; a caller that passes the definitions flag itself has to
        // pass both.
        if (dot != nullptr && std::strcmp(dot, ".defs") == 0) flags |= PELU_CREATE_DEFINITIONS | PELU_CREATE_READ_ONLY;
    }
    char resolved[k_path_max];
    if (make_svgml_path(base, path, resolved, sizeof(resolved)) != 0) {
        return glueReportError(PELU_ERR_INVALID, "construct_svgml", 150), nullptr;
    }
    // Taken before create_svgml so that it describes the list without the new view.
    PELUview* first = glueGetSvgmlContext(ctx);
    PELUview* view = create_svgml(ctx, resolved, width, height, flags, a, b, c, callback);
    if (view == nullptr) {
        prv_report(doc, PELU_ERR_NO_MEMORY, "Out of memory", path);
        return nullptr;
    }
    if (opener != nullptr) {
        view->opener = opener;
        // The new view goes directly in front of its opener on request, otherwise to the very
        // front of the list.
        move_svgml(view, (flags & PELU_CREATE_BELOW_OPENER) ? opener : prv_bottom(opener));
    } else if (first != nullptr) {
        move_svgml(view, prv_bottom(first));
    }
    update_svgml_view_coverage(view);
    return view;
}

PELUview* load_svgml(PELUview* opener, PELUglueContext* ctx, const char* path, int32_t width, int32_t height,
                     uint32_t flags, uintptr_t a, uintptr_t b, uintptr_t c, PELUviewCallback callback) {
    PELUview* view = construct_svgml(opener, ctx, path, width, height, flags, a, b, c, callback);
    // A construct-only view is returned unread, and the caller has to run read_svgml on it.
    if (view == nullptr || (flags & PELU_CREATE_CONSTRUCT_ONLY)) return view;
    int32_t status = read_svgml(view, view->flags_a & PELU_CREATE_READ_OPTIONS);
    if (status != 0) {
        prv_report(prv_name(opener), status, "Failed to read SVGML", path);
        // A view that failed to read is deleted here, so a null result leaves the caller nothing
        // to release.
        delete_svgml(view);
        return nullptr;
    }
    return view;
}

PELUview* find_svgml_by_path(PELUview* view, const char* path) {
    if (view == nullptr) return glueReportError(PELU_ERR_INVALID, "find_svgml_by_path", 200), nullptr;
    if (!prv_printable(path)) {
        prv_report(prv_name(view), PELU_ERR_INVALID, "Invalid path", path != nullptr ? path : "");
        return nullptr;
    }
    PELUview* base = std::strchr(path, '#') != nullptr ? prv_find_definition(view, path) : nullptr;
    // Without a matching definition document the path is resolved against the view itself.
    if (base == nullptr) base = view;
    char resolved[k_path_max];
    if (make_svgml_path(base->data->name, path, resolved, sizeof(resolved)) != 0) {
        return glueReportError(PELU_ERR_INVALID, "find_svgml_by_path", 210), nullptr;
    }
    // Starts from the front so that the whole list is searched, not just the views after this one.
    // The first match in list order wins, and no match returns null without a report.
    for (PELUview* v = prv_bottom(view); v != nullptr; v = v->next) {
        if (!(v->flags_b & PELU_VIEW_B_NO_PATH_LOOKUP) && std::strcmp(v->data->name, resolved) == 0) return v;
    }
    return nullptr;
}

int32_t read_and_parse_svgml_file(PELUview* view) {
    if (view == nullptr || view->data == nullptr) return PELU_ERR_INVALID;
    char path[k_path_max];
    // Works on a copy because the "#" is cut off in place, and the view's name must keep it.
    std::strncpy(path, view->data->name, sizeof(path) - 1);
    path[sizeof(path) - 1] = '\0';
    char* hash = std::strchr(path, '#');
    if (hash != nullptr) *hash = '\0';
    PELUcache* cache = glueGetCacheContext(view->glue);
    if (cache == nullptr) return PELU_ERR_NO_ENTRY;
    PELUcacheSlot* slot = open_cache_file(cache, path, glueGetFlag(view->glue, PELU_OPTION_BINARY_OPEN) ? 3 : 2);
    if (slot == nullptr) return PELU_ERR_NO_ENTRY;
    // Remains the result when the file opens but holds no data, so an empty file is an error.
    int32_t status = PELU_ERR_INVALID;
    if (slot->data != nullptr && slot->data_size > 0) {
        status = parse_svgml_buffer(view, slot->data_size, reinterpret_cast<const char*>(slot->data));
    }
    // The parser reads straight from the slot's data, so the slot is released only after parsing
    // ends.
    close_cache_file(cache, slot);
    return status;
}

int32_t write_compiled_svgml(PELUview* view) {
    if (view == nullptr || view->data == nullptr) return PELU_ERR_INVALID;
    char path[k_path_max];
    if (!prv_compiled_path(view, path, sizeof(path))) return PELU_ERR_INVALID;
    FILE* f = glueFileOpen(view->glue, path, "wb");
    if (f == nullptr) return PELU_ERR_NO_ENTRY;
    int32_t status = write_svgml_buffer_to_file(view, f);
    // Buffered data may reach the file only on closing, so a failed close counts as a failed
    // write. An earlier error keeps its own code.
    if (glueFileClose(view->glue, f) != 0 && status == 0) status = PELU_ERR_INVALID;
    // Removes a partial image, which a later read might otherwise try to load.
    if (status != 0) glueFileDelete(view->glue, path);
    return status;
}

// Fills the view from one of three sources: an element copied out of a definition document when
// the name has a "#", the compiled image when that option is on, or the markup. All three then
// pass through the same checks and the final walk.
int32_t read_svgml(PELUview* view, uint32_t options) {
    if (view == nullptr || view->data == nullptr || (options & ~PELU_CREATE_READ_OPTIONS) != 0) {
        return glueReportError(PELU_ERR_INVALID, "read_svgml", 300), PELU_ERR_INVALID;
    }
    svgmlumem* d = view->data;
    if (options & 0x40000) view->flags_a |= 0x40000;
    // Kept aside as the reference for percentages, since prv_viewport overwrites these same fields
    // with the resolved sizes.
    int32_t width = static_cast<int32_t>(d->viewport_width);
    int32_t height = static_cast<int32_t>(d->viewport_height);
    reset_parser_state(view);
    const char* hash = std::strchr(d->name, '#');
    int32_t status = 0;
    if (hash != nullptr) {
        PELUview* def = prv_find_definition(view->opener, d->name);
        if (def == nullptr) {
            prv_report(prv_name(view), PELU_ERR_NO_ENTRY, "Could not find the specified definition file", "");
            return PELU_ERR_NO_ENTRY;
        }
        PELUelementOffset off = find_relative_svgml_elem(def, 0, 0, PELU_FIND_FOLLOWING, 0, hash);
        if (off == PELUundefined) {
            glueReportDocumentError(prv_name(view), 0, PELU_ERR_NO_ENTRY, "Could not find referred element", hash,
                                    def->data->name);
            return PELU_ERR_NO_ENTRY;
        }
        const uint8_t* r = get_svgml_buffer_pointer(def, off);
        // Only an element without a parent can be copied as a document of its own; a nested one is
        // refused.
        if (pelu_rec_parent(r) != PELUundefined) {
            prv_report(prv_name(view), PELU_ERR_INVALID, "Invalid element (path must refer to a top-level element)",
                       hash);
            return PELU_ERR_INVALID;
        }
        prv_set_editable(view, true);
        status = copy_svgml_to_new_svgml_buffer(view, def, off);
        // Cleared before the status is tested, so a failed copy does not leave the view marked as
        // in parse.
        prv_set_editable(view, false);
        if (status != 0) return status;
    } else {
        char path[k_path_max];
        if (glueGetFlag(view->glue, PELU_OPTION_USE_ROM_FILES) && view->cursor == nullptr &&
            prv_compiled_path(view, path, sizeof(path))) {
            // an image that does not read is discarded and the markup parsed instead
            if (prv_read_compiled(view, path) != 0) {
                reset_parser_state(view);
            }
        }
        // A null cursor marks a view with nothing loaded, whether the image was not tried or was
        // discarded by the reset above.
        if (view->cursor == nullptr) {
            status = prv_parse(view, true);
            if (status != 0) {
                reset_parser_state(view);
                return status;
            }
        }
    }
    if (view->cursor == nullptr || view->start == view->end) {
        prv_report("(null)", PELU_ERR_INVALID, "Invalid path", d->name);
        reset_parser_state(view);
        return PELU_ERR_INVALID;
    }
    update_svgml_view_coverage(view);
    compact_svgml_buffer(view);
    // Fetched only after compaction, which may move records.
    uint8_t* root = get_svgml_buffer_pointer(view, view->start);
    if (root == nullptr) return PELU_ERR_INVALID;
    if (!(view->flags_a & PELU_CREATE_DEFINITIONS)) {
        // The first element's subtree must reach the end of the buffer. With start 0, a subtree of
        // 120 and an end of 200, a second top-level element follows and the document is refused.
        if (view->start + pelu_rec_subtree(root) != view->end) {
            prv_report(prv_name(view), PELU_ERR_INVALID,
                       "Invalid file, only definition files may have multiple top-level elements", d->name);
            reset_parser_state(view);
            return PELU_ERR_INVALID;
        }
        uint32_t index = pelu_rec_kind(root) & PELU_KIND_INDEX_MASK;
        if (index != 25 && index != 31) {
            const char* id = get_svgelem_id(view, view->start);
            prv_report(prv_name(view), PELU_ERR_INVALID, "Invalid element (<svg> or <use> element required)",
                       id != nullptr && id[0] != '\0' ? id : "(null)");
            return PELU_ERR_INVALID;
        }
    }
    status = prv_walk_loaded(view);
    if (status != 0) return status;
    // The walk runs callbacks that may touch the buffer, so the earlier root pointer is not
    // reused.
    root = get_svgml_buffer_pointer(view, view->start);
    prv_viewport(view, root, width, height);
    // A traced context sees what each document it reads costs.
    if (glueGetTraceHook(view->glue) != nullptr) print_svgml_statistics(view);
    return 0;
}
