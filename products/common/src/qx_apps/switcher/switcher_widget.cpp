// The "switcher" and "skeleton-tile" classes and the status indicators.
#include "products/common/src/qx_apps/switcher/switcher_widget.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "products/common/src/qx_apps/switcher/switcher_classes.h"
#include "products/common/src/vimo_stubs/qx_comms_indicator_sim.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_popup_mgr.h"
#include "source/pelu/libpelu/event/event_baseview.h"
#include "source/pelu/libpelu/event/event_queue.h"
#include "source/pelu/libpelu/event/event_widgets.h"
#include "source/pelu/libpelu/glue/glue_common.h"

namespace {

constexpr int32_t kFail = PELU_ERR_INVALID;
constexpr uint32_t kEvLoad = 8, kEvUnload = 9, kEvDown = 13, kEvUp = 14, kEvPointer23 = 23, kEvAnimEnd = 30;
constexpr uint32_t kEvState = 48, kEvSetValue = 51, kEvGetValue = 52;
constexpr uint32_t kOwnerPicked = 36, kOwnerEnded = 37, kOwnerPage = 51;
constexpr uint32_t kSleepBit = 0x200000u, kDndBit = 0x40000u;

bool prv_inside(PELUview* view, uint32_t element, uint32_t source) {
    return source == element || (source > PELU_HANDLE_APPLICATION && (peluIsSameElement(view, source, element) != 0 ||
                                                                      peluElementContains(view, element, source) != 0));
}

bool prv_length(PELUview* view, uint32_t element, const char* name, int32_t reference, int32_t* out) {
    PELUlengthValue v = {};
    if (peluGetLengthAttributeValue(view, element, peluGetAttribute(view, element, name), &v) != 0 ||
        (v.flags & PELU_LENGTH_FLAG_UNDEFINED) != 0) {
        return false;
    }
    *out = static_cast<int32_t>(v.pixels + v.percentage * static_cast<float>(reference) / 100.0f);
    return true;
}

void prv_release(PELUview* view, uint32_t* handle) {
    if (*handle != 0) {
        (void)peluDeleteElementHandle(view, *handle);
        *handle = 0;
    }
}

int32_t prv_repost(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                   int64_t first, int64_t second) {
    const uint32_t parent = peluGetParentElement(view, element, "*");
    if (parent == 0) {
        return 0;
    }
    const uint32_t internal = map_pelu_event_to_xml_event_args(code, &first, &second);
    return post_event_handler(view, pelu_handle_to_offset(view, source), pelu_handle_to_offset(view, parent), time,
                              internal, value, first, second);
}

int32_t prv_ignore_capture(PELUview*, uint32_t, uint32_t, void*, int64_t, uint32_t, int64_t, int64_t, int64_t) {
    return 0;
}

bool prv_shown(PELUview* view, uint32_t element, bool* ok) {
    char text[16] = {};
    *ok = peluGetElementAttributeValue(view, element, "display", text, sizeof(text)) == 0;
    return strcmp(text, "none") != 0;
}

uint32_t prv_show_indicator(PELUview* view, const char* id, const char* href) {
    const uint32_t e = peluSearchElementById(view, id, "*");
    if (e == 0) {
        return 1;
    }
    if (href != nullptr) {
        if (peluSetElementAttributeValue(view, e, "display", "inline") != 0 ||
            peluSetElementAttributeValue(view, e, "href", href) != 0) {
            return 1;
        }
    } else if (peluSetElementAttributeValue(view, e, "display", "none") != 0) {
        return 1;
    }
    SwitcherWidget_UpdateSpacers(view, peluGetParentElement(view, e, "*"));
    return 0;
}

// The pointer step: vertical swipes from the clock page's edges are left alone.
int32_t MouseCallback(PELUview* view, uint32_t element, tSwitcherWidgetData* d, uint32_t code, int32_t x, int32_t y) {
    if ((d->flags & kswitcher_widget_busy) != 0) {
        return 0;
    }
    d->flags |= kswitcher_widget_busy;
    if (code == kEvDown) {
        d->down_x = x;
        d->down_y = y;
        int32_t vx = 1;
        const bool at_clock = d->view != 0 && prv_length(view, d->view, "x", 0, &vx) && vx == 0;
        if (at_clock && !SwitcherWidget_IsViewMoving(view, d->view)) {
            if (y >= 269 && y <= 336) {
                d->flags |= kswitcher_widget_bottom_swipe;
            } else if (x >= 51 && x <= 285 && y <= 33) {
                d->flags |= kswitcher_widget_top_swipe;
            }
        }
    } else if ((d->flags & (kswitcher_widget_bottom_swipe | kswitcher_widget_top_swipe)) != 0) {
        const int32_t dx = x - d->down_x;
        const int32_t dy = y - d->down_y;
        if (code == kEvUp) {
            d->flags &= ~(kswitcher_widget_bottom_swipe | kswitcher_widget_top_swipe);
        } else if (abs(dx) > 20 || abs(dy) > 20) {
            if (abs(dy) < abs(dx)) {
                d->flags &= ~(kswitcher_widget_bottom_swipe | kswitcher_widget_top_swipe);
            } else if (((d->flags & kswitcher_widget_bottom_swipe) != 0 && dy < -67) ||
                       ((d->flags & kswitcher_widget_top_swipe) != 0 && dy > 33)) {
                d->flags &= ~(kswitcher_widget_bottom_swipe | kswitcher_widget_top_swipe);
                (void)peluResetPointer(view);
                d = GetSwitcherWidgetCb(view, element);
            }
        }
    }
    if (d != nullptr) {
        d->flags &= ~kswitcher_widget_busy;
    }
    return 0;
}

}  // namespace

