// The tile list's records, its linked lists, its settings and the load
// sequence; element access the other tile-list modules share; the handlers of
// the list, its items and its pools.
#include "products/common/src/qx_apps/widgets/qx_tile_list.h"

#include <cstring>

#include "products/common/src/qx_apps/widgets/qx_tile_list_internal.h"
#include "products/common/src/qx_apps/widgets/qx_widgets.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "source/pelu/libpelu/event/event_api.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_pointer.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/svgml/parse_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_datatypes.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"

namespace {

// Compared with what pelu_elem_kind_index returns; prv_setting, TileListGroup and prv_measure pick
// elements by these kinds.
constexpr uint32_t k_kind_var = 32;
constexpr uint32_t k_kind_g = 12;
constexpr uint32_t k_kind_a = 1;
// A byte offset into the element record, written and read directly by the group helpers: translate
// x sits at 60, y at 64, and the three scale words start 28 bytes in, at 88, 92 and 96.
constexpr uint32_t k_group_transform = 60;  // translation x, y, z; rotation; scale x, y, z
// The 16-bit layer value that stands for no layer of its own. It must be tested before the value
// is sign-extended, or it would count as layer -32768.
constexpr uint16_t k_layer_unset = 0x8000;

// The data size is the sole check that an element carries the wanted record, so the match must be
// exact. Callers get null for an element of another sort and have to test for it.
template <typename T>
T* prv_block(PELUview* view, int32_t element, uint32_t size) {
    if (Qx_Widget_DataSize(view, element) != size) return nullptr;
    return reinterpret_cast<T*>(Qx_Widget_Data(view, element));
}

// The link pair of the list, a pool or an item.
bool prv_links(PELUview* view, int32_t list, int32_t e, int32_t** next, int32_t** previous) {
    // The sentinel's first and last stand in for next and previous. This makes the list a closed
    // ring in which adding or removing at either end needs no special case.
    if (e == list) {
        TileListData* d = TileList_Data(view, e);
        if (d == nullptr) return false;
        *next = &d->first;
        *previous = &d->last;
        return true;
    }
    // A pool is the sentinel of its own ring of spare entries, built the same way as the list's.
    if (TileListKind(view, e) == kQxTileKindPool) {
        TileListPoolData* p = TileList_PoolData(view, e);
        if (p == nullptr) return false;
        *next = &p->first;
        *previous = &p->last;
        return true;
    }
    // Anything that is neither the list nor a pool has to carry an item record. On failure the
    // output pointers stay as the caller set them, so they may be used only after a true result.
    TileListItemData* i = TileList_ItemData(view, e);
    if (i == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        glueReportError(PELU_ERR_INVALID, "GetListLink", __LINE__);
        return false;
    }
    *next = &i->next;
    *previous = &i->previous;
    return true;
}

// Collects the entries below `root` into the list whose sentinel is `sentinel`.
int32_t prv_collect(PELUview* view, int32_t list, int32_t root, int32_t sentinel, int32_t owner) {
    int32_t count = 0;
    int32_t e = pelu_elem_next(view, root);
    while (e != PELU_REF_UNDEFINED && pelu_elem_contains(view, root, e)) {
        // Headers and footers are linked and counted just like items, so item_count covers all
        // three kinds.
        eQxTileKind k = TileListKind(view, e);
        uint32_t ki = pelu_elem_kind_index(view, e);
        if (k == kQxTileKindItem || k == kQxTileKindHeader || k == kQxTileKindFooter) {
            TileListItemData* d = TileList_ItemData(view, e);
            if (d != nullptr) {
                // The item's own handler does the same initialisation, so whichever of the two
                // reaches the item first sets up the record. It has to come before the unlink,
                // which reads the link fields.
                if (d->flags == QX_TL_UNDEFINED_WORD) TileListItemInit(view, e, d);
                d->owner = owner;
                // An item may still be linked elsewhere; taking it out first keeps it from being
                // in two rings at once. A fresh item has no next, so this does nothing for it.
                TileListUnlink(view, list, e);
                // The entry goes in just before the sentinel, which is the end of the list. With S
                // as sentinel, A in the ring and B new: B.next = S, B.previous = A, A.next = B,
                // S.previous = B. S.previous is written last because the old value is still needed
                // for B. In an empty ring S is its own predecessor, and the same four writes hold.
                int32_t *sn = nullptr, *sp = nullptr, *in = nullptr, *ip = nullptr, *pn = nullptr, *pp = nullptr;
                if (prv_links(view, list, sentinel, &sn, &sp) && prv_links(view, list, e, &in, &ip) &&
                    prv_links(view, list, *sp, &pn, &pp)) {
                    *in = sentinel;
                    *ip = *sp;
                    *pn = e;
                    *sp = e;
                }
                ++count;
            } else {
                glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
            }
            // Stepping over the whole entry keeps widgets nested inside it from being taken for
            // entries of this list.
            e = pelu_elem_skip(view, e);
        } else if (k == kQxTileKindPool || ki == PELU_KIND_INDEX_DEFS || ki == PELU_KIND_INDEX_MASK_ELEM ||
                   ki == PELU_KIND_INDEX_SYMBOL) {
            // Entries inside a pool are spares and belong to the pool's own ring; pass 1 collects
            // them with the pool as root. Definitions, masks and symbols are stepped over too.
            e = pelu_elem_skip(view, e);
        } else {
            // Other elements, such as plain groups, are entered, so entries may sit deeper than
            // the direct children.
            e = pelu_elem_next(view, e);
        }
    }
    return count;
}

// A `var` setting in the list's subtree: its value, or `missing`.
int32_t prv_setting(PELUview* view, int32_t list, const char* id, int32_t missing, bool* found) {
    if (found != nullptr) *found = false;
    for (int32_t e = pelu_elem_next(view, list); e != PELU_REF_UNDEFINED && pelu_elem_contains(view, list, e);
         e = pelu_elem_next(view, e)) {
        // The first element with the id decides. If it is not a `var`, the result is `missing`
        // with *found left false, even if a later element would match. A `var` without a value
        // attribute gives 0 and counts as found.
        if (std::strcmp(pelu_elem_id_text(view, e), id) != 0) continue;
        if (pelu_elem_kind_index(view, e) != k_kind_var) return missing;
        if (found != nullptr) *found = true;
        return static_cast<int32_t>(pelu_elem_attr(view, e, kpelu_attr_value, 0));
    }
    return missing;
}

// Fills one animation's duration and its four curve values, which are parsed from a named easing.
// Returns the parser's status, 0 on success.
int32_t prv_easing(TileListAnimParams* p, int32_t duration, const char* name) {
    p->duration = duration;
    p->reserved = 0;
    int32_t status = parse_four_values(&p->easing[0], &p->easing[1], &p->easing[2], &p->easing[3], name);
    return status;
}

// Runs from TileListEvent while the flags word still holds the undefined mark. Zeroing alone is
// not enough, since 0 is a valid position or time; the fields that can be absent get their own
// "none" value afterwards.
int32_t prv_setup(PELUview* view, int32_t element, TileListData* d) {
    std::memset(d, 0, sizeof(*d));
    d->scroll_start = d->autoscroll_time = d->next_tick = QX_TL_TIME_NONE;
    d->virtual_total = QX_TL_NONE;
    d->requested_position = QX_TL_NONE;
    d->request_direction = 2;
    d->first_pool = QX_TL_NONE;
    d->dragged_position = QX_TL_NONE;
    d->anchor_length = QX_TL_NONE;
    // Both ends point at the list itself, which is the empty ring; walks over it end at once.
    d->first = d->last = element;
    d->peek_position = QX_TL_NONE;
    d->direction_index = QX_TL_NONE;
    d->first_visible = d->last_visible = QX_TL_NONE;
    d->first_tile_top = d->last_tile_bottom = QX_TL_NONE;
    d->upper_boundary = d->lower_boundary = QX_TL_NONE;
    d->drop_position = d->drop_gap = QX_TL_NONE;
    d->press_x = d->press_y = QX_TL_NONE;
    if (pelu_widget_int(view, element, kpelu_attr_value) == PELU_WORD_UNDEFINED) {
        pelu_set_widget_int(view, element, kpelu_attr_value, 0);
    }
    const char* names[4] = {"tile-list-header", "tile-list-item", "tile-list-footer", "tile-list-pool"};
    for (int k = 0; k < 4; ++k) {
        d->name_ids[k] = search_type_callback(view, names[k], nullptr, nullptr, nullptr, nullptr);
        if (d->name_ids[k] == 0) {
            glueReportError(PELU_ERR_INVALID, "TileListEvent", __LINE__);
            // Putting the undefined mark back makes the next event run the setup again instead of
            // working with a half-filled record. The easing failure below does the same.
            d->flags = QX_TL_UNDEFINED_WORD;
            return -1;
        }
    }
    // Each parse runs only while the ones before it succeeded, so the status checked below is that
    // of the first failure.
    int32_t status = prv_easing(&d->height_change, 500, "qx-ease-in-out");
    if (status == 0) status = prv_easing(&d->appear, 500, "qx-ease-in-extreme");
    if (status == 0) status = prv_easing(&d->disappear, 500, "qx-ease-in-extreme");
    if (status == 0) status = prv_easing(&d->move, 300, "qx-ease-in-extreme");
    if (status == 0) status = prv_easing(&d->shift, 500, "qx-ease-in-out");
    if (status != 0) {
        glueReportError(status, "TileListEvent", __LINE__);
        d->flags = QX_TL_UNDEFINED_WORD;
        return status;
    }
    d->flags = 0;
    return 0;
}

// True when entries can be dragged into a new order or the reading order was asked for; pass 1 and
// TileListRelayout then refresh the order.
bool prv_order_in_use(const TileListData* d) { return (d->flags & (QX_TL_REORDER | QX_TL_READ_ORDER)) != 0; }

// First load pass: reads the settings, links the entries, then builds the ring of pools. The
// loaded flag makes a repeated call return at once, so the rings are not rebuilt under a running
// list.
void prv_load_pass1(TileListInfo* info, PELUview* view) {
    TileListData* d = info->data;
    int32_t list = info->element;
    if ((d->flags & QX_TL_LOADED) != 0) return;
    d->flags |= QX_TL_LOADED;
    d->flags &= ~(QX_TL_REORDER | QX_TL_READ_ORDER | QX_TL_DIRECTION_EVENTS);
    bool found = false;
    // Both order settings are read just for a list without a virtual total; a virtual list keeps
    // the two flags cleared. The defaults differ: with no `var` present, reordering is on and the
    // reading order is off.
    if (d->virtual_total == QX_TL_NONE) {
        int32_t v = prv_setting(view, list, "reorder-enabled", 1, &found);
        if (!found || v != 0) d->flags |= QX_TL_REORDER;
        v = prv_setting(view, list, "read-reorder-enabled", 0, &found);
        if (found && v != 0) d->flags |= QX_TL_READ_ORDER;
    }
    int32_t v = prv_setting(view, list, "direction-events-enabled", 1, &found);
    if (!found || v != 0) d->flags |= QX_TL_DIRECTION_EVENTS;
    // With the setting absent the default 1 comes back, so peeking is on unless a `var` gives 0.
    v = prv_setting(view, list, "peek-enabled", 1, &found);
    if (v != 0) {
        d->flags |= QX_TL_PEEK;
    } else {
        d->flags &= ~QX_TL_PEEK;
    }
    v = prv_setting(view, list, "max-velocity", 0, &found);
    // A negative limit is treated as 0, the same as an absent one.
    d->max_velocity = v < 0 ? 0 : v;
    d->flags &= ~QX_TL_ALIGN;
    if (prv_setting(view, list, "align-mode", 0, &found) == 1) d->flags |= QX_TL_ALIGN;
    d->separator_top = prv_setting(view, list, "separator-height-top", 0, &found);
    d->separator_bottom = prv_setting(view, list, "separator-height-bottom", 0, &found);

    // the entries, then the ring of pools
    d->first = d->last = list;
    d->item_count = prv_collect(view, list, list, list, list);
    VerifyOneList(view, list);
    // Pools are chained in document order through their next fields, and the last one is tied back
    // to the first after the loop. A single pool ends up pointing at itself.
    int32_t previous_pool = QX_TL_NONE;
    d->first_pool = QX_TL_NONE;
    for (int32_t c = pelu_elem_next(view, list); c != PELU_REF_UNDEFINED && pelu_elem_contains(view, list, c);
         c = pelu_elem_skip(view, c)) {
        if (is_scroll_indicator(view, c) > 0) d->flags |= QX_TL_INDICATORS;
        if (TileListKind(view, c) != kQxTileKindPool) continue;
        // A pool without an ID is reported and left out of the ring; its entries are then neither
        // collected nor hidden here.
        if (pelu_elem_id_text(view, c)[0] == '\0') {
            glueReportError(PELU_ERR_INVALID, "TileList pool elements must have an ID.", __LINE__);
            continue;
        }
        TileListPoolData* p = TileList_PoolData(view, c);
        if (p == nullptr) {
            glueReportError(PELU_ERR_INVALID, "BuildLinkedLists", __LINE__);
            continue;
        }
        p->first = p->last = c;
        p->next = QX_TL_NONE;
        if (previous_pool == QX_TL_NONE) {
            d->first_pool = c;
        } else {
            TileList_PoolData(view, previous_pool)->next = c;
        }
        previous_pool = c;
        // The pool is root, sentinel and owner at once, so its entries land in its own ring and
        // name it as their owner. The ring had to be emptied above before this appends to it.
        p->count = static_cast<uint32_t>(prv_collect(view, list, c, c, c));
        // A spare entry is not part of the list: hidden, as a recycled one is,
        // until the list takes it.
        for (int32_t e = p->first; e != c && e != QX_TL_NONE;) {
            TileListSetDisplay(view, e, QX_WIDGET_HIDDEN);
            const TileListItemData* i = TileList_ItemData(view, e);
            e = i != nullptr ? i->next : QX_TL_NONE;
        }
    }
    // Closing the ring has to wait until the last pool is known. The check loop below relies on it
    // and stops when it is back at the first pool.
    if (previous_pool != QX_TL_NONE) TileList_PoolData(view, previous_pool)->next = d->first_pool;
    for (int32_t p = d->first_pool; p != QX_TL_NONE;) {
        VerifyOneList(view, p);
        p = TileList_PoolData(view, p)->next;
        if (p == d->first_pool) break;
    }
    if (prv_order_in_use(d)) TileListReadOrder(info, view);
}

// Second load pass: takes back a capture given up at unload, brings the stored value into range
// and scrolls to it. It needs the item count and links made by pass 1.
void prv_load_pass2(TileListInfo* info, PELUview* view, int64_t time) {
    TileListData* d = info->data;
    // TileListEvent sets this flag when an unload arrives while the pointer is captured. Clearing
    // it first makes the capture be taken once per unload.
    if ((d->flags & QX_TL_RECAPTURE) != 0) {
        d->flags &= ~QX_TL_RECAPTURE;
        TileListTakeCapture(info, view);
    }
    // The stored value is a local index and is held to 0 .. item_count - 1, or 0 for an empty
    // list. With 5 items a stored 12 becomes 4.
    auto value = static_cast<int32_t>(pelu_widget_int(view, info->element, kpelu_attr_value));
    if (value == static_cast<int32_t>(PELU_WORD_UNDEFINED) || value < 0 || d->item_count == 0) value = 0;
    if (d->item_count > 0 && value >= d->item_count) value = d->item_count - 1;
    pelu_set_widget_int(view, info->element, kpelu_attr_value, value);
    TileListUpdateScrollIndicators(info, view, 0, TileListContentHeight(info, view), true);
    // SetTileListValue is given a virtual position, hence the added first_virtual: local 4 with
    // first_virtual 100 asks for 104. An empty list has nothing to scroll to and skips the call.
    if (d->item_count > 0) SetTileListValue(info, view, time, value + d->first_virtual, QX_TF_NO_ANIM, 1);
}

// The measured height of an item: the extent of the widgets directly inside its
// transform group (or the item), entering `a` elements.
void prv_measure(PELUview* view, int32_t parent, int32_t* top, int32_t* bottom, int32_t* previous_bottom) {
    for (int32_t c = pelu_elem_next(view, parent); c != PELU_REF_UNDEFINED && pelu_elem_contains(view, parent, c);
         c = pelu_elem_skip(view, c)) {
        if (pelu_elem_kind_index(view, c) == k_kind_a) {
            // The running top, bottom and previous bottom are shared with the nested call, so
            // widgets inside a link element count as if they stood directly in the parent.
            prv_measure(view, c, top, bottom, previous_bottom);
            continue;
        }
        if (!Qx_Widget_IsWidgetElement(view, c) || TileListHidden(view, c)) continue;
        uint32_t y = pelu_elem_attr(view, c, kpelu_attr_y, QX_TL_UNDEFINED_WORD);
        uint32_t h = pelu_elem_attr(view, c, kpelu_attr_height, QX_TL_UNDEFINED_WORD);
        // A height with a percentage part is left out, as it depends on a reference size that is
        // not known here; a missing height is left out too.
        if (h == QX_TL_UNDEFINED_WORD || ((h >> 16) & 0xFFF) != 0) continue;
        // A percentage y is left out for the same reason, except for a relative y, of which the
        // pixel part is used.
        if (y != QX_TL_UNDEFINED_WORD && ((y >> 16) & 0xFFF) != 0 && (y & PELU_LENGTH_RELATIVE) == 0) continue;
        int32_t cy = y == QX_TL_UNDEFINED_WORD ? 0 : static_cast<int16_t>(y & 0xFFFF);
        // A relative y counts from the bottom of the widget measured before. With y 0 and height
        // 40 first, then relative y 8 and height 20, the second starts at 48 and ends at 68, so
        // the item measures 68.
        if (y != QX_TL_UNDEFINED_WORD && (y & PELU_LENGTH_RELATIVE) != 0 && *previous_bottom != QX_TL_NONE) {
            cy += *previous_bottom;
        }
        int32_t ch = static_cast<int16_t>(h & 0xFFFF);
        if (*top == QX_TL_NONE || cy < *top) *top = cy;
        if (*bottom == QX_TL_NONE || cy + ch > *bottom) *bottom = cy + ch;
        *previous_bottom = cy + ch;
    }
}

// The result is the distance from the highest top to the lowest bottom, not the lowest bottom
// itself: one widget at y 10 with height 30 gives 30. With nothing measurable the height is 0.
int32_t TileListItemMeasureHeight(PELUview* view, int32_t item) {
    int32_t g = TileListGroup(view, item);
    int32_t top = QX_TL_NONE, bottom = QX_TL_NONE, previous = QX_TL_NONE;
    prv_measure(view, g != 0 ? g : item, &top, &bottom, &previous);
    return top == QX_TL_NONE ? 0 : bottom - top;
}

}  // namespace

