#pragma once
// Text and number helpers on caller-owned buffers: integer and float text,
// hexadecimal, bounded copies, substring search, UTF-8 and CSV field quoting.
// Buffer sizes count the terminating NUL. Nothing here allocates.
#include <cstddef>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Base 10 or 16 (16 reads the value as unsigned; the sign only applies to base 10).
// With zero_pad the text fills size - 1 characters, a '-' taking the first place.
// Returns the terminating NUL, or null (buffer's last byte NUL) when size < 2, the
// base is another or the text does not fit.
char* Qxutil_String_FromInt(int32_t value, char* buf, uint8_t size, uint32_t base, bool is_signed, bool zero_pad);
// '-', integer part, '.', exactly `decimals` truncated fraction digits. Both parts
// are taken as u16. False (text ends at '.') for decimals 0; false for bad input or
// too little room.
bool Qxutil_String_FromFloat(char* buf, uint8_t size, uint8_t decimals, float value);
// The first width (<= 10) characters in base; 0 for null, a wider width or a shorter text.
uint32_t Qxutil_String_ParseFixedWidth(const char* text, uint8_t width, uint32_t base);
// Automatic base (0x, leading 0 octal). 1 null argument; 7 no digit or overflow.
eQxStatus Qxutil_String_ParseLong(const char* text, int64_t* out);

// 0..15 for '0'..'9', 'a'..'f', 'A'..'F'; -1 for any other character.
int32_t Qxutil_String_HexValue(char c);
// Two upper-case digits per byte and a NUL; 0, or -1 for a null argument or a
// buffer smaller than 2 x count + 1. The buffer is zeroed first.
int32_t Qxutil_String_BytesToHex(const uint8_t* bytes, uint32_t count, char* buf, uint32_t size);
// Pairs of hex digits to bytes; the byte count, 0 for an odd length, a text longer
// than 2 x capacity or a character that is not a hex digit.
uint32_t Qxutil_String_HexToBytes(const char* text, uint8_t* buf, uint32_t capacity);
// The same with the text's last pair first (little-endian).
uint32_t Qxutil_String_HexToBytesReversed(const char* text, uint8_t* buf, uint32_t capacity);
void Qxutil_String_Reverse(char* buf, uint16_t length);
void Qxutil_String_NulsToSpaces(char* buf, uint16_t length);
// When the byte before position is a space it becomes the NUL.
void Qxutil_String_TrimTrailingSpace(char* buf, uint16_t position);

// At most size - 1 bytes, always terminated; nothing for a null dst or size 0.
// Returns the source's length; a null source ends the process.
size_t Qxutil_String_Copy(char* dst, const char* src, size_t size);
// At most size - 1 bytes, the rest of dst zeroed; true when the whole source
// fitted (and for size 0, which writes nothing). Null arguments end the process.
bool Qxutil_String_CopyZeroFill(char* dst, const char* src, size_t size);
// Whole UTF-8 sequences that end within size - 1 bytes; stops at a byte that starts
// no sequence. Bytes written with the NUL; 0 for null arguments or size 0.
size_t Qxutil_Utf8_CopyWhole(char* dst, const char* src, size_t size);
// The first prefix_length bytes of text (seen within bound) equal prefix.
bool Qxutil_String_StartsWith(const char* text, size_t bound, const char* prefix, size_t prefix_length);
// First occurrence of needle lying wholly within the first n bytes of text.
const char* Qxutil_String_FindN(const char* text, size_t n, const char* needle);
const char* Qxutil_String_FindWithin(const char* text, const char* needle, size_t n);
// A backslash before every ch in the string, within the buffer's size; an
// occurrence whose escape would not fit is cut to NUL. 1 for null or size 0.
eQxStatus Qxutil_String_EscapeChar(char* buf, char ch, size_t size);

