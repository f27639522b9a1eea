#pragma once
// Text helpers of the preset browser: character counts and cuts of UTF-8 text that never split a
// character.

#include "platform/wdl/WDL_String.h"

// Number of characters (code points) of UTF-8 text; a stray continuation byte counts with the
// character before it.
int Utf8Length(const char* text);

// Byte offset of the character at position index (the text's length in bytes past its end).
int Utf8Offset(const char* text, int index);

// The text cut after at most maxChars characters.
WDL_String Utf8Head(const char* text, int maxChars);

// The text shortened in its middle to budget characters: the first budget / 2 - 2 characters,
// " ... " and the last budget - budget / 2 - 3. Texts shorter than budget, empty texts and budgets
// below 7 come back whole.
WDL_String ShortenMiddle(const WDL_String* text, int budget);
