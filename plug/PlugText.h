#pragma once
// Text helpers of the framework: bounded copies into fixed fields, and number text for state
// documents and preset files that is the same in every process locale.

#include <cstddef>

// Writes value with the given number of decimals ("%.*f" as in the C locale) into text,
// cut to textSize - 1 characters. Returns the untruncated length, or -1 for a bad buffer.
int FormatFixedC(double value, int decimals, char* text, std::size_t textSize);

// Reads a number as "%lf" would in the C locale (leading blanks, a sign and hexadecimal forms
// allowed, trailing text ignored). False for null, unreadable or non-finite text ("nan", "inf", overflow).
bool ParseFiniteDoubleC(const char* text, double* value);

// Copies src into a fixed field of size bytes, cut to at most size - 1 bytes and never inside a
// UTF-8 character; null gives "".
void CopyBounded(char* dst, const char* src, std::size_t size);