// ---- records and element access ----

TileListData* TileList_Data(PELUview* view, int32_t element) {
    return prv_block<TileListData>(view, element, QX_TILE_LIST_DATA_SIZE);
}
TileListItemData* TileList_ItemData(PELUview* view, int32_t element) {
    return prv_block<TileListItemData>(view, element, QX_TILE_ITEM_DATA_SIZE);
}
TileListPoolData* TileList_PoolData(PELUview* view, int32_t element) {
    return prv_block<TileListPoolData>(view, element, QX_TILE_POOL_DATA_SIZE);
}

// Checks the element and fills the info that the other functions pass around. Fields are reset
// first, so after a failure record and data are null. Width and height start as "none" and are
// looked up when first needed.
int32_t GetTileListInfo(PELUview* view, int32_t element, TileListInfo* info) {
    info->element = element;
    info->record = nullptr;
    info->data = nullptr;
    info->width = info->height = QX_TL_NONE;
    if (!Qx_Widget_IsWidgetElement(view, element)) {
        glueReportError(PELU_ERR_INVALID, "GetTileListInfo", __LINE__);
        return PELU_ERR_INVALID;
    }
    TileListData* d = TileList_Data(view, element);
    if (d == nullptr) {
        pelu_log("ERROR: Tile List: element has data size %d, structure requires %d",
                 static_cast<int>(Qx_Widget_DataSize(view, element)), static_cast<int>(QX_TILE_LIST_DATA_SIZE));
        glueReportError(PELU_ERR_INVALID, "TileList data size is incorrect.", __LINE__);
        return PELU_ERR_INVALID;
    }
    info->record = pelu_elem(view, element);
    info->data = d;
    return 0;
}

