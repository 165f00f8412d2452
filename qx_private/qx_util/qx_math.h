#pragma once
// Fixed-point values (signed 32-bit counts of 1/2^n units: Q4, Q7, Q10, Q14, Q17,
// Q20) to and from decimal text with rounding, rounding division, averages and
// sign extension.
#include <cstdint>

// value / one printed with `decimals` digits, rounded half up to 1/scale; returns
// the terminating NUL. A buffer too small for the value ends the process: callers
// size it for the largest value they print.
char* Qx_Math_FixedToString(int32_t value, uint32_t size, char* buf, uint32_t scale, uint8_t decimals, uint32_t one);
char* Qx_Math_Q4ToString(int32_t value, uint32_t size, char* buf);
char* Qx_Math_Q7ToString(int32_t value, uint32_t size, char* buf);
char* Qx_Math_Q10ToString(int32_t value, uint32_t size, char* buf);
char* Qx_Math_Q14ToString(int32_t value, uint32_t size, char* buf);
char* Qx_Math_Q17ToString(int32_t value, uint32_t size, char* buf);
char* Qx_Math_Q20ToString(int32_t value, uint32_t size, char* buf);

// Decimal text to Qn, rounding the kept fraction digits half up; 0 for null or "".
int32_t Qx_Math_ParseQ4(const char* text);
int32_t Qx_Math_ParseQ7(const char* text);
int32_t Qx_Math_ParseQ10(const char* text);
int32_t Qx_Math_ParseQ14(const char* text);
int32_t Qx_Math_ParseQ17(const char* text);
int32_t Qx_Math_ParseQ20(const char* text);

// Splits a non-negative value into its integer part and rounded fraction digits;
// either out may be null.
void Qx_Math_Q4ToTenths(int32_t value, uint32_t* integer, uint32_t* tenths);
void Qx_Math_Q7ToHundredths(int32_t value, uint32_t* integer, uint32_t* hundredths);
void Qx_Math_Q14ToTenThousandths(int32_t value, uint32_t* integer, uint32_t* fraction);

// a / b rounded half away from zero; b = 0 ends the process.
int32_t Qx_Math_DivRound(int32_t a, int32_t b);
// Truncated mean of the 64-bit sum; 0 for null or count 0.
int32_t Qx_Math_MeanS32(const int32_t* values, uint32_t count);
// Population variance about the truncated mean; 0 for null or count 0.
uint64_t Qx_Math_VarianceS32(const int32_t* values, uint32_t count);
// The low `bits` bits as a signed value (bits 32: unchanged).
int32_t Qx_Math_SignExtend(uint32_t value, uint8_t bits);
// (b - a) sign-extended from `bits` bits: the distance between two wrapping counters.
int32_t Qx_Math_WrapDiff(uint32_t a, uint32_t b, uint8_t bits);
