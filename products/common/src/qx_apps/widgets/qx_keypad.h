#pragma once
// The four-digit PIN keypad: ten digit keys and a delete key ("keypad-button"
// use elements with ids "0" to "9" and "d"), a highlight that jumps onto the
// key under the finger, and four entry dots ("keypad-dot-1" to "keypad-dot-4",
// each with a "pin-text" text) that preview and fill. The fourth digit posts
// "change" to the keypad's parent; "getvalue" then reads the PIN and a
// "setvalue" with an undefined value clears it.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

constexpr uint32_t QX_KEYPAD_DATA_SIZE = 16;
constexpr uint32_t QX_KEYPAD_DIGITS = 4;
// The PIN value while fewer than four digits are entered.
constexpr int32_t QX_KEYPAD_NO_PIN = -1;
// The value of the delete key ("d").
constexpr uint32_t QX_KEYPAD_DELETE = 10;

// The keypad's private data ("data-size" 16), copied in and out.
struct KeypadCb {
    uint8_t pressed;   // a finger went down on a key
    uint8_t inside;    // the finger is over the current key
    uint32_t current;  // element offset of the current key, 0x80000000 none
    uint8_t count;     // digits entered, 0 to 4
    uint8_t digits[QX_KEYPAD_DIGITS];
};
static_assert(sizeof(KeypadCb) <= QX_KEYPAD_DATA_SIZE, "keypad data fits its block");

// The PIN of four entered digits, the first in the lowest byte; -1 otherwise.
int32_t Keypad_PinValue(const KeypadCb& cb);

// Handler of the "keypad" type.
int32_t KeypadWidget_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                           int64_t first, int64_t second);
// Handler of the "keypad-button" type: pointer events go on to the keypad.
int32_t KeypadButtonWidget_Event(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                 int64_t value, int64_t first, int64_t second);
// Copies the key's x and y into the keypad's "keypad-highlight"; 0 or 22.
int32_t MoveKeypadHighlight(PELUview* view, int32_t keypad, int32_t key);
