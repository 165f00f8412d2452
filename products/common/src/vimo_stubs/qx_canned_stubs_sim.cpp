/*
 * Stands in for watch hardware and phone services with fixed answers, plus a few small simulators
 * that keep state. A hands-free action counts its call and returns the status held for it in a
 * settable answer table. Drawing works in two steps: colour fills are copied into a numbered
 * primitive as they are queued, then clipped and handed to the installed display callback when
 * that primitive is executed. The hands-free answers and the primitive pool each have their own
 * lock, while the passkey, vibration record, sleep state and observer pointers are atomics. The
 * remaining functions do little more than clear an output or return a constant.
 */
#include "products/common/src/vimo_stubs/qx_canned_stubs_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_mutex.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <random>

namespace {
// Kept apart from the answer table below, so the volume functions neither count calls nor consult
// a configured status.
uint16_t hf_volume_level = QX_HF_VOLUME_INITIAL;
// Lies outside the accepted range of 0 to 9999, so it can never be mistaken for a real passkey, 0
// included.
constexpr uint32_t kPasskeyUnset = 0xFFFFFFFFu;
std::atomic<uint32_t> s_passkey{kPasskeyUnset};
}  // namespace

// ---- hands-free calls ----
namespace {
// Guards s_hf, s_hf_calls and s_hf_dtmf together, so a call is counted and answered against the
// same set of answers.
tQxVosLazyMutex s_hf_mutex = {{}, {}, "CannedHeartFlow"};
// Filled at start-up by the function that also restores the defaults later. A merely zeroed table
// would answer kqx_ok to each operation, as if a phone were linked.
tQxHandsfreeSim s_hf = [] {
    tQxHandsfreeSim sim{};
    Qxpub_Bluetooth_HandsfreeSimDefaults(&sim);
    return sim;
}();
// Indexed by operation, like the status table; calls are counted whether they succeed or fail.
uint32_t s_hf_calls[kqx_hf_op_count] = {};
char s_hf_dtmf[32] = {};

// Common path of the actions that carry no data. It indexes both tables without a range check, so
// op must be below kqx_hf_op_count.
eQxStatus prv_hf(eQxHandsfreeSimOp op) {
    tQxVosLock lock(&s_hf_mutex);
    ++s_hf_calls[op];
    return s_hf.status[op];
}

// The source is taken by reference so that the copy out of s_hf happens here, under the lock.
// Passing it by value would read the number before the lock is taken.
eQxStatus prv_hf_number(eQxHandsfreeSimOp op, const tQxCallNumber& source, tQxCallNumber* number) {
    tQxVosLock lock(&s_hf_mutex);
    ++s_hf_calls[op];
    // On any other status the caller's number keeps its old contents. A null number is still
    // counted and answered.
    if (s_hf.status[op] == kqx_ok && number != nullptr) {
        *number = source;
    }
    return s_hf.status[op];
}
}  // namespace

// Takes no lock itself, because HandsfreeSimSet calls it on s_hf while already holding s_hf_mutex.
void Qxpub_Bluetooth_HandsfreeSimDefaults(tQxHandsfreeSim* sim) {
    if (sim == nullptr) {
        return;
    }
    *sim = tQxHandsfreeSim{};
    // The reset above leaves the statuses at 0, which means success, so each must be made
    // unavailable before the one exception is set.
    for (eQxStatus& status : sim->status) {
        status = kqx_not_available;
    }
    sim->status[kqx_hf_obtain_coex] = kqx_ok;
}

// Copies the whole table, so the caller's struct can go away afterwards and later changes to it
// have no effect until it is set again.
void Qxpub_Bluetooth_HandsfreeSimSet(const tQxHandsfreeSim* sim) {
    tQxVosLock lock(&s_hf_mutex);
    if (sim != nullptr) {
        s_hf = *sim;
    } else {
        Qxpub_Bluetooth_HandsfreeSimDefaults(&s_hf);
    }
    memset(s_hf_calls, 0, sizeof(s_hf_calls));
    // The recorded digits restart along with the counts, so a test does not read those of an
    // earlier run.
    s_hf_dtmf[0] = '\0';
}

