// Test support: the token stream of a style source as text, one token a
// line, so that tests, data files and fuzz targets compare whole streams.
#pragma once

#include <string>

#include "core/style/parser/style_source_buffer.h"

// Each token as its name (a character token as the character in quotes),
// the raw text of its span and its value, then a last line with the end
// flags and the line count. Media mode on as the media-query start codes
// parse.
std::string DumpStyleTokens(StyleSourceBuffer* source, bool media_mode = false);

// UTF-16 text as UTF-8, a unit below 32, 127 or a surrogate written as
// «XXXX»; and the reverse, for data files.
std::string StyleTextForDump(const std::u16string& text);
std::u16string StyleTextFromDump(const std::string& text);