// Works from the registered type name, not from the record: the prefix "tile-list-" is 10
// characters long, so "tile-list-item" leaves "item". An unknown ending gives kQxTileKindNone, as
// does an element without a type.
eQxTileKind TileListKind(PELUview* view, int32_t e) {
    if (!Qx_Widget_IsWidgetElement(view, e)) return kQxTileKindNone;
    uint16_t type = pelu_elem_type(view, e);
    if (type == 0) return kQxTileKindNone;
    const char* name = get_type_callback(view, type, nullptr, nullptr, nullptr, nullptr);
    if (name == nullptr || std::strncmp(name, "tile-list-", 10) != 0) return kQxTileKindNone;
    name += 10;
    if (std::strcmp(name, "item") == 0) return kQxTileKindItem;
    if (std::strcmp(name, "header") == 0) return kQxTileKindHeader;
    if (std::strcmp(name, "footer") == 0) return kQxTileKindFooter;
    if (std::strcmp(name, "pool") == 0) return kQxTileKindPool;
    return kQxTileKindNone;
}

bool TileListIsEntry(PELUview* view, int32_t e) {
    eQxTileKind k = TileListKind(view, e);
    return k == kQxTileKindItem || k == kQxTileKindHeader || k == kQxTileKindFooter;
}

// An element without a display attribute counts as shown.
bool TileListHidden(PELUview* view, int32_t e) {
    return pelu_elem_attr(view, e, kpelu_attr_display, QX_WIDGET_SHOWN) == QX_WIDGET_HIDDEN;
}