uint32_t Qxpub_Bluetooth_HandsfreeSimCalls(eQxHandsfreeSimOp op) {
    tQxVosLock lock(&s_hf_mutex);
    // The range check also covers kqx_hf_op_count itself, which is an enumerator but has no slot
    // in the array.
    return op < kqx_hf_op_count ? s_hf_calls[op] : 0;
}

void Qxpub_Bluetooth_HandsfreeSimLastDtmf(char* out, uint32_t size) {
    tQxVosLock lock(&s_hf_mutex);
    if (out != nullptr && size > 0) {
        // Cuts the text to size - 1 characters and terminates it; a size of 1 therefore gives an
        // empty string.
        snprintf(out, size, "%s", s_hf_dtmf);
    }
}

eQxStatus Qxpub_Bluetooth_HandsfreeConnect() { return prv_hf(kqx_hf_connect); }
eQxStatus Qxpub_Bluetooth_HandsfreeDisconnect() { return prv_hf(kqx_hf_disconnect); }
eQxStatus Qxpub_Bluetooth_HandsfreeAnswer() { return prv_hf(kqx_hf_answer); }
eQxStatus Qxpub_Bluetooth_HandsfreeAnswerWaiting() { return prv_hf(kqx_hf_answer_waiting); }
eQxStatus Qxpub_Bluetooth_HandsfreeHangup() { return prv_hf(kqx_hf_hangup); }
eQxStatus Qxpub_Bluetooth_HandsfreeReleaseHeld() { return prv_hf(kqx_hf_release_held); }
eQxStatus Qxpub_Bluetooth_HandsfreeMute() { return prv_hf(kqx_hf_mute); }
eQxStatus Qxpub_Bluetooth_HandsfreeUnmute() { return prv_hf(kqx_hf_unmute); }
eQxStatus Qxpub_Bluetooth_HandsfreeAudioToPhone() { return prv_hf(kqx_hf_audio_to_phone); }
eQxStatus Qxpub_Bluetooth_HandsfreeAudioToWatch() { return prv_hf(kqx_hf_audio_to_watch); }
eQxStatus Qxpub_Bluetooth_HandsfreeObtainCoex() { return prv_hf(kqx_hf_obtain_coex); }
// Records the digits whatever status is configured, so a test can see them even when the send is
// answered as failed. Null is recorded as "", and text beyond 31 characters is cut to fit the
// buffer.
eQxStatus Qxpub_Bluetooth_HandsfreeSendDtmf(const char* digits) {
    tQxVosLock lock(&s_hf_mutex);
    ++s_hf_calls[kqx_hf_send_dtmf];
    snprintf(s_hf_dtmf, sizeof(s_hf_dtmf), "%s", digits != nullptr ? digits : "");
    return s_hf.status[kqx_hf_send_dtmf];
}
eQxStatus Qxpub_Bluetooth_HandsfreeGetActiveNumber(tQxCallNumber* number) {
    return prv_hf_number(kqx_hf_active_number, s_hf.active, number);
}
eQxStatus Qxpub_Bluetooth_HandsfreeGetHeldNumber(tQxCallNumber* number) {
    return prv_hf_number(kqx_hf_held_number, s_hf.held, number);
}
eQxStatus Qxpub_Bluetooth_HandsfreeGetIncomingNumber(tQxCallNumber* number) {
    return prv_hf_number(kqx_hf_incoming_number, s_hf.incoming, number);
}
// Copies exactly three bytes, so out3 must have room for three; they are left untouched when the
// configured status is not kqx_ok.
eQxStatus Qxpub_Bluetooth_HandsfreeGetCallState(uint8_t* out3) {
    tQxVosLock lock(&s_hf_mutex);
    ++s_hf_calls[kqx_hf_call_state];
    if (s_hf.status[kqx_hf_call_state] == kqx_ok && out3 != nullptr) {
        memcpy(out3, s_hf.flags, 3);
    }
    return s_hf.status[kqx_hf_call_state];
}
// Hands the flag back through the status type, so 0 here means no link rather than success. This
// query is not counted.
eQxStatus Qxpub_Bluetooth_HandsfreeIsConnected() {
    tQxVosLock lock(&s_hf_mutex);
    return static_cast<eQxStatus>(s_hf.connected);
}

