// URL-valued attribute text made into URLs the way pages write them, and the
// default frame target a base element gives.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_char.h"
#include "core/url/resource/url_handle.h"

class MarkupDocState;
class MarkupNode;

// The text (leading white space skipped, cleaned in the document's
// charset) resolved against the base, or made alone without one; an empty
// text is an empty handle unless allow_empty. In quirks mode backslashes
// before the query are slashes; "javascript:" URLs are unique. Null only
// when out of memory; empty without a URL service.
Own<UrlHandle> ResolveAttributeUrl(const uni_char* text, int32_t length, const UrlHandle* base,
                                   const MarkupDocState* state, bool allow_empty) noexcept;

// The target of the nearest base element at or before the node in
// document order that has one, else null.
const uni_char* FindBaseTarget(const MarkupNode* node) noexcept;
