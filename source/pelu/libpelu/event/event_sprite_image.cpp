// The "sprite-image" widget: its "value" is the frame number written into the
// paths of the images below it; while a driving animation runs the next frames
// are loaded into the resource cache ahead of time.
#include "source/pelu/libpelu/event/event_sprite_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qx_private/qx_gui/qx_gui_glue_galem_common.h"
#include "qx_private/qx_gui/qx_gui_glue_galem_sim.h"
#include "source/pelu/libpelu/cache/create_cache.h"
#include "source/pelu/libpelu/event/event_default.h"
#include "source/pelu/libpelu/event/event_elements.h"
#include "source/pelu/libpelu/event/event_loop.h"
#include "source/pelu/libpelu/event/event_timers.h"
#include "source/pelu/libpelu/svgml/read_svgml.h"
#include "source/pelu/libpelu/svgml/svgml_geometry.h"
#include "source/pelu/libpelu/svgml/svgml_elems.h"
#include "source/pelu/libpelu/svgml/svgml_record.h"
#include "source/pelu/libpelu/svgml/svgml_state.h"

namespace {

// Turns a number into a picture by rewriting the digits in the image paths below a widget.
// sprite_image_widget_event copies two frame counters out of the widget's data area, lets
// prv_sprite act on the event, then copies them back. prv_sprite stores a new value, calls
// prv_show when it differs from the frame last shown, and passes events other than the timer on to
// default_widget_event. Loading ahead runs through prv_next_range and prv_preload: a batch of
// frames at load time, then one frame per timer event that a frame change has armed.
constexpr int64_t k_undef = PELU_WORD_UNDEFINED;
constexpr int32_t k_undef32 = PELU_REF_UNDEFINED;
constexpr uint32_t k_image_path = 72, k_image_resource = 64;
constexpr const char* k_source = "source/pelu/libpelu/event/sprite_image_event";

struct tSpriteData {
    // Undefined after a load, so the first value that follows is shown whatever its number.
    int32_t shown;
    // The far end of the range last requested, in the animation's direction: the highest frame
    // when counting up, the lowest when counting down.
    int32_t preloaded;
};

void prv_report(int32_t status, const char* what, const char* path) {
    glueReportDocumentError(k_source, 0, status, what, path, "sprite_image_event");
}

// The widget's private data area (after the 112-byte record), when it holds `size` bytes.
uint8_t* prv_widget_data(PELUview* view, int32_t e, uint32_t size) {
    uint8_t* r = pelu_elem(view, e);
    uint32_t own = pelu_elem_own(view, e);
    // For the 8 bytes of tSpriteData the element must own at least 120 bytes; a smaller one gets
    // null and the caller keeps no counters.
    if (r == nullptr || own < 112 + size) return nullptr;
    return r + 112;
}

bool prv_is_animate(PELUview* view, int32_t e) {
    const char* name = get_svgml_kind_name(pelu_elem_kind_word(view, e));
    return name != nullptr && std::strcmp(name, "animate") == 0;
}

// The `animate` descendants whose id begins "sprite-animation": the first, and how many.
int32_t prv_driving_animation(PELUview* view, int32_t widget, int32_t* count) {
    *count = 0;
    int32_t first = k_undef32;
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        // The 16 compared characters are the whole prefix, so any suffix after it still matches.
        if (!prv_is_animate(view, e) || std::strncmp(pelu_elem_id_text(view, e), "sprite-animation", 16) != 0) continue;
        if ((*count)++ == 0) first = e;
    }
    return first;
}

int32_t prv_int_attr(PELUview* view, int32_t e, uint32_t attribute) {
    return static_cast<int32_t>(pelu_elem_attr(view, e, attribute, 0x80000000u));
}

// The frames [*lo, *hi] to load next for animation `anim` and `count` frames;
// the result is the frame recorded as preloaded, or undefined.
int32_t prv_next_range(PELUview* view, int32_t anim, int32_t count, const tSpriteData* d, int32_t* lo, int32_t* hi) {
    // The timer path passes in an element reference kept from an earlier event, so it is checked
    // again here before its attributes are read.
    if (!pelu_elem_valid(view, anim) || !prv_is_animate(view, anim) || count < 1) return k_undef32;
    int32_t s = prv_int_attr(view, anim, kpelu_attr_from), e = prv_int_attr(view, anim, kpelu_attr_to);
    int32_t f = d->shown, p = d->preloaded;
    // Once the last frame has been shown or loaded, nothing lies ahead.
    if (p == e || f == e) return k_undef32;
    // Counting down: from 9 to 0 with nothing shown and count 3, b is 9 and the range is 7 to 9,
    // with 7 recorded. After frame 9 is shown, the next range starts below min(9, 7), at 6.
    if (e < s) {
        int32_t b = f == k_undef32 ? s : (p == k_undef32 ? f - 1 : std::min(f, p) - 1);
        *lo = std::max(b - count + 1, e);
        *hi = b;
        return *lo <= *hi ? *lo : k_undef32;
    }
    // Counting up: from 0 to 9 with nothing shown and count 3, the range is 0 to 2 and 2 is
    // recorded. With frame 1 shown, the next single frame is max(1, 2) + 1 = 3. Taking the maximum
    // lets a display that has overtaken the loading skip frames already passed.
    int32_t b = f == k_undef32 ? s : (p == k_undef32 ? f + 1 : std::max(f, p) + 1);
    *lo = b;
    *hi = std::min(b + count - 1, e);
    return *lo <= *hi ? *hi : k_undef32;
}