// Integer division rounds down: the initial level 7 reads 700 / 15 = 46, level 15 reads 100, and
// level 16 would give 106 and is capped. Levels 15 and 16 therefore read the same.
eQxStatus Qxpub_Bluetooth_HandsfreeGetVolume(uint16_t* percent) {
    if (percent != nullptr) {
        // The level may step one past full scale (16); a percentage never reads above 100.
        uint32_t value = hf_volume_level * 100u / 15u;
        *percent = static_cast<uint16_t>(value > 100u ? 100u : value);
    }
    return kqx_ok;
}

eQxStatus Qxpub_Bluetooth_HandsfreeVolumeUp() {
    // Lets level 15 step to 16 and stops there; at the top the call still answers kqx_ok.
    if (hf_volume_level <= 15) {
        ++hf_volume_level;
    }
    return kqx_ok;
}

eQxStatus Qxpub_Bluetooth_HandsfreeVolumeDown() {
    // The level is unsigned, so stepping down from 0 would wrap to 65535 without this check.
    if (hf_volume_level > 0) {
        --hf_volume_level;
    }
    return kqx_ok;
}

// Touches the volume only; configured answers, call counts and recorded digits stay as they are.
void Qxpub_Bluetooth_HandsfreeReset() { hf_volume_level = QX_HF_VOLUME_INITIAL; }

bool Qxpub_Bluetooth_IsPairingActive() { return true; }

// Gives a number, not text, so leading zeros are lost: "0042" becomes 42, and showing four digits
// needs zero padding.
static uint32_t prv_initial_passkey() {
    const char* text = getenv("QX_SIM_PAIRING_PASSKEY");
    // Both tests together demand exactly four decimal digits, which keeps the result within 0 to
    // 9999. Values such as "42" or "12a4" are ignored and a random passkey is drawn instead.
    if (text != nullptr && strlen(text) == 4 && strspn(text, "0123456789") == 4) {
        return static_cast<uint32_t>(atoi(text));
    }
    std::random_device entropy;
    return entropy() % 10000u;
}

// Draws the passkey on first use and returns the same one afterwards, until SetPairingPasskey
// replaces it.
uint32_t Qxpub_Bluetooth_GetPairingPasskey() {
    uint32_t passkey = s_passkey.load();
    if (passkey == kPasskeyUnset) {
        uint32_t expected = kPasskeyUnset;
        // Stores the draw only if the passkey is still unset. If another thread drew or set one in
        // the meantime, the exchange fails and the reload below returns that value, so callers
        // agree on one passkey.
        s_passkey.compare_exchange_strong(expected, prv_initial_passkey());
        passkey = s_passkey.load();
    }
    return passkey;
}

eQxStatus Qxpub_Bluetooth_SetPairingPasskey(uint32_t passkey) {
    if (passkey > 9999) {
        return kqx_invalid_param;
    }
    s_passkey.store(passkey);
    return kqx_ok;
}

// ---- drawing engine ----
// Primitives keep their colour fills and draw them on the display when they run;
// every other command is left to software drawing. A fixed pool of primitives
// serves every thread; beyond it a primitive records nothing.

