#pragma once
// Random numbers from the C library's generator, which main seeds once.
#include <cstdint>

// The C library's rand value.
int32_t Qx_Random_Get();
// Uniform over 0..max inclusive, without the bias of a plain modulo; a negative
// max ends the process.
int32_t Qx_Random_Uniform(int32_t max);
