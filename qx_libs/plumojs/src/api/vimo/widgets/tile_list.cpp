// The tile list bindings. A "tile-list" use element is a TileList, or a
// VirtualTileList when it holds a "var" with the id "virtual" and the value 1;
// its items, headers and footers are TileListItems or VirtualTileListItems
// after their list. A virtual list asks its wrapper's "delegate" for the tile
// of each position that comes into view: getTileInfo(index) names the tile's
// pool in its "type", configureTile(tile, info) fills the tile placed.
#include "qx_libs/plumojs/src/api/vimo/widgets/tile_list.h"

#include "qx_libs/plumojs/src/api/plumo_api_error.h"
#include "qx_libs/plumojs/src/api/plumo_api_util.h"
#include "qx_libs/plumojs/src/api/plumo_api_util_args.h"
#include "qx_libs/plumojs/src/api/qx_js_api_events.h"
#include "qx_libs/plumojs/src/api/qx_js_api_require.h"
#include "qx_libs/plumojs/src/api/vimo/qx_js_api_svg.h"
#include "qx_libs/plumojs/src/port/galem/qx_plumoport.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/glue/glue_common.h"
#include "source/pelu/libpelu/svgml/svgml_buffer.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_search.h"

// The asserts below pass this path with a line number, so a failed check names this file.
static constexpr char kQxSource[] = "qx_libs/plumojs/src/api/vimo/widgets/tile_list.cpp";

