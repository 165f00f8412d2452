#pragma once
// JSON text without a document tree: a reader that finds a key's value by
// searching the text, copies one value out, names an object's members and walks
// an array streamed through a window; and a writer that appends members and
// elements to a fixed buffer, leaving the text unchanged when one has no room.
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// ---------------------------------------------------------------------------
// Reader. Every text is read up to its terminator and never beyond it.

// Start of the value of the first member called key (a member name, never text
// inside a string value) at any depth; without a key the whole text. With
// index >= 0 and an array value, the start of that element.
eQxStatus Qx_Json_FindKey(const char* text, const char* key, int32_t index, const char** value_start);
// Qx_Json_FindKey and the length of the value's text.
eQxStatus Qx_Json_GetValueSpan(const char* text, const char* key, int32_t index, const char** value_start,
                               int32_t* text_length);
// Copies the value at value_start into dst with a terminator: strings unquoted
// and decoded, literals and numbers as written, arrays and objects whole. With
// a null dst only measures. text_length: the value's length in the text;
// written: bytes placed in dst (without the terminator).
eQxStatus Qx_Json_ExtractValue(const char* value_start, int32_t* text_length, char* dst, int32_t dst_size,
                               int32_t* written);
// Qx_Json_FindKey then Qx_Json_ExtractValue; -1 without dst or with size 0.
eQxStatus Qx_Json_GetValue(const char* text, const char* key, int32_t index, char* dst, int32_t size);
// Name of member n (from 0) of the outermost object, raw: 0; -1 cut to size - 1
// characters; -2 malformed; -3 end of text.
eQxStatus Qx_Json_GetKeyAt(const char* text, int32_t n, char* dst, int32_t dst_size);

// Window refill: reads up to room bytes into dst, gives the count (0 or less: none).
typedef int32_t (*tQxJsonReadFn)(char* dst, int32_t room, void* user);
// Called with each element (strings decoded); false ends the walk.
typedef bool (*tQxJsonElementFn)(char* element, void* ctx);
// Walks the array whose first element starts at start in buf (room for size
// bytes and a terminator, filled bytes already there), refilling the window
// through read. 0 at the closing "]" or when on_element gives false; -2 when the
// data ends or an element does not fit the window; other extraction failures.
eQxStatus Qx_Json_ForEachElement(char* buf, int32_t size, int32_t filled, char* element, int32_t element_size,
                                 int32_t start, tQxJsonReadFn read, void* user, tQxJsonElementFn on_element, void* ctx);

// Decodes one character: text points after the backslash when escaped, else at
// the character. Gives the characters used, or -2 (text ends, lone high
// surrogate, a forbidden character after the backslash).
int32_t Qx_Json_Unescape(const char* text, bool escaped, uint32_t* code_point);
// Four hex digits (others count as 0): 0, or -2 when the text ends first.
eQxStatus Qx_Json_UnescapeUnicode(const char* hex, uint32_t* value);

// Prints a long JSON text through the log (level 10), one piece per "," or
// bracket, indented one space per open bracket, pieces of at most 198 characters.
void Qx_Json_PrintLong(const char* text);

// ---------------------------------------------------------------------------
// Writer. Each call appends at the end of the terminated text in buf (size: the
// buffer's whole size), "," first when comma is set, keys escaped like values,
// and gives the characters appended; 0 leaves the text as it was when the
// addition and its terminator have no room. A null buf (size 0) only counts.

uint32_t Qx_Json_WriteRaw(char* buf, uint32_t size, const char* key, const char* text, bool comma);
uint32_t Qx_Json_WriteInt(char* buf, uint32_t size, const char* key, int32_t value, bool comma);
uint32_t Qx_Json_WriteUint(char* buf, uint32_t size, const char* key, uint32_t value, bool comma);
// Not-a-number and infinities have no JSON form: they are written as null.
uint32_t Qx_Json_WriteDouble(char* buf, uint32_t size, const char* key, bool comma, double value);
uint32_t Qx_Json_WriteBool(char* buf, uint32_t size, const char* key, bool value, bool comma);
uint32_t Qx_Json_WriteString(char* buf, uint32_t size, const char* key, const char* text, bool comma);
uint32_t Qx_Json_WriteArrayString(char* buf, uint32_t size, const char* text, bool comma);
// As Qx_Json_WriteArrayString, but a text without room is cut (never inside an
// escape or a UTF-8 sequence) and still closed; gives the length of the whole text.
uint32_t Qx_Json_WriteArrayStringCut(char* buf, uint32_t size, const char* text, bool comma);
uint32_t Qx_Json_WriteEscaped(char* buf, uint32_t size, const char* text);
uint32_t Qx_Json_OpenObject(char* buf, uint32_t size, const char* key, bool comma);
uint32_t Qx_Json_CloseObject(char* buf, uint32_t size);
uint32_t Qx_Json_OpenArray(char* buf, uint32_t size, const char* key, bool comma);
uint32_t Qx_Json_CloseArray(char* buf, uint32_t size);
// The key, then the ISO 8601 time of ms in quotes.
uint32_t Qxutil_Json_WriteTimestamp(char* buf, uint32_t size, const char* key, uint64_t ms, bool utc, bool comma);
// Writes (not appends) text escaped, quoted when asked, stopping before an
// escape that has no room; a terminator when room remains. With a null out,
// gives the whole escaped length.
uint32_t Qx_Json_EscapeString(char* out, uint32_t size, const char* text, bool quoted);