namespace {

constexpr uint32_t kQxGfxPrimitives = 16;
constexpr uint32_t kQxGfxFillsPerPrimitive = 32;
// With 16 slots this is handle 17, one past the last valid one. The lookup rejects it, so adding
// to, executing or freeing it is accepted but has no effect.
constexpr uint32_t kQxGfxOverflowPrimitive = kQxGfxPrimitives + 1;
constexpr uint32_t kQxGfxFillKind = 0;
// Smallest command size that is examined for fills. It exceeds the 24 bytes of tQxGfxDriverFill,
// so copying the leading fields stays inside a command.
constexpr uint32_t kQxGfxFillSize = 48;

// The leading fields of a fill command as the drawing utilities queue it.
struct tQxGfxDriverFill {
    // The field order and sizes must match the start of the queued command, because the bytes are
    // copied straight over this struct.
    uint32_t kind;
    tQxGfxDriverRect clip;
    tQxGfxDriverRect destination;
    uint32_t colour;  // 0xRRGGBBAA
};

// Only the first count entries of fills are meaningful, and count never exceeds
// kQxGfxFillsPerPrimitive.
struct tQxGfxDriverPrimitive {
    bool used;
    uint32_t count;
    tQxGfxDriverFill fills[kQxGfxFillsPerPrimitive];
};

tQxVosLazyMutex s_gfx_mutex = {{}, {}, "CannedGfx"};
tQxGfxDriverPrimitive s_gfx_primitives[kQxGfxPrimitives];
std::atomic<tQxGfxDriverDisplayFill> s_gfx_display_fill{nullptr};

// Turns a handle from 1 to 16 into its slot, or null for a free slot or any other handle. The
// caller must hold s_gfx_mutex and keep it for as long as it uses the pointer.
tQxGfxDriverPrimitive* prv_gfx_primitive(uint32_t primitive) {
    // The range tests come first because handle 0 would otherwise index far outside the pool.
    if (primitive < 1 || primitive > kQxGfxPrimitives || !s_gfx_primitives[primitive - 1].used) {
        return nullptr;
    }
    return &s_gfx_primitives[primitive - 1];
}

// a ∩ b; false when they do not meet.
bool prv_gfx_intersect(int32_t* x, int32_t* y, int32_t* w, int32_t* h, int32_t bx, int32_t by, int32_t bw, int32_t bh) {
    // Keeps the later start and the earlier end on each axis: x 10 width 20 against x 20 width 30
    // gives x 20 width 10. The inputs are overwritten even when the result is false, so they must
    // not be used after that.
    const int32_t x0 = std::max(*x, bx), y0 = std::max(*y, by);
    const int32_t x1 = std::min(*x + *w, bx + bw), y1 = std::min(*y + *h, by + bh);
    *x = x0;
    *y = y0;
    *w = x1 - x0;
    *h = y1 - y0;
    // Rectangles that only share an edge give a width or height of 0 and count as not meeting.
    return *w > 0 && *h > 0;
}

}  // namespace

void Qx_GfxDriver_SetDisplayFill(tQxGfxDriverDisplayFill fill) { s_gfx_display_fill.store(fill); }

// Takes the lowest free slot and returns its index plus one, so that 0 is never handed out.
uint32_t Qx_GfxDriver_AllocPrimitive(uint32_t kind, uint32_t mode) {
    (void)kind;
    (void)mode;
    tQxVosLock lock(&s_gfx_mutex);
    for (uint32_t i = 0; i < kQxGfxPrimitives; ++i) {
        if (!s_gfx_primitives[i].used) {
            s_gfx_primitives[i].used = true;
            s_gfx_primitives[i].count = 0;
            return i + 1;
        }
    }
    return kQxGfxOverflowPrimitive;
}
// Unknown, overflow and already freed handles are ignored and also answer kqx_ok.
eQxStatus Qx_GfxDriver_FreePrimitive(uint32_t primitive) {
    tQxVosLock lock(&s_gfx_mutex);
    tQxGfxDriverPrimitive* p = prv_gfx_primitive(primitive);
    if (p != nullptr) {
        p->used = false;
        p->count = 0;
    }
    return kqx_ok;
}
static std::atomic<const tQxGfxDriverRecorder*> s_gfx_recorder{nullptr};