bool SwitcherWidget_IsViewMoving(PELUview* view, uint32_t element) {
    if (element == 0) {
        return false;
    }
    const int32_t idle = baseview_is_idle(view, pelu_handle_to_offset(view, element));
    return idle == 0;
}

tSwitcherWidgetData* GetSwitcherWidgetCb(PELUview* view, uint32_t element) {
    const char* tag = peluGetElementTagName(view, element);
    if (tag == nullptr || (strcmp(tag, "svg") != 0 && strcmp(tag, "use") != 0)) {
        glueReportError(kFail, "GetSwitcherWidgetCb", __LINE__);
        return nullptr;
    }
    auto* d = static_cast<tSwitcherWidgetData*>(
        peluGetWidgetContext(view, element, Switcher_ClassRow(kswitcher_class_switcher)));
    if (d != nullptr && d->flags == 0x80000000u) {
        memset(d, 0, sizeof(*d));
    }
    return d;
}

int32_t SwitcherWidget_GetClockPositionAndSize(PELUview* view, uint32_t element, int32_t* x, int32_t* y, int32_t* width,
                                               int32_t* height) {
    tSwitcherWidgetData* d = GetSwitcherWidgetCb(view, element);
    if (d == nullptr || d->clock == 0) {
        glueReportError(kFail, "SwitcherWidget_GetClockPositionAndSize", __LINE__);
        return kFail;
    }
    int32_t w = 0, h = 0;
    const int32_t status = peluGetElementSize(view, element, &w, &h);
    if (status != 0) {
        return status;
    }
    const uint32_t clock = d->clock;
    int32_t* outs[4] = {x, y, width, height};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        if (outs[i] != nullptr && !prv_length(view, clock, names[i], (i % 2) == 0 ? w : h, outs[i])) {
            *outs[i] = 0;
        }
    }
    return 0;
}

int32_t SwitcherWidget_ReorderControl(PELUview* view, uint32_t element, uint32_t zero, int64_t time, uint32_t event,
                                      int64_t value, int64_t first, int64_t argument) {
    (void)zero;
    (void)time;
    (void)value;
    (void)first;
    tSwitcherWidgetData* d = GetSwitcherWidgetCb(view, element);
    if (d == nullptr) {
        glueReportError(kFail, "SwitcherWidget_ReorderControl", __LINE__);
        return kFail;
    }
    if (event == kOwnerPage) {
        if (argument < 0) {
            return kFail;
        }
        if ((d->flags & kswitcher_widget_frozen) == 0 && d->view != 0) {
            return peluSetWidgetValue(view, d->view, static_cast<int32_t>(argument + 1), 1);
        }
    } else if (event == kOwnerPicked) {
        d->flags |= kswitcher_widget_reorder;
        int32_t page = 0;
        if (d->view != 0 && peluGetWidgetValue(view, d->view, &page) == 0 && page <= 0 &&
            (d->flags & kswitcher_widget_frozen) == 0) {
            return peluSetWidgetValue(view, d->view, 1, 1);
        }
    } else if (event == kOwnerEnded) {
        d->flags &= ~kswitcher_widget_reorder;
    }
    return 0;
}