// Writes the attribute in place as one byte and posts no event, so any new layout is up to the
// caller. Elements that have no such attribute are left alone.
void TileListSetDisplay(PELUview* view, int32_t e, uint32_t display) {
    uint8_t* p = pelu_elem_attr_pointer(view, e, kpelu_attr_display);
    if (p != nullptr) *p = static_cast<uint8_t>(display);
}

// The pixel part is the low 16 bits, signed: 0xFFF6 reads as -10. A percentage part is ignored and
// an unset y counts as 0.
int32_t TileListItemY(PELUview* view, int32_t e) {
    uint32_t y = pelu_elem_attr(view, e, kpelu_attr_y, QX_TL_UNDEFINED_WORD);
    return y == QX_TL_UNDEFINED_WORD ? 0 : static_cast<int16_t>(y & 0xFFFF);
}

// The upper half of the length word is written as zero, which drops any percentage or relative
// mark. The value is cut to 16 bits, so y must lie within -32768 .. 32767.
void TileListSetItemY(PELUview* view, int32_t e, int32_t y) {
    uint8_t* p = pelu_elem_attr_pointer(view, e, kpelu_attr_y);
    if (p != nullptr) pelu_wr32(p, static_cast<uint16_t>(static_cast<int16_t>(y)));
}

// Low 16 bits are signed pixels, the next 12 a signed percentage of the reference. 0x0032000A with
// a reference of 400 gives 10 + 50 * 400 / 100 = 210. A percentage field of 0xFF6 has its top bit
// set and becomes -10.
int32_t TileListResolve(uint32_t length, int32_t reference) {
    if (length == QX_TL_UNDEFINED_WORD) return 0;
    int32_t px = static_cast<int16_t>(length & 0xFFFF);
    auto pct = static_cast<int32_t>((length >> 16) & 0xFFF);
    if (pct & 0x800) pct -= 0x1000;
    return px + pct * reference / 100;
}