// Stores the pointer, not a copy, so the recorder must stay alive for as long as drawing calls may
// use it.
void Qx_GfxDriver_SetRecorder(const tQxGfxDriverRecorder* recorder) { s_gfx_recorder.store(recorder); }

eQxStatus Qx_GfxDriver_AddCommands(uint32_t primitive, const void* commands, uint32_t count, uint32_t command_size) {
    // Read once into a local, so clearing the recorder from another thread cannot turn the pointer
    // null between the test and the call.
    const tQxGfxDriverRecorder* recorder = s_gfx_recorder.load();
    // Runs before the checks below and outside the lock, so the recorder also sees batches that
    // are then ignored, such as small commands or those for the overflow handle.
    if (recorder != nullptr && recorder->add_commands != nullptr) {
        recorder->add_commands(primitive, commands, count, command_size);
    }
    if (commands == nullptr || command_size < kQxGfxFillSize) {
        return kqx_ok;
    }
    tQxVosLock lock(&s_gfx_mutex);
    tQxGfxDriverPrimitive* p = prv_gfx_primitive(primitive);
    const auto* bytes = static_cast<const uint8_t*>(commands);
    // Stops at the first of three limits: no such primitive, end of batch, or 32 stored fills.
    // With 30 fills held, a batch of five fills keeps its first two and drops the rest.
    for (uint32_t i = 0; p != nullptr && i < count && p->count < kQxGfxFillsPerPrimitive; ++i) {
        tQxGfxDriverFill fill{};
        // Steps by the caller's command size but copies only the leading fields. Copying, rather
        // than casting the pointer, puts no alignment demand on the commands.
        memcpy(&fill, bytes + static_cast<size_t>(i) * command_size, sizeof(fill));
        // Other kinds of command are skipped without using up a slot.
        if (fill.kind == kQxGfxFillKind) {
            p->fills[p->count++] = fill;
        }
    }
    return kqx_ok;
}
eQxStatus Qx_GfxDriver_FreeSurface(uint32_t surface) {
    (void)surface;
    return kqx_ok;
}
eQxStatus Qx_GfxDriver_FlushPrimitive(uint32_t primitive) {
    (void)primitive;
    return kqx_ok;
}

uint32_t Qx_GfxDriver_AllocSurface(void* pixels, uint32_t width, uint32_t height, uint32_t stride_width,
                                   uint32_t stride_height, uint32_t bits) {
    (void)pixels;
    (void)width;
    (void)height;
    (void)stride_width;
    (void)stride_height;
    (void)bits;
    return 0;
}
// Fills stay in the primitive after a run, so it can be executed again, for instance with another
// origin, until it is freed.
int32_t Qx_GfxDriver_Execute(uint32_t primitive, uint32_t target, const tQxGfxDriverRect* clip,
                             const tQxGfxDriverPoint* origin) {
    const tQxGfxDriverRecorder* recorder = s_gfx_recorder.load();
    if (recorder != nullptr && recorder->execute != nullptr) {
        recorder->execute(primitive, target, clip, origin);
    }
    // Surfaces are not kept, so every target is the display.
    tQxGfxDriverFill fills[kQxGfxFillsPerPrimitive];
    uint32_t count = 0;
    {
        // Takes a snapshot under the lock and draws after releasing it, so the display callback
        // runs without the pool being held. An unknown handle leaves count at 0 and nothing is
        // drawn.
        tQxVosLock lock(&s_gfx_mutex);
        const tQxGfxDriverPrimitive* p = prv_gfx_primitive(primitive);
        if (p != nullptr) {
            count = p->count;
            memcpy(fills, p->fills, sizeof(fills[0]) * count);
        }
    }
    const tQxGfxDriverDisplayFill display_fill = s_gfx_display_fill.load();
    const int32_t ox = origin != nullptr ? origin->x : 0, oy = origin != nullptr ? origin->y : 0;
    for (uint32_t i = 0; display_fill != nullptr && i < count; ++i) {
        const tQxGfxDriverFill& f = fills[i];
        int32_t x = f.destination.x + ox, y = f.destination.y + oy, w = f.destination.width, h = f.destination.height;
        // The origin moves both the destination and the fill's own clip. A destination at x 5
        // width 10 with a clip at x 0 width 8 and origin x 100 becomes x 105 width 3.
        if (!prv_gfx_intersect(&x, &y, &w, &h, f.clip.x + ox, f.clip.y + oy, f.clip.width, f.clip.height)) {
            continue;
        }
        // The caller's clip is applied as given, without the origin, so it must already be in
        // display coordinates.
        if (clip != nullptr && !prv_gfx_intersect(&x, &y, &w, &h, clip->x, clip->y, clip->width, clip->height)) {
            continue;
        }
        display_fill(x, y, w, h, f.colour);
    }
    // Nothing counts as drawn for the callers that copy bitmaps: those stay software.
    return 0;
}

