// Bounded text formatting that gives the same characters under glibc and under msvcrt.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Formats into pszBuf, cut at nSize - 1 characters and always terminated. msvcrt's own bounded
// formatter neither terminates nor counts when the text does not fit; this does both runtimes alike.
void FormatText(char* pszBuf, size_t nSize, const char* szFormat, ...) __attribute__((format(printf, 3, 4)));
void FormatTextV(char* pszBuf, size_t nSize, const char* szFormat, va_list args) __attribute__((format(printf, 3, 0)));
// The same after the text that pszBuf already holds.
void AppendText(char* pszBuf, size_t nSize, const char* szFormat, ...) __attribute__((format(printf, 3, 4)));

// Writes the 32 bits of an IEEE single, widened to double, as the C standard's "%g" does: six
// significant digits, trailing zeros dropped, an exponent of at least two digits, "inf" and "nan".
// msvcrt would write three exponent digits and "1.#INF", and round exact ties away from zero; this
// writes the standard form everywhere, its digits rounded from the bits with ties to even.
void FormatSingle(char* pszBuf, size_t nSize, uint32_t dwBits);