// The container is asked once per TileListInfo and both sizes are kept in it. A failed lookup
// stores 0, so it is not tried again with the same info.
int32_t TileListContainerHeight(TileListInfo* info, PELUview* view) {
    if (info->height == QX_TL_NONE) {
        int32_t w = 0, h = 0;
        if (get_element_container_size(view, static_cast<PELUelementOffset>(info->element), &w, &h) == 0) {
            info->width = w;
            info->height = h;
        } else {
            info->width = info->height = 0;
        }
    }
    return info->height;
}

int32_t TileListContainerWidth(TileListInfo* info, PELUview* view) {
    // Called for its side effect: it fills in the width together with the height.
    TileListContainerHeight(info, view);
    return info->width;
}

int32_t TileListFullHeight(TileListInfo* info, PELUview* view, int32_t item) {
    return TileListResolve(pelu_elem_attr(view, item, kpelu_attr_height, QX_TL_UNDEFINED_WORD),
                           TileListContainerHeight(info, view));
}

// The height an entry takes up in the layout at this moment, as opposed to its full height. Hidden
// entries take none.
int32_t TileListLaidHeight(TileListInfo* info, PELUview* view, int32_t item) {
    if (TileListHidden(view, item)) return 0;
    TileListItemData* d = TileList_ItemData(view, item);
    int32_t full = TileListFullHeight(info, view, item);
    if (d == nullptr) return full;
    // Tested before the collapsed flag, so an entry that is growing or shrinking gets its partial
    // height even while marked collapsed. A full height of 80 at half of QX_TL_ONE gives 40; the
    // product is formed in 64 bits so that it can't overflow before the division.
    if ((d->flags & (QX_TI_GROW | QX_TI_SHRINK)) != 0) {
        return static_cast<int32_t>(static_cast<int64_t>(full) * d->height_fraction / QX_TL_ONE);
    }
    if ((d->flags & QX_TI_COLLAPSED) != 0) return 0;
    return full;
}

// Raises or lowers an item's layer and remembers the layer it had. The first call alone saves:
// from layer 3, two calls with +10 write 13 and 23 but keep 3 as the saved layer, so one restore
// undoes both. An unset layer is saved as 0.
void TileListSaveLayer(PELUview* view, int32_t item, TileListItemData* d, int32_t delta) {
    uint8_t* p = pelu_elem_attr_pointer(view, item, kpelu_attr_layer);
    if (p == nullptr) return;
    uint16_t v = pelu_rd16(p);
    int32_t layer = v == k_layer_unset ? 0 : static_cast<int16_t>(v);
    if (d->saved_layer == QX_TL_NONE) d->saved_layer = layer;
    pelu_wr16(p, static_cast<uint16_t>(static_cast<int16_t>(layer + delta)));
}

// Forgetting the saved layer at the end lets a later save start afresh and makes a second restore
// do nothing.
void TileListRestoreLayer(PELUview* view, int32_t item, TileListItemData* d) {
    if (d->saved_layer == QX_TL_NONE) return;
    uint8_t* p = pelu_elem_attr_pointer(view, item, kpelu_attr_layer);
    if (p != nullptr) pelu_wr16(p, static_cast<uint16_t>(static_cast<int16_t>(d->saved_layer)));
    d->saved_layer = QX_TL_NONE;
}

// Finds the first `g` with the id "transform", at any depth inside the item. None is reported as
// 0, not PELU_REF_UNDEFINED, and the group functions below accept 0: setters do nothing and
// getters return a neutral value.
int32_t TileListGroup(PELUview* view, int32_t item) {
    for (int32_t e = pelu_elem_next(view, item); e != PELU_REF_UNDEFINED && pelu_elem_contains(view, item, e);
         e = pelu_elem_next(view, e)) {
        if (pelu_elem_kind_index(view, e) == k_kind_g && std::strcmp(pelu_elem_id_text(view, e), "transform") == 0) {
            return e;
        }
    }
    return 0;
}

// Takes whole pixels and stores them as plain pixel lengths, cut to 16 bits; the z part is not
// touched.
void TileListGroupSetTranslate(PELUview* view, int32_t group, int32_t x, int32_t y) {
    uint8_t* r = group != 0 ? pelu_elem(view, group) : nullptr;
    if (r == nullptr) return;
    pelu_wr32(r + k_group_transform, static_cast<uint16_t>(static_cast<int16_t>(x)));
    pelu_wr32(r + k_group_transform + 4, static_cast<uint16_t>(static_cast<int16_t>(y)));
}

// The result is in QX_TL_ONE units although the setter takes pixels: after setting 12, this
// returns 12 * QX_TL_ONE.
int32_t TileListGroupTranslateY(PELUview* view, int32_t group) {
    uint8_t* r = group != 0 ? pelu_elem(view, group) : nullptr;
    if (r == nullptr) return 0;
    uint32_t v = pelu_rd32(r + k_group_transform + 4);
    return v == QX_TL_UNDEFINED_WORD ? 0 : static_cast<int16_t>(v & 0xFFFF) * QX_TL_ONE;
}

void TileListGroupSetScale(PELUview* view, int32_t group, int32_t scale) {
    uint8_t* r = group != 0 ? pelu_elem(view, group) : nullptr;
    if (r == nullptr) return;
    for (int k = 0; k < 3; ++k) pelu_wr32(r + k_group_transform + 28 + 4 * k, static_cast<uint32_t>(scale));
}

// The first of the three scale words is enough, because the setter writes the same value to all of
// them. An unset scale reads as full size.
int32_t TileListGroupScale(PELUview* view, int32_t group) {
    uint8_t* r = group != 0 ? pelu_elem(view, group) : nullptr;
    if (r == nullptr) return QX_TL_ONE;
    uint32_t v = pelu_rd32(r + k_group_transform + 28);
    return v == QX_TL_UNDEFINED_WORD || v == 0xC0000000u ? QX_TL_ONE : static_cast<int32_t>(v);
}

