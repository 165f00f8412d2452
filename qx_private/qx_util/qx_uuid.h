#pragma once
// 16-byte UUIDs: text form, comparison and emptiness.
#include <cstddef>
#include <cstdint>

constexpr size_t QX_UUID_SIZE = 16;
// 8-4-4-4-12 lower-case hex digits and a terminator.
constexpr size_t QX_UUID_STRING_SIZE = 37;

// False when either is null.
bool Qx_Uuid_IsEqual(const uint8_t* a, const uint8_t* b);
// True for a null pointer or 16 zero bytes.
bool Qx_Uuid_IsNull(const uint8_t* uuid);
// False for a null pointer or 16 zero bytes.
bool Qx_Uuid_IsSet(const uint8_t* uuid);
// The dashed text form into buf (QX_UUID_STRING_SIZE bytes); a null uuid writes
// "(NULL PTR)", a null buf does nothing.
void Qx_Uuid_ToString(const uint8_t* uuid, char* buf);
// Parses 32 hex digits of either case, skipping any '-'; out is cleared on
// failure. A null out gives false and is left alone.
bool Qx_Uuid_FromString(const char* text, uint8_t* out);
