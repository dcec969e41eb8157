// Script elements: the text a script runs, and the console message of a
// script that could not be loaded. Running and loading them go through the
// script-load queue (script_load_queue.h).
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;
class TextBuffer;
class UrlHandle;

// The text of the script, joined into out: its text nodes in document
// order, or with an external source its loaded source pieces. A first line
// that opens an HTML comment is blanked; a last line that closes one is
// cut unless it is a "//" comment. STATUS_ERROR when there is no piece;
// STATUS_NO_MEMORY.
Status GetScriptSource(const MarkupNode* script, bool external, TextBuffer* out) noexcept;

// The string id of "could not load the script" messages.
inline constexpr int32_t STRING_SCRIPT_NOT_LOADED = static_cast<int32_t>(3717852410u);

// Adds a message to the core console: source and level, the URL without
// its credentials, and the language file's text of the string id. A
// failure inside is dropped.
void PostUrlConsoleMessage(const UrlHandle& url, int32_t string_id, int32_t source, int32_t level) noexcept;