// Stored with the low 8 bits dropped, and the getter shifts back up, so a round trip loses them:
// 0x8080 is kept as 0x80 and comes back as 0x8000.
void TileListGroupSetOpacity(PELUview* view, int32_t group, int32_t opacity) {
    uint8_t* p = group != 0 ? pelu_elem_attr_pointer(view, group, kpelu_attr_opacity) : nullptr;
    if (p != nullptr) pelu_wr16(p, static_cast<uint16_t>(opacity >> 8));
}

int32_t TileListGroupOpacity(PELUview* view, int32_t group) {
    uint8_t* p = group != 0 ? pelu_elem_attr_pointer(view, group, kpelu_attr_opacity) : nullptr;
    if (p == nullptr) return QX_TL_ONE;
    uint16_t v = pelu_rd16(p);
    // The stored mark for "unset" has to be recognised before the shift; it means fully opaque.
    return v == 0x8000 ? QX_TL_ONE : static_cast<int32_t>(v) << 8;
}

// ---- links ----

void TileListItemInit(PELUview* view, int32_t item, TileListItemData* d) {
    // Clearing the record also replaces the undefined mark in flags, which is how later callers
    // see that the item is set up. Calling this on a linked item would lose its links without
    // mending its neighbours.
    std::memset(d, 0, sizeof(*d));
    for (TileListAnim* a : {&d->height, &d->scale, &d->translate_x, &d->translate_y, &d->shift_anim, &d->opacity}) {
        // An animation counts as not started through this value; the zero left by the clearing
        // would be a real time.
        a->start = QX_TL_TIME_NONE;
    }
    d->saved_layer = QX_TL_NONE;
    // A next of "none" means the item is in no ring, which TileListUnlink depends on.
    d->next = d->previous = QX_TL_NONE;
    d->owner = QX_TL_NONE;
    // An item without a layer of its own takes its parent's, or 0 if that is unset too; a layer
    // already given is kept.
    uint8_t* layer = pelu_elem_attr_pointer(view, item, kpelu_attr_layer);
    if (layer != nullptr && pelu_rd16(layer) == k_layer_unset) {
        uint8_t* parent = pelu_elem_attr_pointer(view, pelu_elem_parent(view, item), kpelu_attr_layer);
        uint16_t v = parent != nullptr ? pelu_rd16(parent) : k_layer_unset;
        pelu_wr16(layer, v == k_layer_unset ? 0 : v);
    }
    int32_t g = TileListGroup(view, item);
    if (g != 0) {
        TileListGroupSetScale(view, g, QX_TL_ONE);
        TileListGroupSetOpacity(view, g, QX_TL_ONE);
    }
}

// Joins the two neighbours and marks the item as being in no ring, so a second call returns early.
// The item's owner and the counts are not changed; that is left to the caller.
void TileListUnlink(PELUview* view, int32_t list, int32_t item) {
    int32_t *n = nullptr, *p = nullptr;
    if (!prv_links(view, list, item, &n, &p) || *n == QX_TL_NONE) return;
    int32_t *pn = nullptr, *pp = nullptr, *nn = nullptr, *np = nullptr;
    if (prv_links(view, list, *p, &pn, &pp)) *pn = *n;
    if (prv_links(view, list, *n, &nn, &np)) *np = *p;
    *n = *p = QX_TL_NONE;
}

// Passing a sentinel as successor appends at the end of its ring, since its previous is the last
// entry. The successor must be linked and must not be the item itself. Owner and counts stay as
// they were.
int32_t TileListMoveBefore(TileListInfo* info, PELUview* view, int32_t item, int32_t successor) {
    int32_t list = info->element;
    int32_t *in = nullptr, *ip = nullptr, *sn = nullptr, *sp = nullptr, *pn = nullptr, *pp = nullptr;
    if (TileList_ItemData(view, item) == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        return PELU_ERR_INVALID;
    }
    TileListUnlink(view, list, item);
    if (!prv_links(view, list, item, &in, &ip) || !prv_links(view, list, successor, &sn, &sp)) {
        return PELU_ERR_INVALID;
    }
    // Read after the unlink on purpose. If the item already stood right before the successor, the
    // earlier value would be the item itself and it would be linked to itself.
    int32_t before = *sp;
    if (!prv_links(view, list, before, &pn, &pp)) return PELU_ERR_INVALID;
    *in = successor;
    *ip = before;
    *pn = item;
    *sp = item;
    return 0;
}

// Gives the list itself after the last entry, and also for an unlinked entry or one without a
// record, so loops of the form "until e == list" come to an end in those cases.
int32_t TileListNext(PELUview* view, int32_t list, int32_t e) {
    int32_t *n = nullptr, *p = nullptr;
    if (!prv_links(view, list, e, &n, &p)) {
        glueReportError(PELU_ERR_INVALID, "GetNextFromLink", __LINE__);
        return list;
    }
    return *n == QX_TL_NONE ? list : *n;
}

int32_t TileListPrevious(PELUview* view, int32_t list, int32_t e) {
    int32_t *n = nullptr, *p = nullptr;
    if (!prv_links(view, list, e, &n, &p)) return list;
    return *p == QX_TL_NONE ? list : *p;
}

// Walks the ring forward and checks that each next entry points back to the one it was reached
// from. It reports the first mismatch and repairs nothing. An empty ring passes after one step.
int32_t VerifyOneList(PELUview* view, int32_t sentinel) {
    // For a pool, prv_links still has to be told which element is the list, and that is taken to
    // be the pool's parent.
    int32_t list = TileListKind(view, sentinel) == kQxTileKindPool ? pelu_elem_parent(view, sentinel) : sentinel;
    int32_t e = sentinel;
    // The bound stops the walk in a ring that loops without coming back to its sentinel.
    for (int32_t guard = 0; guard < 100000; ++guard) {
        int32_t *n = nullptr, *p = nullptr, *nn = nullptr, *np = nullptr;
        if (!prv_links(view, list, e, &n, &p)) return PELU_ERR_INVALID;
        if (*n == QX_TL_NONE || !prv_links(view, list, *n, &nn, &np) || *np != e) {
            glueReportError(PELU_ERR_INVALID, "VerifyOneList", __LINE__);
            return PELU_ERR_INVALID;
        }
        e = *n;
        if (e == sentinel) return 0;
    }
    glueReportError(PELU_ERR_INVALID, "VerifyOneList", __LINE__);
    return PELU_ERR_INVALID;
}

