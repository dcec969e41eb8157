// The saved page's style token walk over the CSS tokenizer: the network
// layer stands below the style code and is handed this maker.
#pragma once

#include <string_view>

#include "core/base/memory/own.h"
#include "core/net/saved_page/style_token_walk.h"

Own<StyleTokenWalk> MakeCssStyleTokenWalk(std::u16string_view source);