eQxStatus Qx_GfxDriver_GetDisplayInfo(uint32_t* pixel_format, uint32_t* width, uint32_t* height) {
    (void)pixel_format;
    (void)width;
    (void)height;
    return kqx_ok;
}
eQxStatus Qx_GfxDriver_GetSurfaceLimits(uint32_t* min_width, uint32_t* width_value, uint32_t* min_height,
                                        uint32_t* height_value) {
    (void)min_width;
    (void)width_value;
    (void)min_height;
    (void)height_value;
    return kqx_ok;
}

eQxStatus Qx_DisplayDriver_Init() { return kqx_ok; }
eQxStatus Qx_DisplayDriver_RegisterEvent(uint32_t source, uint32_t queue, uint32_t type, uint32_t subtype,
                                         int32_t* handle) {
    (void)source;
    (void)queue;
    (void)type;
    (void)subtype;
    if (handle != nullptr) {
        *handle = -1;
    }
    return kqx_ok;
}
void Qx_DisplayDriver_SelectPanel(uint32_t panel, uint32_t mode) {
    (void)panel;
    (void)mode;
}
void Qx_DisplayDriver_SetPower(uint32_t on) { (void)on; }
eQxStatus Qx_DisplayDriver_Deinit() { return kqx_ok; }
void Qx_DisplayDriver_PowerHook(uint32_t on) { (void)on; }
void Qx_DisplayDriver_SetMode(uint32_t mode) { (void)mode; }
void Qx_DisplayDriver_BlankHook(uint32_t blank) { (void)blank; }
eQxStatus Qx_DisplayDriver_GetStatus(uint32_t* status) {
    if (status != nullptr) {
        *status = 0;
    }
    return kqx_ok;
}
int32_t Qx_Als_Compute(uint8_t resample, uint32_t sample, uint32_t ms_since_touch, int32_t* lux, int32_t* level) {
    (void)resample;
    (void)sample;
    (void)ms_since_touch;
    if (lux != nullptr) {
        *lux = 200;
    }
    if (level != nullptr) {
        *level = 25;
    }
    return 0;
}
void Qx_Backlight_ApplyNits() {}
// Neither the callback nor its context is kept, so the context remains entirely the caller's to
// manage.
eQxStatus Qx_ProcessMgr_RegisterAppExitCallback(void (*callback)(void* context), void* context) {
    (void)callback;
    (void)context;
    return kqx_ok;
}
void Qx_Platform_OffHoldHook(uint32_t hold) { (void)hold; }

namespace {
std::atomic<uint32_t> s_vibration_last{0};
std::atomic<uint32_t> s_vibration_count{0};
std::atomic<bool> s_vibration_on{false};
}  // namespace