// Entries being removed stay linked but no longer count towards item_count, so they are passed
// over before comparing.
int32_t VerifyNumberOfItems(TileListInfo* info, PELUview* view) {
    int32_t n = 0;
    int32_t list = info->element;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        if ((i->flags & QX_TI_REMOVING) == 0) ++n;
    }
    if (n != info->data->item_count) {
        glueReportError(PELU_ERR_INVALID, "VerifyNumberOfItems", __LINE__);
        return PELU_ERR_INVALID;
    }
    return 0;
}

// Looks an entry up by position or, when no position is given, by id. Flag 1 passes over entries
// being removed; flag 2 makes positions virtual. With neither position nor id it returns 0 and all
// outputs are "none"; a failed search also leaves them at "none".
int32_t TileListFindItem(PELUview* view, int32_t list, int32_t position, const char* id, uint32_t flags,
                         int32_t* element, int32_t* local, int32_t* virtual_position) {
    if (element != nullptr) *element = QX_TL_NONE;
    if (local != nullptr) *local = QX_TL_NONE;
    if (virtual_position != nullptr) *virtual_position = QX_TL_NONE;
    if (position == QX_TL_NONE && id == nullptr) return 0;
    TileListData* d = TileList_Data(view, list);
    if (d == nullptr) return PELU_ERR_INVALID;
    int32_t want = position;
    // The walk counts local positions, so a virtual one is converted first: 103 with first_virtual
    // 100 looks for local 3, and 103 is handed back as the virtual position.
    if (want != QX_TL_NONE && (flags & 2) != 0) want -= d->first_virtual;
    int32_t p = 0;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e)) {
        TileListItemData* i = TileList_ItemData(view, e);
        if (i == nullptr) break;
        bool removing = (i->flags & QX_TI_REMOVING) != 0;
        // Skipping before the counter moves on gives such entries no position. In A, B (being
        // removed), C, position 1 is C with flag 1 and B without it.
        if ((flags & 1) != 0 && removing) continue;
        bool hit = want != QX_TL_NONE ? p == want : std::strcmp(pelu_elem_id_text(view, e), id) == 0;
        if (hit) {
            if (element != nullptr) *element = e;
            if (local != nullptr) *local = p;
            if (virtual_position != nullptr) *virtual_position = p + ((flags & 2) != 0 ? d->first_virtual : 0);
            return 0;
        }
        ++p;
    }
    return PELU_ERR_INVALID;
}

// A raw index counts all linked entries, including those being removed, so it can differ from the
// positions of TileListFindItem. A negative or too large index gives 0.
int32_t TileListEntryAtRaw(PELUview* view, int32_t list, int32_t raw) {
    if (raw < 0) return 0;
    int32_t i = 0;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e), ++i) {
        if (i == raw) return e;
    }
    return 0;
}

// The reverse of TileListEntryAtRaw, but a missing item is reported as QX_TL_NONE, as 0 is a valid
// index.
int32_t TileListRawIndex(PELUview* view, int32_t list, int32_t item) {
    int32_t i = 0;
    for (int32_t e = TileListNext(view, list, list); e != list; e = TileListNext(view, list, e), ++i) {
        if (e == item) return i;
    }
    return QX_TL_NONE;
}

// Keeps stored positions on the same entries after one is added or taken out at `position`. With
// position 3 and delta -1, a boundary at 5 becomes 4, one at 2 stays, and a drop position of 3
// becomes "none" because its entry is gone. The value is never cleared that way but moves to 2.
void TileListShiftIndices(TileListData* d, int32_t position, int32_t delta) {
    if (position == QX_TL_NONE) return;
    for (int32_t* p : {&d->value, &d->dragged_position, &d->upper_boundary, &d->lower_boundary, &d->drop_position}) {
        if (*p == QX_TL_NONE || *p < position) continue;
        if (delta < 0 && *p == position && p != &d->value) {
            *p = QX_TL_NONE;
        } else {
            *p += delta;
        }
    }
    if (d->value < 0 && d->value != QX_TL_NONE) d->value = 0;
    if (position < d->first_virtual) d->first_virtual += delta;
}

// Settles any layout still owed, so the flag goes first. The order is read again before the
// layout, not after it.
void TileListRelayout(TileListInfo* info, PELUview* view, int64_t time) {
    info->data->flags &= ~QX_TL_LAYOUT_OWED;
    if (prv_order_in_use(info->data)) TileListReadOrder(info, view);
    TileListLayout(info, view, time, 0, nullptr, QX_TM_CURRENT);
}

// ---- handlers ----