bool prv_is_image(PELUview* view, int32_t e) { return pelu_is_image_element(view, e); }

int32_t prv_preload(PELUview* view, int32_t widget, int32_t anim, int32_t count, tSpriteData* d) {
    int32_t lo = 0, hi = 0;
    int32_t result = prv_next_range(view, anim, count, d, &lo, &hi);
    if (result == k_undef32) return k_undef32;
    // Recorded before any file is opened, so a bad path or an absent cache does not make the same
    // range come up again.
    d->preloaded = result;
    PELUcache* cache = glueGetCacheContext(view->glue);
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (!prv_is_image(view, e)) continue;
        char path[PELU_SPRITE_PATH_SIZE] = {};
        // One byte less than the zeroed buffer is copied, so the path is terminated even if the
        // field is full.
        std::memcpy(path, pelu_elem(view, e) + k_image_path, PELU_SPRITE_PATH_SIZE - 1);
        char resolved[512];
        int32_t status = make_svgml_path(view->data->name, path, resolved, sizeof(resolved));
        if (status != 0) {
            prv_report(status, "Invalid path", path);
            continue;
        }
        for (int32_t n = lo; n <= hi; ++n) {
            char frame[sizeof(resolved)];
            // Each frame starts from the resolved path again, because make_sprite_frame_path edits
            // its argument in place.
            std::memcpy(frame, resolved, sizeof(frame));
            if (make_sprite_frame_path(frame, n) == 0) {
                prv_report(PELU_ERR_INVALID, "Invalid file name syntax", frame);
                break;
            }
            if (cache == nullptr) continue;
            // The slot is closed at once; opening it is what brings the file into the cache.
            if (PELUcacheSlot* slot = open_cache_file(cache, frame, 1)) close_cache_file(cache, slot);
        }
    }
    return result;
}

void prv_show(PELUview* view, int32_t widget, int32_t frame, bool invalidate) {
    int32_t end = widget + static_cast<int32_t>(pelu_elem_subtree(view, widget));
    for (int32_t e = pelu_elem_next(view, widget); pelu_elem_valid(view, e) && e < end; e = pelu_elem_next(view, e)) {
        if (!prv_is_image(view, e)) continue;
        uint8_t* r = pelu_elem(view, e);
        char path[PELU_SPRITE_PATH_SIZE] = {};
        std::memcpy(path, r + k_image_path, PELU_SPRITE_PATH_SIZE - 1);
        if (make_sprite_frame_path(path, frame) == 0) {
            prv_report(PELU_ERR_INVALID, "Invalid file name syntax", path);
            continue;
        }
        std::memcpy(r + k_image_path, path, PELU_SPRITE_PATH_SIZE);
        // Replaced together with the path, so the record does not keep the resource word that went
        // with the previous frame.
        pelu_wr32(r + k_image_resource, 0x80000000u);
        if (invalidate) invalidate_svgml_rendering_surface(view, static_cast<uint32_t>(e));
    }
    pelu_request_redraw(view->glue);
}

int32_t prv_sprite(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2,
                   int64_t w3, tSpriteData* d);

}  // namespace

int32_t make_sprite_frame_path(char* path, int32_t n) {
    // Scans backwards over the dots, so the match nearest the end wins. In "a_1.2.png" the 2 is
    // rejected because a dot precedes it, and the 1 is the number that gets replaced.
    size_t length = std::strlen(path);
    // the last digit run with an underscore before it and a dot after it
    for (size_t dot = length; dot-- > 0;) {
        if (path[dot] != '.') continue;
        size_t start = dot;
        while (start > 0 && path[start - 1] >= '0' && path[start - 1] <= '9') --start;
        if (start == dot || start == 0 || path[start - 1] != '_') continue;
        char digits[16];
        int width = static_cast<int>(dot - start);
        // The old digit count is a minimum width: "img_007.png" with 12 becomes "img_012.png",
        // while 1234 gives "img_1234.png", one character longer.
        int written = std::snprintf(digits, sizeof digits, "%0*d", width, n);
        if (written < 0) return 1;
        size_t out = length - (dot - start) + static_cast<size_t>(written);
        if (out + 1 > PELU_SPRITE_PATH_SIZE) return 1;
        // The tail moves first, terminator included, since a longer number would otherwise
        // overwrite the dot and what follows it. The ranges can overlap, hence memmove.
        std::memmove(path + start + written, path + dot, length - dot + 1);
        std::memcpy(path + start, digits, static_cast<size_t>(written));
        return 1;
    }
    return 0;
}