uint32_t SwitcherWidget_UpdateCommsIndicator(PELUview* view, uint32_t state) {
    return prv_show_indicator(view, "comms-ind",
                              state == 0 ? "./Resources/switcher/comms_indicator/icn_no_connection.png" : nullptr);
}

uint32_t SwitcherWidget_CommsStateFromSignal(uint64_t signal, uint32_t* state) {
    if (signal < 107 || signal > 109) {
        return 1;
    }
    *state = static_cast<uint32_t>(109 - signal);
    return 0;
}

int32_t SwitcherWidget_GetCommsState(uint32_t* state) {
    uint32_t s = 0;
    const eQxStatus status = Qxpub_CommsIndicator_GetState(&s);
    if (s <= 2 && state != nullptr) {
        *state = s;
    }
    return static_cast<int32_t>(status);
}

uint32_t SwitcherWidget_UpdateSpecialIndicator(PELUview* view) {
    const uint32_t state = Qxgui_PopupMgr_GetState();
    const char* href = (state & kSleepBit) != 0 ? "./Resources/switcher/comms_indicator/icn_sleep.png"
                       : (state & kDndBit) != 0 ? "./Resources/switcher/comms_indicator/icn_dnd.png"
                                                : nullptr;
    return prv_show_indicator(view, "special-ind", href);
}

uint32_t SwitcherWidget_ReloadElement(PELUview* view, const char* id) {
    const uint32_t e = peluSearchElementById(view, id, "*");
    if (e == 0) {
        return 14;
    }
    return peluReloadWidget(view, e) == 0 ? 0 : 3;
}

namespace {

// An attribute of the element as a whole number of pixels (0 when it has none).
int32_t prv_pixels(PELUview* view, uint32_t element, const char* name) {
    char text[16] = {};
    if (peluGetElementAttributeValue(view, element, name, text, sizeof(text)) != 0) {
        return 0;
    }
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

// The shown children of an indicator container stand side by side, centred on
// the screen: a lone indicator sits in the middle.
void prv_centre_shown(PELUview* view, uint32_t container) {
    int32_t width = 0, height = 0;
    peluGetViewportSize(view, &width, &height);
    int32_t total = 0;
    bool ok = true;
    for (uint32_t c = peluGetFirstChildElement(view, container, "*"); c != 0;
         c = peluGetNextSiblingElement(view, c, "*")) {
        if (prv_shown(view, c, &ok) && ok) {
            total += prv_pixels(view, c, "width");
        }
    }
    int32_t x = (width - total) / 2;
    for (uint32_t c = peluGetFirstChildElement(view, container, "*"); c != 0;
         c = peluGetNextSiblingElement(view, c, "*")) {
        if (!prv_shown(view, c, &ok) || !ok) {
            continue;
        }
        char text[16] = {};
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(x));
        (void)peluSetElementAttributeValue(view, c, "x", text);
        x += prv_pixels(view, c, "width");
    }
}

}  // namespace

void SwitcherWidget_UpdateSpacers(PELUview* view, uint32_t container) {
    if (container == 0) {
        return;
    }
    uint32_t child = peluGetLastChildElement(view, container, "*");
    if (child == 0) {
        return;
    }
    bool ok = true;
    bool after = prv_shown(view, child, &ok);
    if (!ok) {
        return;
    }
    for (; child != 0; child = peluGetPreviousSiblingElement(view, child, "*")) {
        const uint32_t previous = peluGetPreviousSiblingElement(view, child, "*");
        const char* id = peluGetElementId(view, child);
        if (id != nullptr && strcmp(id, "spacer") == 0) {
            bool prev_shown = false;
            if (previous != 0) {
                prev_shown = prv_shown(view, previous, &ok);
                if (!ok) {
                    return;
                }
            }
            (void)peluSetElementAttributeValue(view, child, "display", prev_shown && after ? "inline" : "none");
        }
        if (previous != 0) {
            after = after || prv_shown(view, previous, &ok);
            if (!ok) {
                return;
            }
        }
    }
    prv_centre_shown(view, container);
}