eQxStatus Qxsys_Vibration_Play(uint32_t pattern) {
    s_vibration_last.store(pattern);
    s_vibration_count.fetch_add(1);
    // Set last, after the pattern and count, so a reader that sees this play switch the flag on
    // also finds its pattern and count recorded.
    s_vibration_on.store(true);
    return kqx_ok;
}
uint32_t Qxsys_Vibration_LastPattern() { return s_vibration_last.load(); }
uint32_t Qxsys_Vibration_PlayCount() { return s_vibration_count.load(); }
bool Qxsys_Vibration_IsOn() { return s_vibration_on.load(); }
void Qxsys_Vibration_ResetRecord() {
    s_vibration_last.store(0);
    s_vibration_count.store(0);
    s_vibration_on.store(false);
}
// Clears only the on flag; the last pattern and the play count survive until ResetRecord.
eQxStatus Qxsys_Vibration_Stop() {
    s_vibration_on.store(false);
    return kqx_ok;
}

int32_t Qxpub_Ecg_Register(tQxVosMsgQueueHandle, uint32_t) { return 0; }
eQxStatus Qxpub_Ecg_SetConfig(int32_t, uint32_t, uint32_t) { return kqx_not_available; }
eQxStatus Qxpub_Ecg_Start(int32_t, uint32_t) { return kqx_not_available; }
eQxStatus Qxpub_Ecg_Stop() { return kqx_not_available; }
eQxStatus Qxpub_Ecg_Unregister(int32_t) { return kqx_not_available; }
// Writes a count of 0 even though the read fails, so a caller that loops over the count handles no
// samples. The sample buffer is left untouched.
eQxStatus Qxpub_Ecg_Read(int32_t, uint32_t, uint32_t, uint32_t* count, tQxpubEcgSample*) {
    if (count != nullptr) {
        *count = 0;
    }
    return kqx_not_available;
}

static std::atomic<uint32_t> s_sleep_state{0};
eQxStatus Qxpub_SleepService_Register(tQxVosMsgQueueHandle) { return kqx_ok; }
eQxStatus Qxpub_SleepService_Unregister(tQxVosMsgQueueHandle) { return kqx_ok; }
// Stores any value without a range check and notifies no queue; the new state is seen only by the
// next GetState.
void Qxpub_SleepService_SetState(uint32_t state) { s_sleep_state.store(state); }
eQxStatus Qxpub_SleepService_RegisterSmartWake(uint32_t alarm_number, uint8_t window_minutes,
                                               tQxSmartWakeCallback callback) {
    return kqx_ok;
}
eQxStatus Qxpub_SleepService_GetState(uint32_t* state) {
    if (state != nullptr) {
        *state = s_sleep_state.load();
    }
    return kqx_ok;
}

uint32_t Qx_ConnectionGeneration = 0;
static std::atomic<tQxSwbSendObserverFn> s_swb_send_observer{nullptr};

eQxStatus Qx_Swb_GetAnnotations() { return kqx_ok; }

// Unlike SendToMobile, this does not show the data to the send observer.
eQxStatus Qx_Swb_SendAncsData(const void* data, uint32_t length) {
    (void)data;
    (void)length;
    return kqx_not_implemented;
}