// 1 to 6 from the lead byte; 0 for a continuation byte, 0xFE and 0xFF.
uint8_t Qxutil_Utf8_SeqLength(uint8_t lead);
// Encodes code points up to 0x1FFFFF; the length, 0 when it does not fit. A null
// dst only measures.
uint8_t Qxutil_Utf8_Encode(uint32_t code_point, uint8_t* dst, uint8_t size);
// The code point of one sequence (no overlong check); 0 for a malformed one.
uint32_t Qxutil_Utf8_Decode(const char* seq);
// ---- whole-character routines of the localised texts (qxutil_utf8.cpp) ----

// 1 for a non-zero ASCII byte; 2, 3 or 4 for the lead bytes 110xxxxx, 1110xxxx,
// 11110xxx; 0 for NUL, a continuation byte or 11111xxx.
uint8_t Qxutil_Utf8_CharLength(uint8_t lead);
// The code point of the first character; 0 for a null text, NUL, a bad lead or
// continuation byte, or an overlong form.
uint32_t Qxutil_Utf8_DecodeChar(const char* text);
// The same, with the character's byte length (0 on failure) when length is given.
uint32_t Qxutil_Utf8_DecodeCharWithLength(const char* text, uint8_t* length);
constexpr uint32_t QXUTIL_UTF8_NO_CHAR_LIMIT = 0xFFFFFFFFu;
// Bytes of the longest prefix of whole characters within limit bytes and
// max_chars characters (0 gives 0). With a truncated flag a cut prefix leaves
// room for a three-byte ellipsis and the flag says it was cut.
uint32_t Qxutil_Utf8_PrefixLength(const char* text, uint32_t limit, uint32_t max_chars, bool* truncated);
// Copies whole characters and a NUL; bytes written with the NUL, 0 for null
// arguments or size 0.
uint32_t Qxutil_Utf8_CopyChars(char* dst, const char* src, uint32_t size);
// Capitalises the first character in place where the capital has the same
// encoded length (ASCII, Latin, Greek, Cyrillic, Latin Extended Additional).
void Qxutil_Utf8_CharToUpper(char* text);
// Capitalises every character of the first length bytes; stops at a NUL or at a
// byte that starts no character.
void Qxutil_Utf8_ToUpper(char* text, uint16_t length);
// The same over exactly length bytes, stepping over bytes that start no character.
void Qxutil_Utf8_ToUpperInPlace(char* buf, uint16_t length);

// Any of '"', ',', CR, LF.
bool Qxutil_Csv_NeedsQuoting(const char* text);
// Bytes the field needs with its NUL; 0 for null.
size_t Qxutil_Csv_QuotedSize(const char* text);
// 0 quoted; kqx_nothing_to_do (nothing written) when no quoting is needed;
// kqx_insufficient_space; kqx_invalid_param for null or size 0.
eQxStatus Qxutil_Csv_Quote(const char* text, char* dst, size_t size);

uint32_t Qxutil_MaxU32(uint32_t a, uint32_t b);
uint32_t Qxutil_MinU32(uint32_t a, uint32_t b);
int32_t Qxutil_MaxS32(int32_t a, int32_t b);
int32_t Qxutil_MinS32(int32_t a, int32_t b);
uint16_t Qxutil_MaxU16(uint16_t a, uint16_t b);
uint16_t Qxutil_MinU16(uint16_t a, uint16_t b);
int16_t Qxutil_MaxS16(int16_t a, int16_t b);
int16_t Qxutil_MinS16(int16_t a, int16_t b);
uint8_t Qxutil_MaxU8(uint8_t a, uint8_t b);
uint8_t Qxutil_MinU8(uint8_t a, uint8_t b);
int8_t Qxutil_MaxS8(int8_t a, int8_t b);
int8_t Qxutil_MinS8(int8_t a, int8_t b);
float Qxutil_MaxFloat(float a, float b);
float Qxutil_MinFloat(float a, float b);
double Qxutil_MaxDouble(double a, double b);
double Qxutil_MinDouble(double a, double b);
int32_t Qxutil_ClampS32(int32_t value, int32_t low, int32_t high);
