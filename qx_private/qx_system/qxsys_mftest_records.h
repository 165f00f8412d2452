#pragma once
// Console result and data records: one machine-readable line per record,
// "*hdr,<names>|*dat,<values>\r\n", printed straight to standard output.
#include <cstdarg>
#include <cstdint>

#include "qx_private/qx_include/qx_status.h"

// Value kinds of a field's kind word (bits 0 to 29).
enum eQxMftestKind : uint32_t {
    kqx_mftest_s8 = 0,
    kqx_mftest_s16 = 1,
    kqx_mftest_s32 = 2,
    kqx_mftest_u8 = 3,
    kqx_mftest_u16 = 4,
    kqx_mftest_u32 = 5,
    kqx_mftest_text = 6,
};
constexpr uint32_t QX_MFTEST_KIND_MASK = 0x3FFFFFFFu;
constexpr uint32_t QX_MFTEST_HEX = 1u << 30;    // unsigned kinds only: ",0x%X"
constexpr uint32_t QX_MFTEST_ARRAY = 1u << 31;  // followed by a 64-bit count, then a pointer
constexpr uint64_t QX_MFTEST_ARRAY_MAX = 1000;

// Fields follow as: name (const char*), kind word (uint32_t), for arrays a count
// (uint64_t), then the value: an int for kinds 0 to 5, a const char* for text, a
// pointer to the first element for arrays. A refused record prints nothing.
// True when the record was printed whole.
bool Qx_Mftest_Data(uint32_t field_count, ...);
bool Qx_Mftest_DataV(uint32_t field_count, va_list fields);
// Status 0: the data record, then PASS when it printed (true). Otherwise FAIL with
// the status (0 when the record was refused) and false.
bool Qx_Mftest_DataResult(int32_t status, uint32_t field_count, ...);
// PASS for 0, else FAIL with the status's low 16 bits, sign-extended. Each
// answers what a handler returns after it: the status, kqx_ok, kqx_error.
eQxStatus Qx_Mftest_Result(int32_t status);
eQxStatus Qx_Mftest_Pass();
eQxStatus Qx_Mftest_Fail(int32_t code);
void Qx_Mftest_FailWithDescription(int32_t code, const char* text);
// Counts as a failure for the last-result flag: a mistyped script line aborts it.
void Qx_Mftest_UnknownCommand();
void Qx_Mftest_Value(uint32_t value);
// Prints one text value, CSV-quoted when it needs it: 0; 1 for a null text; 2
// when no memory for the quoted copy; else the quoting routine's status.
int32_t Qx_Mftest_PrintCsvText(const char* text);
// A USAGE record (one text field "USAGE") followed by FAIL with code.
void Qx_Mftest_Usage(const char* usage, int32_t code);
