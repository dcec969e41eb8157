// The saved-page markup walk over the markup lexer.
#pragma once

#include "core/net/saved_page/page_markup_walk.h"

Own<PageMarkupWalk> MakeMarkupLexerPageWalk(std::u16string_view source);
