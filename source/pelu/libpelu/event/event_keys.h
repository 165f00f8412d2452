#pragma once
// Key input: character assembly from UTF-8 bytes, key codes with their
// modifiers, hardware keys and their long press, the debug keys, delivery of
// key events in a view (focus, keymaps, shortcuts, the application, the
// navigation keys), focus changes and the state classes.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint16_t PELU_KEY_TAB = 9, PELU_KEY_ENTER = 13, PELU_KEY_CANCEL = 27, PELU_KEY_SELECT = 32;
constexpr uint16_t PELU_KEY_UP = 3922, PELU_KEY_F1 = 4030, PELU_KEY_F8 = 4037, PELU_KEY_BACKTAB = 4137;
constexpr uint16_t PELU_KEY_BACK = 8319, PELU_KEY_MENU = 8224;
constexpr uint16_t PELU_KEY_SHIFT = 0x1000, PELU_KEY_CTRL = 0x2000, PELU_KEY_ALT = 0x4000;
constexpr uint16_t PELU_KEY_NONE = 0x8000, PELU_KEY_INHERIT = 0xC000;
constexpr uint32_t PELU_LONG_KEYPRESS_MS = 400;

int32_t glue_keyboard(PELUglueContext* ctx, uint32_t tick, int32_t byte, int32_t x, int32_t y);
int32_t glue_keyboard_up(PELUglueContext* ctx, uint32_t tick, int32_t key, int32_t x, int32_t y);
int32_t glue_special(PELUglueContext* ctx, uint32_t tick, int32_t key, int32_t x, int32_t y);
int32_t glue_special_up(PELUglueContext* ctx, uint32_t tick, int32_t key, int32_t x, int32_t y);
int32_t handle_key_down(PELUglueContext* ctx, int64_t time, uint32_t key);
int32_t handle_key_up(PELUglueContext* ctx, int64_t time);
int32_t long_keypress_timer_callback(PELUglueContext* ctx, uint32_t tick, uint32_t argument);
int32_t reset_long_keypress_detection(PELUview* view);
bool pelu_is_hardware_key(uint32_t code);

int32_t send_key_event(PELUview* view, int32_t root, int64_t time, uint32_t code, int64_t key);
int32_t set_event_focus(PELUview* view, int32_t element, int32_t move, int32_t animate, int64_t x, int64_t y,
                        int64_t value);
int32_t apply_event_style(PELUview* view, int32_t element, uint32_t code);
// Rewrites a class text for a state event; 22 for other codes.
int32_t pelu_state_class_text(const char* text, uint32_t code, char* out, uint32_t size);
// The screenshot file's path under "HOME"; 7 when too long.
int32_t pelu_screenshot_path(const char* home, int64_t epoch_seconds, char* out, uint32_t size);