int32_t SwitcherWidgetEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code,
                            int64_t value, int64_t first, int64_t second) {
    tSwitcherWidgetData* d = GetSwitcherWidgetCb(view, element);
    if (d == nullptr) {
        return kFail;
    }
    if (code == kEvLoad && second == 1) {
        const char* names[5] = {"x", "y", "width", "height", "value"};
        uint32_t* attrs[5] = {&d->attr_x, &d->attr_y, &d->attr_width, &d->attr_height, &d->attr_value};
        for (int i = 0; i < 5; ++i) {
            *attrs[i] = peluGetAttribute(view, element, names[i]);
            if (*attrs[i] == 0) {
                return kFail;
            }
        }
        int32_t v = 0;
        if (peluGetIntAttributeValue(view, element, d->attr_value, &v) != 0 || v == PELU_UNDEFINED_VALUE) {
            (void)peluSetIntAttributeValue(view, element, d->attr_value, 0);
            d = GetSwitcherWidgetCb(view, element);
        }
        const uint32_t inner = peluGetElementById(view, element, "view", "*");
        const uint32_t clock = peluGetElementById(view, element, "clock", "*");
        if (inner == 0 || clock == 0) {
            return kFail;
        }
        prv_release(view, &d->view);
        prv_release(view, &d->clock);
        d->view = peluCreateElementHandle(view, inner);
        d->clock = peluCreateElementHandle(view, clock);
        return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
    }
    if (code == kEvLoad && second == 2) {
        int32_t v = 0;
        (void)peluGetIntAttributeValue(view, element, d->attr_value, &v);
        if ((d->flags & kswitcher_widget_initial_page) == 0) {
            if ((d->flags & kswitcher_widget_frozen) == 0 && d->view != 0) {
                (void)peluSetWidgetValue(view, d->view, v, 0);
                d = GetSwitcherWidgetCb(view, element);
            }
            d->flags |= kswitcher_widget_initial_page;
        }
        return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
    }
    if (prv_inside(view, element, source)) {
        return prv_repost(view, source, element, time, code, value, first, second);
    }
    if (code == kEvUnload) {
        prv_release(view, &d->view);
        prv_release(view, &d->clock);
    } else if (peluIsPointerEvent(view, code) != 0 || code == kEvPointer23) {
        (void)MouseCallback(view, element, d, code, static_cast<int32_t>(value), static_cast<int32_t>(first));
        return peluDefaultWidgetEventHandler(view, source, element, time, 0, value, first, second);
    } else if (code == kEvState) {
        if (second == 99 && (d->flags & kswitcher_widget_frozen) == 0) {
            (void)peluCapturePointer(view, element, nullptr, prv_ignore_capture);
            d = GetSwitcherWidgetCb(view, element);
            d->flags |= kswitcher_widget_frozen;
        } else if (second == 8 && (d->flags & kswitcher_widget_frozen) != 0) {
            (void)peluReleasePointer(view, element);
            d = GetSwitcherWidgetCb(view, element);
            d->flags &= ~kswitcher_widget_frozen;
        }
        // Disabled while an application is in front: the pages (the no-clock
        // page's black among them) are not drawn over it, and still see the
        // touches they monitor.
        if ((second == 8 || second == 9) && d != nullptr && d->view != 0) {
            (void)peluSetElementAttributeValue(view, d->view, "visibility", second == 9 ? "hidden" : "visible");
        }
    } else if (code == kEvGetValue) {
        int32_t page = 0;
        if (d->view == 0 || peluGetWidgetValue(view, d->view, &page) != 0) {
            return kFail;
        }
        if (second != 0 && second != PELU_WORD_UNDEFINED) {
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(second)) = page;
        }
        return 0;
    } else if (code == kEvSetValue) {
        if ((d->flags & (kswitcher_widget_frozen | kswitcher_widget_reorder)) == 0 && d->view != 0) {
            return peluSetWidgetValue(view, d->view, static_cast<int32_t>(second), first != 0 ? 1 : 0);
        }
        return 0;
    }
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}

int32_t SkeletonTileEvent(PELUview* view, uint32_t source, uint32_t element, int64_t time, uint32_t code, int64_t value,
                          int64_t first, int64_t second) {
    if (code == kEvAnimEnd && prv_inside(view, element, source)) {
        const uint32_t parent = peluGetParentElement(view, element, "*");
        const char* id = peluGetElementId(view, source);
        if (parent != 0) {
            (void)post_event_handler(view, pelu_handle_to_offset(view, source), pelu_handle_to_offset(view, parent),
                                     time, map_pelu_event_to_xml_event(kEvAnimEnd),
                                     static_cast<int64_t>(reinterpret_cast<intptr_t>(id)), first, second);
        }
    }
    return peluDefaultWidgetEventHandler(view, source, element, time, code, value, first, second);
}