// The observer runs on the caller's thread before the answer is returned and receives the caller's
// own pointer, not a copy. The answer is the same with or without an observer.
eQxStatus Qx_Swb_SendToMobile(const void* data, uint32_t length) {
    tQxSwbSendObserverFn observer = s_swb_send_observer.load();
    if (observer != nullptr) {
        observer(data, length);
    }
    return kqx_not_implemented;
}
void Qx_Swb_SetSendObserver(tQxSwbSendObserverFn observer) { s_swb_send_observer.store(observer); }
// Answers kqx_ok although nothing is sent, whereas DeleteAllOnMobile answers kqx_not_implemented.
eQxStatus Qxsys_NotifDismiss_SendToPhone(uint32_t record_id) {
    (void)record_id;
    return kqx_ok;
}
int32_t Qxsys_NotifDismiss_GetPhoneUid(uint32_t record_id) {
    (void)record_id;
    return -1;
}
void Qxsys_NotifDismiss_SendBatch(uint32_t count, const uint32_t* uids, uint32_t flag) {
    (void)count;
    (void)uids;
    (void)flag;
}
eQxStatus Qx_Swb_DeleteAllOnMobile(const uint32_t* record_ids, uint32_t count) {
    (void)record_ids;
    (void)count;
    return kqx_not_implemented;
}
eQxStatus Qx_Swb_Init() { return kqx_ok; }
void Qx_Swb_InitDone() {}
eQxStatus Qx_Swb_RecordStore_LogRefEvent(uint32_t record_id, uint32_t holder, uint32_t event) {
    (void)record_id;
    (void)holder;
    (void)event;
    return kqx_ok;
}
eQxStatus Qx_Swb_RecordStore_LogFailure(uint32_t code, const void* data, uint32_t length) {
    (void)code;
    (void)data;
    (void)length;
    return kqx_ok;
}
eQxStatus Qx_Swb_RecordStore_LogSaved(uint32_t record_id, uint32_t holder, uint32_t section_count) {
    (void)record_id;
    (void)holder;
    (void)section_count;
    return kqx_ok;
}

eQxStatus Qxsys_FileTransfer_RequestConnection(uint32_t interval) {
    (void)interval;
    return kqx_ok;
}

void Qxsys_FileTransferPort_Init() {}

// Leaves process_id unwritten, so a caller must not read it after this answer.
eQxStatus Qxsys_FileTransferPort_CheckPath(const char* path, uint32_t* process_id) {
    (void)path;
    (void)process_id;
    return kqx_not_implemented;
}

eQxStatus Qxsys_RunDetect_NotifyShown() { return kqx_ok; }
eQxStatus Qxsys_RunDetect_GetDetectedElapsedMs(uint32_t* ms) {
    // A null output is an error here, while GetState and the other tolerant getters above accept
    // null and answer kqx_ok.
    if (ms == nullptr) {
        return kqx_invalid_param;
    }
    *ms = 0;
    return kqx_ok;
}
eQxStatus Qxsys_RunDetect_NotifyDismissed() { return kqx_ok; }
eQxStatus Qxsys_RunDetect_NotifyExerciseStarted() { return kqx_ok; }

void* Qxutil_Malloc(size_t size) { return malloc(size); }
void* Qxsys_Appmgr_Malloc(size_t size) { return malloc(size); }
// Releases blocks from either allocator above, as both use the same heap; a null block is allowed
// and does nothing.
eQxStatus Qxutil_Free(void* block) {
    free(block);
    return kqx_ok;
}

eQxStatus Qx_Gui_AllocWorkBuffer(uint32_t size, void** out_buffer, uint32_t* out_size) {
    // Only the all-ones size is replaced by the default of 0x100000 bytes; any other size is
    // requested as given.
    const uint32_t wanted = size == UINT32_MAX ? QX_GUI_WORK_BUFFER_DEFAULT : size;
    void* block = malloc(static_cast<size_t>(wanted));
    if (out_buffer != nullptr) {
        *out_buffer = block;
    }
    if (out_size != nullptr) {
        *out_size = block != nullptr ? wanted : 0;
    }
    // The caller owns the block and must free it. For a size of 0 the C library may return null,
    // which is then reported as kqx_no_resources.
    return block != nullptr ? kqx_ok : kqx_no_resources;
}

bool Qxsys_Reset_CheckPassed() { return true; }
void Qxsys_Reset_ClearFailure() {}
eQxStatus Qxsys_BatSignal_OpenOnPhone(const void*) { return kqx_ok; }