int32_t TileListEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                      int64_t first, int64_t second) {
    TileListInfo info;
    if (GetTileListInfo(view, element, &info) != 0) return PELU_ERR_INVALID;
    TileListData* d = info.data;
    if (d->flags == QX_TL_UNDEFINED_WORD) {
        // A negative status from the setup ends the event quietly with 0, while a positive one is
        // handed to the caller. Either way the record stays marked as not set up.
        int32_t status = prv_setup(view, element, d);
        if (status < 0) return 0;
        if (status != 0) return status;
    }
    // Also reached by events that come up from inside the list, because it stands before the
    // forwarding below; this is how an item's changed height leads to a new layout.
    if ((code == QX_EV_RELOAD || code == QX_EV_ANIMATIONSTART || code == QX_EV_ANIMATIONEND ||
         code == QX_EV_ANIMATIONITERATION || code == QX_EV_SETSIZE) &&
        (d->flags & QX_TL_LOADED) != 0) {
        if ((d->flags & (QX_TL_TICK | QX_TL_REQUEST)) == 0) {
            TileListRelayout(&info, view, time);
        } else {
            // The armed tick lays the list out; a press may have stopped the
            // scroll it was armed for, so it is told the layout is owed.
            d->flags |= QX_TL_LAYOUT_OWED;
        }
    }
    // Events from the list or from inside it go on to the parent. What follows handles events
    // whose source lies outside the list.
    if (source == element || pelu_elem_contains(view, element, source)) {
        return post_event_handler(view, source, pelu_elem_parent(view, element), time, code, value, first, second);
    }
    uint32_t pass_on = code;
    // For a load event `second` holds the pass number; the two passes have to run in this order.
    if (code == QX_EV_LOAD && second == 1) {
        prv_load_pass1(&info, view);
    } else if (code == QX_EV_LOAD && second == 2) {
        prv_load_pass2(&info, view, time);
    } else if ((code >= QX_EV_MOUSEMOVE && code <= 14) || code == 39) {
        int32_t status = TileListMouseCallback(view, element, nullptr, time, code, value, first, second);
        if (status != 0) return status;
        // The default handler below is then given code 0 in place of an event that was dealt with
        // here. The timer, set-value and get-value branches do the same.
        pass_on = 0;
    } else if (code == QX_EV_UNLOAD) {
        // The pointer must not stay captured by an unloaded list. The capture flag is swapped for
        // the recapture flag, which the second load pass acts on.
        if ((d->flags & QX_TL_CAPTURE) != 0) {
            release_event_pointer(view, element);
            d->flags = (d->flags & ~QX_TL_CAPTURE) | QX_TL_RECAPTURE;
        }
    } else if (code == QX_EV_TIMER) {
        TileListTick(&info, view, time);
        pass_on = 0;
    } else if (code == QX_EV_SETVALUE) {
        // `second` holds a virtual position and `first` the flags. With a virtual total of 50, a
        // request for 60 becomes 49 and uses alignment 3 instead of 1; a negative request becomes
        // 0.
        auto position = static_cast<int32_t>(second);
        int32_t alignment = 1;
        if (position < 0) position = 0;
        if (d->virtual_total != QX_TL_NONE && position >= d->virtual_total) {
            position = d->virtual_total - 1;
            alignment = 3;
        }
        SetTileListValue(&info, view, time, position, static_cast<uint32_t>(first), alignment);
        pass_on = 0;
    } else if (code == QX_EV_GETVALUE) {
        // `second` carries the address of an int32_t that receives the virtual position; 0 means
        // there is nowhere to write.
        if (second != 0) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = d->value + d->first_virtual;
        }
        pass_on = 0;
    }
    return default_widget_event(view, source, element, time, pass_on, value, first, second);
}

int32_t TileListItemEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    TileListItemData* d = Qx_Widget_IsWidgetElement(view, element) ? TileList_ItemData(view, element) : nullptr;
    if (d == nullptr) {
        glueReportError(PELU_ERR_INVALID, "GetTileListItemAndCb", __LINE__);
        glueReportError(PELU_ERR_INVALID, "TileListItemEvent", __LINE__);
        return PELU_ERR_INVALID;
    }
    // Events can reach the item before the list's load pass has collected it, so the record is set
    // up here if needed.
    if (d->flags == QX_TL_UNDEFINED_WORD) TileListItemInit(view, element, d);
    if (pelu_widget_int(view, element, kpelu_attr_value) == PELU_WORD_UNDEFINED) {
        pelu_set_widget_int(view, element, kpelu_attr_value, 0);
    }
    int32_t parent = pelu_elem_parent(view, element);
    if (code == QX_EV_ANIMATIONSTART || code == QX_EV_ANIMATIONEND || code == QX_EV_ANIMATIONITERATION ||
        code == QX_EV_SETSIZE) {
        // Content changes can alter the item's height, so it is measured again, and the height
        // attribute is written only when the pixels differ. An unchanged height causes no further
        // size event.
        int32_t measured = TileListItemMeasureHeight(view, element);
        uint8_t* h = pelu_elem_attr_pointer(view, element, kpelu_attr_height);
        uint32_t height = h != nullptr ? pelu_rd32(h) : QX_TL_UNDEFINED_WORD;
        int32_t pixels = height == QX_TL_UNDEFINED_WORD ? QX_TL_NONE : static_cast<int16_t>(height & 0xFFFF);
        if (h != nullptr && measured != pixels) {
            pelu_wr32(h, static_cast<uint16_t>(static_cast<int16_t>(measured)));
            // A size event is already under way and is simply sent on to the parent. For the
            // animation events a new size event is posted in the item's name, and the original
            // event then continues below.
            if (code == QX_EV_SETSIZE) {
                return post_event_handler(view, source, parent, time, code, value, first, second);
            }
            post_event_handler(view, element, parent, time, QX_EV_SETSIZE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED,
                               PELU_WORD_UNDEFINED);
        }
    }
    // Events from inside the item are passed up with their source unchanged; the item's own
    // handling below is not for them.
    if (source != element && pelu_elem_contains(view, element, source)) {
        return post_event_handler(view, source, parent, time, code, value, first, second);
    }
    // In the first pass of load, unload and reload the item does nothing of its own and leaves the
    // event to the default handler.
    bool first_pass = (code == QX_EV_LOAD || code == QX_EV_UNLOAD || code == QX_EV_RELOAD) && second == 1;
    if (!first_pass) {
        if (code == 22 || code == 23) {
            return widget_container_event(view, source, element, time, code, value, first, second);
        }
        // As with the list, `second` is an address for reading and the new value for writing. Here
        // the event code still goes on to the default handler unchanged.
        if (code == QX_EV_GETVALUE && second != 0) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) =
                static_cast<int32_t>(pelu_widget_int(view, element, kpelu_attr_value));
        } else if (code == QX_EV_SETVALUE) {
            pelu_set_widget_int(view, element, kpelu_attr_value, static_cast<int32_t>(second));
        }
    }
    return default_widget_event(view, source, element, time, code, value, first, second);
}

// A pool has no behaviour of its own: each event goes to its parent with the source kept, so the
// parent can tell where it came from.
int32_t TileListPoolEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    if (!pelu_elem_valid(view, element)) return PELU_ERR_INVALID;
    return post_event_handler(view, source, pelu_elem_parent(view, element), time, code, value, first, second);
}