int32_t sprite_image_widget_event(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code,
                                  int64_t w1, int64_t w2, int64_t w3) {
    // Mouse moves end here and do not reach the default handler.
    if (code == kpelu_ev_mousemove) return 0;
    if (!pelu_is_widget_element(view, target)) {
        prv_report(PELU_ERR_INVALID, "sprite_image_event", "");
        return PELU_ERR_INVALID;
    }
    // A plain typed element has no data area: it keeps no frame bookkeeping and
    // shows every value it is given.
    uint8_t* where = prv_widget_data(view, target, sizeof(tSpriteData));
    tSpriteData data{k_undef32, k_undef32};
    if (where != nullptr) std::memcpy(&data, where, sizeof data);
    tSpriteData* d = &data;
    int32_t status = prv_sprite(view, source, target, time, code, w1, w2, w3, d);
    // Runs after every return from prv_sprite, so changes to the counters must go through d; a
    // direct write to the area during the call would be overwritten.
    if (where != nullptr) std::memcpy(where, &data, sizeof data);
    return status;
}

namespace {

int32_t prv_sprite(PELUview* view, int32_t source, int32_t target, int64_t time, uint32_t code, int64_t w1, int64_t w2,
                   int64_t w3, tSpriteData* d) {
    // This load phase forgets both counters before the value is looked at below, so the current
    // frame is written into the paths again.
    if ((code == kpelu_ev_load || code == kpelu_ev_reload) && w3 == 1) {
        d->shown = d->preloaded = k_undef32;
        int64_t mode = pelu_widget_int(view, target, kpelu_attr_mode);
        // The mode is the number of frames to load ahead. A negative one is stored back as 0,
        // which turns loading ahead off.
        if (mode != k_undef && mode < 0) pelu_set_widget_int(view, target, kpelu_attr_mode, 0), mode = 0;
        if (mode != k_undef && mode > 0) {
            int32_t count = 0;
            int32_t anim = prv_driving_animation(view, target, &count);
            // With several driving animations the next frames would be ambiguous, so loading ahead
            // needs exactly one.
            if (count == 1) prv_preload(view, target, anim, static_cast<int32_t>(mode), d);
        }
    }
    if (code == kpelu_ev_setvalue) pelu_set_widget_int(view, target, kpelu_attr_value, static_cast<int32_t>(w3));
    // Here w3 is the address of an int32_t that receives the value.
    if (code == kpelu_ev_getvalue && w3 != 0 && w3 != k_undef) {
        *reinterpret_cast<int32_t*>(static_cast<intptr_t>(w3)) =
            static_cast<int32_t>(pelu_widget_int(view, target, kpelu_attr_value));
    }
    // Sent by the timer armed below, whose w3 is the animation's reference. It loads one frame and
    // skips the default handler.
    if (code == kpelu_ev_timer) {
        prv_preload(view, target, static_cast<int32_t>(w3), 1, d);
        return 0;
    }
    int64_t value = pelu_widget_int(view, target, kpelu_attr_value);
    if (value != k_undef && static_cast<int32_t>(value) != d->shown) {
        auto frame = static_cast<int32_t>(value);
        // These codes change the paths without invalidating each image's surface; any other event
        // that finds a new value also invalidates.
        if (code >= 42u && code <= 44u) {
            prv_show(view, target, frame, false);
            d->shown = frame;
            int64_t mode = pelu_widget_int(view, target, kpelu_attr_mode);
            if (code != 43u && mode != 0 && mode != k_undef && pelu_elem_valid(view, source) &&
                prv_is_animate(view, source)) {
                int32_t lo = 0, hi = 0;
                // Only a test whether a frame is left to load. The loading itself waits for a
                // timer event 10 ms later, where the range is worked out again from the counters
                // of that moment.
                if (prv_next_range(view, source, 1, d, &lo, &hi) != k_undef32) {
                    set_event_timer(view, target, 10, static_cast<uint64_t>(source));
                }
            }
        } else {
            prv_show(view, target, frame, true);
            d->shown = frame;
        }
    }
    return default_widget_event(view, source, target, time, code, w1, w2, w3);
}

}  // namespace
