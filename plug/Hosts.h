#pragma once
// Host identification from the host's name, and small framework helpers: lower-casing,
// the time stamp text and the trace hook.

#include <cstddef>
#include <ctime>

enum EHost { kHostUnknown = 0, kHostReaper = 1, kHostProTools = 2, kHostWaveLab = 29 };

// Code of the first known substring contained in the lower-cased name; 0 when none.
// Names longer than 255 characters are looked up by their first 255.
int LookUpHost(const char* hostName);

// Display name of a host code ("Unknown" for codes without one); static text.
const char* HostDisplayName(int host);
// The same, copied into text and cut to textSize - 1 characters.
void GetHostNameStr(int host, char* text, std::size_t textSize);

// Lower-cases src into dst (C library rules), cut to dstSize - 1 characters.
void ToLower(char* dst, const char* src, std::size_t dstSize);

// Local time as "YYYYMMDD HH:MM +hhmm" (offset of local time from UTC) for the given moment.
// False when the time cannot be converted; text is then empty.
bool FormatTimeStamp(std::time_t when, char* text, std::size_t textSize);

// The stamp of the current moment, in a buffer of the calling thread that its next call reuses.
const char* CurrentTime();

// The framework's trace hook: costs only its arguments.
void Trace(const char* function, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