namespace {

// These bits are distinct, so they can be ORed into one flags word. The first and the third are
// set by an option that is explicitly false; kNoAlignment is set by the bindings themselves when
// the script names no alignment, or for operations that take none.
constexpr uint32_t kNoAnimation = 0x2;
constexpr uint32_t kNoAlignment = 0x10000;
constexpr uint32_t kNoRedraw = 0x20000;
// The same value that the option 'middle' parses to. Insert and show pass it as a filler together
// with kNoAlignment, since an alignment of 0 means "not given" only inside these bindings.
constexpr int32_t kMiddle = 2;
// The lowest int32_t, used as a marker for "no position" because real positions, 0 included, must
// stay distinguishable from it while the range is read.
constexpr int32_t kNone = static_cast<int32_t>(0x80000000u);
constexpr uint32_t kKindIndexVar = 32;

// The entries are positional and must keep the field order of tQxPlumoTileListOps. Recycle and
// hide share one signature, as do align and show, so swapping such a pair would still compile and
// call the wrong operation.
const tQxPlumoTileListOps kWidgetOps = {
    TileListWidget_InsertItem,
    TileListWidget_FindItemFromPool,
    TileListWidget_RecycleItem,
    TileListWidget_AlignItem,
    TileListWidget_HideItem,
    TileListWidget_ShowItem,
    TileListWidget_Redraw,
    TileListWidget_GetNumberOfItems,
    TileListWidget_GetVisibleRange,
    TileListWidget_GetFirstItem,
    TileListWidget_GetNextItem,
    TileListWidget_SetVirtualListMode,
    TileListWidget_VirtualListPlaceTile,
    TileListWidget_FindItemAndLists,
};
// Every widget operation in the bindings goes through this pointer, so one call to
// Qx_JsAPI_TileList_SetOps redirects them all, including those made from the delegate callbacks.
// It is never null.
const tQxPlumoTileListOps* s_ops = &kWidgetOps;

uint32_t prv_id(const char* name) { return plumo_magic_id_of(name); }

// The operations take signed offsets with 0 for none, hence the cast.
int32_t prv_offset(const tQxPlumoElemAssoc* b) { return static_cast<int32_t>(plumo_assoc_offset(b)); }

tQxJsValue prv_illegal() { return plumo_error_create(kqx_js_error_type, "Illegal invocation"); }

// The binding of a method's `this` when it is an instance of one of the
// classes; null otherwise.
tQxPlumoElemAssoc* prv_this(tQxJsValue self, const char* one, const char* other = nullptr) {
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return nullptr;
    // Having an element binding is not enough: a method borrowed from one class and called on
    // another element's wrapper ends up with null here, which the callers turn into prv_illegal.
    if (prv_is_instance_of(self, prv_id(one))) return b;
    if (other != nullptr && prv_is_instance_of(self, prv_id(other))) return b;
    return nullptr;
}

// The line comes in as a parameter so that the assert reports the caller's place and not this
// helper.
void prv_assert_view(const tQxPlumoElemAssoc* b, int32_t line) {
    Qx_Plumoport_Assert(b->view != nullptr, "svgml", kQxSource, line);
}

// ---- options ----

struct tQxTileOptions {
    int32_t alignment;  // 0: not given
    uint32_t flags;
};

// The options' alignment: 0 when the options are no object or have none.
tQxJsValue prv_parse_alignment(tQxJsValue options, int32_t* alignment) {
    *alignment = 0;
    if (!Qx_JsEngine_IsObject(options)) return Qx_JsEngine_Undefined();
    // The property read gives a reference that must be released on each path, so the error is kept
    // in a local and the function leaves through one exit below.
    tQxJsValue v = plumo_get_property(options, prv_id("alignment"));
    tQxJsValue result = Qx_JsEngine_Undefined();
    if (!Qx_JsEngine_IsUndefined(v)) {
        // Only strings are looked up. A string without a known id yields kPlumoMagicNone, and the
        // checks against it keep such a string from matching any of the three names. For example,
        // 'bottom' gives 3, while 'left' or the number 1 gives the error.
        uint32_t id = Qx_JsEngine_IsString(v) ? plumo_magic_id_from_value(v) : kPlumoMagicNone;
        if (id != kPlumoMagicNone && id == prv_id("top")) {
            *alignment = 1;
        } else if (id != kPlumoMagicNone && id == prv_id("middle")) {
            *alignment = 2;
        } else if (id != kPlumoMagicNone && id == prv_id("bottom")) {
            *alignment = 3;
        } else {
            result =
                plumo_error_create(kqx_js_error_common, "options alignment is not one of 'top', 'middle', or 'bottom'");
        }
    }
    Qx_JsEngine_Release(v);
    return result;
}

// A boolean option: `bit` when it is false; the TypeError for a defined value
// that is no boolean.
tQxJsValue prv_parse_flag(tQxJsValue options, const char* name, uint32_t bit, const char* message, uint32_t* flags) {
    tQxJsValue v = plumo_get_property(options, prv_id(name));
    tQxJsValue result = Qx_JsEngine_Undefined();
    // True and a missing property both leave the flags alone, since the bits only switch things
    // off. With {animate: false} the bit 0x2 is added; with {animate: 0} the value is no boolean
    // and the error is returned.
    if (Qx_JsEngine_IsBoolean(v)) {
        if (!Qx_JsEngine_GetBoolean(v)) *flags |= bit;
    } else if (!Qx_JsEngine_IsUndefined(v)) {
        result = plumo_error_create(kqx_js_error_type, "%s", message);
    }
    Qx_JsEngine_Release(v);
    return result;
}

// Reads the options a member takes: its alignment (when asked), then its
// animate and redraw flags (when asked). Undefined, or the error to return.
tQxJsValue prv_parse_options(tQxJsValue options, bool alignment, bool flags, tQxTileOptions* out) {
    *out = {0, 0};
    if (alignment) {
        // An alignment error ends the parse at once, so the animate and redraw properties are not
        // even read then.
        tQxJsValue err = prv_parse_alignment(options, &out->alignment);
        if (!Qx_JsEngine_IsUndefined(err)) return err;
    }
    // Options that are no object are accepted here as if nothing had been given: the output stays
    // at alignment 0 and flags 0, and no error is raised.
    if (!flags || !Qx_JsEngine_IsObject(options)) return Qx_JsEngine_Undefined();
    // Both flags are read before either result is judged, which is what lets the later error win.
    tQxJsValue animate_error =
        prv_parse_flag(options, "animate", kNoAnimation, "options animate is not a boolean", &out->flags);
    tQxJsValue redraw_error =
        prv_parse_flag(options, "redraw", kNoRedraw, "options redraw is not a boolean", &out->flags);
    // A redraw error replaces an animate error.
    if (!Qx_JsEngine_IsUndefined(redraw_error)) {
        // Only one error can be returned, so the reference to the other one is dropped here.
        Qx_JsEngine_Release(animate_error);
        return redraw_error;
    }
    return animate_error;
}

// ---- lists ----

// The list a virtual-list item belongs to, by the markup: a "var" with the
// id "virtual" and the value 1 below the list element.
bool prv_list_is_virtual(PELUview* view, int32_t list) {
    if (!pelu_elem_valid(view, list)) return false;
    // The search is limited to the list's own subtree: a list at offset 40 with a subtree of 12 is
    // searched up to 52. Without this end, a "virtual" id in a later list could decide the class
    // of this one.
    uint32_t end = static_cast<uint32_t>(list) + pelu_elem_subtree(view, list);
    PELUelementOffset v =
        find_relative_svgml_elem(view, static_cast<uint32_t>(list), end, PELU_FIND_FOLLOWING, 0, "virtual");
    if (v == PELUundefined) return false;
    auto e = static_cast<int32_t>(v);
    // Only the element found is tested. If it is of another kind, or its value is not 1, the list
    // counts as a plain one.
    return pelu_elem_kind_index(view, e) == kKindIndexVar && pelu_elem_attr(view, e, kpelu_attr_value, 0) == 1;
}

tQxJsValue prv_list_insert(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxJsValue item = kQxJsNoValue;
    int32_t index = 0;
    tQxJsValue options = Qx_JsEngine_Undefined();
    const tPlumoArgDesc descs[3] = {
        {&item, kqx_plumo_arg_any, 0, 0}, {&index, kqx_plumo_arg_int32, 0, 0}, {&options, kqx_plumo_arg_any, 1, 0}};
    // Arguments are parsed before `this` is checked, so a call that is wrong in both ways reports
    // the argument error.
    tQxJsValue err = plumo_args_parse(argc, args, descs, 3, false);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    tQxPlumoElemAssoc* list = prv_this(self, "TileList");
    if (list == nullptr) return prv_illegal();
    prv_assert_view(list, __LINE__);
    tQxPlumoElemAssoc* tile = plumo_element_from_object(item);
    // The widget gets a single view with both offsets, and an offset has meaning only within its
    // own view, so a tile of another view must be turned away here.
    if (tile == nullptr || tile->view != list->view) return plumo_throw_invalid_argument_at(0, "Invalid Item");
    tQxTileOptions o;
    err = prv_parse_options(options, true, true, &o);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    // Without options the widget gets alignment 2 and flags 0x10000. With {alignment: 'bottom',
    // redraw: false} it gets alignment 3 and flags 0x20000.
    uint32_t flags = o.flags | (o.alignment == 0 ? kNoAlignment : 0);
    s_ops->insert_item(list->view, prv_offset(list), prv_offset(tile), index, o.alignment != 0 ? o.alignment : kMiddle,
                       flags);
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_list_obtain_tile(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    tQxPlumoElemAssoc* list = prv_this(self, "TileList");
    if (list == nullptr) return prv_illegal();
    prv_assert_view(list, __LINE__);
    // Unlike in insert, `this` is checked before the parse: the parse allocates the pool name, and
    // no early exit for a wrong `this` can then leave it behind.
    char* pool = nullptr;
    tPlumoArgDesc desc = {&pool, kqx_plumo_arg_string_alloc, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    int32_t found = s_ops->find_item_from_pool(list->view, prv_offset(list), pool);
    // The name is needed only for the lookup and is freed before the result is examined, so all
    // three exits below share this one free.
    Qx_Plumoport_Free(pool);
    // Null tells the script that the pool had no tile to give; an offset that turns out not to be
    // valid is reported and gives undefined instead.
    if (found == 0) return Qx_JsEngine_Null();
    if (!pelu_elem_valid(list->view, found)) {
        glueReportError(22, "get_elem_pointer", __LINE__);
        return Qx_JsEngine_Undefined();
    }
    return plumo_element_to_object(list->view, pelu_elem(list->view, found));
}

tQxJsValue prv_list_redraw(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    // The one list method that both prototypes share, so both class names are accepted.
    tQxPlumoElemAssoc* list = prv_this(self, "TileList", "VirtualTileList");
    if (list == nullptr) return prv_illegal();
    prv_assert_view(list, __LINE__);
    s_ops->redraw(list->view, prv_offset(list));
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_list_update_tile(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    tQxPlumoElemAssoc* list = prv_this(self, "VirtualTileList");
    if (list == nullptr) return prv_illegal();
    prv_assert_view(list, __LINE__);
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_list_length_get(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    // The accessors check only for a binding, not for the class, so a wrapper without an element
    // gives the nonexistent-element error and not "Illegal invocation".
    tQxPlumoElemAssoc* list = plumo_element_from_object(self);
    if (list == nullptr) return plumo_error_nonexistent_element();
    prv_assert_view(list, __LINE__);
    return Qx_JsEngine_Number(s_ops->get_number_of_items(list->view, prv_offset(list)));
}

tQxJsValue prv_visible(tQxJsValue self, bool last) {
    tQxPlumoElemAssoc* list = plumo_element_from_object(self);
    if (list == nullptr) return plumo_error_nonexistent_element();
    prv_assert_view(list, __LINE__);
    int32_t first_visible = kNone;
    int32_t last_visible = kNone;
    // The operation's return value is not used. Both outputs start as kNone, so a range that is
    // not filled in is recognised afterwards and read as 0 by the script.
    s_ops->get_visible_range(list->view, prv_offset(list), &first_visible, &last_visible);
    int32_t v = last ? last_visible : first_visible;
    return Qx_JsEngine_Number(v == kNone ? 0 : v);
}
tQxJsValue prv_first_visible(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    return prv_visible(self, false);
}
tQxJsValue prv_last_visible(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    return prv_visible(self, true);
}

// ---- the delegate protocol ----

// What a placement keeps until the tile is configured: the list wrapper,
// configureTile and the tile info (one reference each).
struct tQxTilePlacement {
    // The references are owned by this record and must be dropped exactly once, by whichever of
    // prv_place_tile and prv_request_tile gets there first.
    tQxJsValue list;
    tQxJsValue configure;
    tQxJsValue info;
    bool released;
};

void prv_release_placement(tQxTilePlacement* p) {
    // Both the fill callback and the code after the placement call this. The flag makes the second
    // call do nothing; without it each reference would be released twice.
    if (p->released) return;
    p->released = true;
    Qx_JsEngine_Release(p->list);
    Qx_JsEngine_Release(p->configure);
    Qx_JsEngine_Release(p->info);
}

int32_t prv_place_tile(PELUview* view, int32_t tile, int32_t, void* user) {
    Qx_Plumoport_Assert(view != nullptr, "svgml", kQxSource, __LINE__);
    auto* p = static_cast<tQxTilePlacement*>(user);
    // If the offset is not valid, the problem is reported and configureTile is still called, with
    // undefined in place of the tile.
    tQxJsValue wrapper = Qx_JsEngine_Undefined();
    if (pelu_elem_valid(view, tile)) {
        wrapper = plumo_element_to_object(view, pelu_elem(view, tile));
    } else {
        glueReportError(22, "get_elem_pointer", __LINE__);
    }
    tQxJsValue call_args[2] = {wrapper, p->info};
    // Both delegate functions are called with the list wrapper, not the delegate, as their second
    // argument here. The info is the same value that getTileInfo returned, so anything the script
    // put on it reaches configureTile.
    plumo_call_and_report(p->configure, p->list, call_args, 2);
    Qx_JsEngine_Release(wrapper);
    prv_release_placement(p);
    return 0;
}

// The list widget asks for the tile of a position.
int32_t prv_request_tile(PELUview* view, int32_t list, int32_t position, void*) {
    Qx_Plumoport_Assert(view != nullptr, "svgml", kQxSource, __LINE__);
    // The wrapper is the list element's own: one whose binding went is no
    // longer reached.
    tQxPlumoElemAssoc* b = pelu_elem_valid(view, list) ? plumo_assoc_find(pelu_elem(view, list)) : nullptr;
    if (b == nullptr) return 0;
    // An own reference keeps the wrapper alive while the delegate's script runs, whatever that
    // script does to the list.
    tQxJsValue wrapper = Qx_JsEngine_Copy(b->object);
    tQxJsValue delegate = plumo_get_property(wrapper, prv_id("delegate"));
    // A missing delegate is not an error: the functions stay undefined, the steps below are
    // skipped and the position gets no tile.
    tQxJsValue get_info = Qx_JsEngine_IsUndefined(delegate) ? Qx_JsEngine_Undefined()
                                                            : plumo_get_property(delegate, prv_id("getTileInfo"));
    tQxJsValue configure = Qx_JsEngine_IsUndefined(delegate) ? Qx_JsEngine_Undefined()
                                                             : plumo_get_property(delegate, prv_id("configureTile"));
    tQxJsValue info = Qx_JsEngine_Undefined();
    tQxJsValue type = Qx_JsEngine_Undefined();
    // Both functions must exist before either is called, so getTileInfo is never asked for a tile
    // that nothing could configure.
    if (!Qx_JsEngine_IsUndefined(get_info) && !Qx_JsEngine_IsUndefined(configure)) {
        tQxJsValue index = Qx_JsEngine_Number(position);
        info = plumo_call_and_report_keep(get_info, wrapper, &index, 1);
        Qx_JsEngine_Release(index);
        // An error or undefined from getTileInfo leaves the type undefined and so the pool null,
        // which ends the request without a placement.
        if (!Qx_JsEngine_IsError(info) && !Qx_JsEngine_IsUndefined(info)) {
            type = plumo_get_property(info, prv_id("type"));
        }
    }
    char* pool = nullptr;
    if (!Qx_JsEngine_IsUndefined(type)) {
        tPlumoArgDesc desc = {&pool, kqx_plumo_arg_string_alloc, 0, 0};
        // A parse error is dropped and not handed on, as there is no script caller to return it
        // to; the null check on the pool decides what happens next.
        Qx_JsEngine_Release(plumo_args_parse(1, &type, &desc, 1, false));
    }
    if (pool != nullptr) {
        // The record lives on this stack frame, so the fill callback may use it only while the
        // placement call below is running. For position 7 and an info of {type: 'row'}, the widget
        // is asked for a tile of the pool "row" at 7, and prv_place_tile then passes that tile to
        // configureTile.
        tQxTilePlacement p = {Qx_JsEngine_Copy(wrapper), Qx_JsEngine_Copy(configure), Qx_JsEngine_Copy(info), false};
        s_ops->virtual_list_place_tile(view, list, position, pool, prv_place_tile, &p);
        // Nothing placed: the references go here.
        prv_release_placement(&p);
        Qx_Plumoport_Free(pool);
    }
    // These releases run on every path past the binding check, also for values that stayed
    // undefined.
    Qx_JsEngine_Release(type);
    Qx_JsEngine_Release(info);
    Qx_JsEngine_Release(configure);
    Qx_JsEngine_Release(get_info);
    Qx_JsEngine_Release(delegate);
    Qx_JsEngine_Release(wrapper);
    return 0;
}

// The bindings of an item's direct children go with the item's.
void prv_unbind_item(PELUview* view, int32_t item) {
    // The walk starts at the element after the item and skips over each child's subtree, so deeper
    // descendants keep their bindings. It stops at the first element outside the item. The item's
    // own binding goes last.
    for (int32_t c = pelu_elem_next(view, item); c != PELU_REF_UNDEFINED && pelu_elem_contains(view, item, c);
         c = pelu_elem_skip(view, c)) {
        if (pelu_elem_parent(view, c) == item) plumo_assoc_unbind(plumo_assoc_find(pelu_elem(view, c)));
    }
    plumo_assoc_unbind(plumo_assoc_find(pelu_elem(view, item)));
}

tQxJsValue prv_list_length_set(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    int32_t length = 0;
    tPlumoArgDesc desc = {&length, kqx_plumo_arg_int32, 0, 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, true);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    tQxPlumoElemAssoc* b = plumo_element_from_object(self);
    if (b == nullptr) return plumo_error_nonexistent_element();
    prv_assert_view(b, __LINE__);
    PELUview* view = b->view;
    int32_t list = prv_offset(b);
    // Only a length of 0 drops the old wrappers. Setting a list from 20 to 30 leaves the bindings
    // of its current items as they are.
    if (length == 0) {
        // The tiles are about to be reused: their old wrappers let go of them.
        for (int32_t item = s_ops->get_first_item(view, list, nullptr); item != 0;) {
            // The next item is fetched before the current one is unbound, so the walk does not
            // depend on the item's state afterwards. An offset of 0 ends it.
            int32_t next = s_ops->get_next_item(view, list, item);
            prv_unbind_item(view, item);
            item = next;
        }
    }
    // The binding's wrapper, as the widget's callback data (the request finds
    // the wrapper through the list element again).
    s_ops->set_virtual_list_mode(view, list, length, 0, prv_request_tile,
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(b->object)));
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_tile_list_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    // The accessor is put on each new instance and has no setter: the length of a plain list
    // follows from its items.
    plumo_define_accessor(self, prv_id("length"), prv_list_length_get, nullptr);
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_virtual_tile_list_ctor(tQxJsValue, tQxJsValue self, const tQxJsValue*, uint32_t) {
    // Here the length has a setter, because a virtual list learns its number of positions from the
    // script.
    plumo_define_accessor(self, prv_id("length"), prv_list_length_get, prv_list_length_set);
    plumo_define_accessor(self, prv_id("firstVisibleTile"), prv_first_visible, nullptr);
    plumo_define_accessor(self, prv_id("lastVisibleTile"), prv_last_visible, nullptr);
    return Qx_JsEngine_Undefined();
}

// ---- items ----

enum eQxItemOp { kqx_item_remove, kqx_item_align, kqx_item_hide, kqx_item_show };

tQxJsValue prv_item_op(tQxJsValue self, const tQxJsValue* args, uint32_t argc, eQxItemOp op) {
    tQxJsValue options = Qx_JsEngine_Undefined();
    // Align requires its options, while the other operations can be called without them.
    tPlumoArgDesc desc = {&options, kqx_plumo_arg_any, static_cast<uint8_t>(op == kqx_item_align ? 0 : 1), 0};
    tQxJsValue err = plumo_args_parse(argc, args, &desc, 1, false);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    tQxPlumoElemAssoc* b =
        op == kqx_item_remove ? prv_this(self, "TileListItem") : prv_this(self, "TileListItem", "VirtualTileListItem");
    if (b == nullptr) return prv_illegal();
    prv_assert_view(b, __LINE__);
    bool alignment = op == kqx_item_align || op == kqx_item_show;
    tQxTileOptions o;
    err = prv_parse_options(options, alignment, true, &o);
    if (!Qx_JsEngine_IsUndefined(err)) return err;
    // This also catches options that are no object, since the parse leaves the alignment at 0 for
    // them.
    if (op == kqx_item_align && o.alignment == 0) {
        return plumo_error_create(kqx_js_error_common, "options has no alignment property");
    }
    int32_t item = prv_offset(b);
    int32_t list = 0;
    // Only the list is wanted, so the other two outputs are null. An item that belongs to no list
    // makes the call end quietly with undefined.
    s_ops->find_item_and_lists(b->view, &list, nullptr, nullptr, item);
    if (list == 0) return Qx_JsEngine_Undefined();
    switch (op) {
        case kqx_item_remove: s_ops->recycle_item(b->view, list, item, o.flags | kNoAlignment); break;
        // A redraw option is still checked for its type, but its bit is removed for align. With
        // {alignment: 'top', animate: false, redraw: false} the parsed flags are 0x20002, and the
        // widget gets alignment 1 and flags 0x2.
        case kqx_item_align: s_ops->align_item(b->view, list, item, o.alignment, o.flags & ~kNoRedraw); break;
        case kqx_item_hide: s_ops->hide_item(b->view, list, item, o.flags | kNoAlignment); break;
        case kqx_item_show:
            s_ops->show_item(b->view, list, item, o.alignment != 0 ? o.alignment : kMiddle,
                             o.flags | (o.alignment == 0 ? kNoAlignment : 0));
            break;
    }
    return Qx_JsEngine_Undefined();
}

tQxJsValue prv_item_remove(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_item_op(self, args, argc, kqx_item_remove);
}
tQxJsValue prv_item_align(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_item_op(self, args, argc, kqx_item_align);
}
tQxJsValue prv_item_hide(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_item_op(self, args, argc, kqx_item_hide);
}
tQxJsValue prv_item_show(tQxJsValue, tQxJsValue self, const tQxJsValue* args, uint32_t argc) {
    return prv_item_op(self, args, argc, kqx_item_show);
}

// The constructor of both item classes, whose instances need no accessors of their own.
tQxJsValue prv_noop(tQxJsValue, tQxJsValue, const tQxJsValue*, uint32_t) { return Qx_JsEngine_Undefined(); }

// A class on the class parent whose prototype inherits from ContainerElement.
tQxJsValue prv_class(tQxJsValue parent, const char* name, tQxJsValue container, tQxJsNativeHandler ctor) {
    // The caller owns the prototype returned and must release it after adding its methods.
    tQxJsValue proto = plumo_create_class(parent, prv_id(name), ctor);
    plumo_set_prototype(proto, container);
    return proto;
}

}  // namespace

const tQxPlumoTileListOps* Qx_JsAPI_TileList_WidgetOps() { return &kWidgetOps; }

const tQxPlumoTileListOps* Qx_JsAPI_TileList_SetOps(const tQxPlumoTileListOps* ops) {
    const tQxPlumoTileListOps* old = s_ops;
    // Only the pointer is kept, so a replacement table must outlive its use. Passing the returned
    // table back restores the earlier state.
    s_ops = ops != nullptr ? ops : &kWidgetOps;
    return old;
}

void plumo_tile_list_init(tQxJsValue container, tQxJsValue parent) {
    tQxJsValue list = prv_class(parent, "TileList", container, prv_tile_list_ctor);
    plumo_add_function_if_absent(list, prv_id("insert"), prv_list_insert);
    plumo_add_function_if_absent(list, prv_id("obtainTile"), prv_list_obtain_tile);
    plumo_add_function_if_absent(list, prv_id("redraw"), prv_list_redraw);
    Qx_JsEngine_Release(list);
    tQxJsValue virtual_list = prv_class(parent, "VirtualTileList", container, prv_virtual_tile_list_ctor);
    plumo_add_function_if_absent(virtual_list, prv_id("updateTile"), prv_list_update_tile);
    plumo_add_function_if_absent(virtual_list, prv_id("redraw"), prv_list_redraw);
    Qx_JsEngine_Release(virtual_list);
}

void plumo_tile_list_item_init(tQxJsValue container, tQxJsValue parent) {
    tQxJsValue item = prv_class(parent, "TileListItem", container, prv_noop);
    plumo_add_function_if_absent(item, prv_id("remove"), prv_item_remove);
    plumo_add_function_if_absent(item, prv_id("align"), prv_item_align);
    plumo_add_function_if_absent(item, prv_id("hide"), prv_item_hide);
    plumo_add_function_if_absent(item, prv_id("show"), prv_item_show);
    Qx_JsEngine_Release(item);
    tQxJsValue virtual_item = prv_class(parent, "VirtualTileListItem", container, prv_noop);
    plumo_add_function_if_absent(virtual_item, prv_id("align"), prv_item_align);
    static const tQxJsApiVersion kV4 = {4, 0, 0, ""};
    // Hide and show exist on virtual items only when this version check passes, even though
    // prv_item_op accepts the class for them. Align is there in any case.
    if (Qx_JsAPI_Version_InAppRange(nullptr, &kV4)) {
        plumo_add_function_if_absent(virtual_item, prv_id("hide"), prv_item_hide);
        plumo_add_function_if_absent(virtual_item, prv_id("show"), prv_item_show);
    }
    Qx_JsEngine_Release(virtual_item);
}

uint32_t plumo_tile_list_class_id(PELUview* view, const uint8_t* element) {
    auto list = static_cast<int32_t>(get_svgml_buffer_offset(view, element));
    // The class follows from the markup at the moment of the call, not from whether the virtual
    // mode has been started.
    return prv_id(prv_list_is_virtual(view, list) ? "VirtualTileList" : "TileList");
}

uint32_t plumo_tile_list_item_class_id(PELUview* view, const uint8_t* element) {
    auto item = static_cast<int32_t>(get_svgml_buffer_offset(view, element));
    int32_t list = 0;
    s_ops->find_item_and_lists(view, &list, nullptr, nullptr, item);
    // An item for which no list is found is treated as a plain one, and the markup search is then
    // skipped.
    return prv_id(list != 0 && prv_list_is_virtual(view, list) ? "VirtualTileListItem" : "TileListItem");
}

tQxJsValue plumo_tile_list_event(tQxJsValue wrapper, uint32_t kind, int64_t first, int64_t middle, int64_t last) {
    if (kind != kqx_svg_ev_listforward && kind != kqx_svg_ev_listbackward) return Qx_JsEngine_Undefined();
    // The kind is tested first, as it is cheaper, and a wrapper of any other class produces no
    // event.
    if (prv_this(wrapper, "TileList", "VirtualTileList") == nullptr) return Qx_JsEngine_Undefined();
    tQxJsValue event = Qx_JsAPI_Events_CreateEvent(
        prv_id(kind == kqx_svg_ev_listforward ? "listforward" : "listbackward"), kQxJsNoValue);
    const struct {
        const char* name;
        int64_t value;
    } kParts[] = {{"first", first}, {"middle", middle}, {"last", last}};
    for (const auto& part : kParts) {
        // Script numbers are doubles, so positions are exact up to 2 to the power of 53.
        tQxJsValue n = Qx_JsEngine_Number(static_cast<double>(part.value));
        plumo_define_data_property(event, prv_id(part.name), n, false);
        Qx_JsEngine_Release(n);
    }
    return event;
}
