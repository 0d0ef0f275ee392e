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

}  // namespace kilvar
