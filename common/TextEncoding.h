#pragma once

#include <string>
#include <string_view>

namespace kilvar {

// Device text and files from Windows systems are 8-bit Windows-1252; inside the program every
// text is UTF-8.

bool isValidUtf8(std::string_view bytes);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

std::string cp1252ToUtf8(std::string_view bytes);

// Characters that Windows-1252 cannot hold become "?".
std::string utf8ToCp1252(std::string_view text);

// UTF-8 when the bytes are valid UTF-8, otherwise read as Windows-1252.
std::string decodeUtf8OrCp1252(std::string_view bytes);

// The characters of UTF-8 text; a byte that starts no valid sequence gives U+FFFD.
std::u32string codePoints(std::string_view utf8);

// Whether Windows-1252 has the character (its five undefined bytes count as the C1 controls of the
// same value).
bool inCp1252(char32_t codePoint);

// The letters of Windows-1252 in capitals ("škoda" gives "ŠKODA"); every other character stays.
std::string upperCaseCp1252(std::string_view utf8);

}  // namespace kilvar
