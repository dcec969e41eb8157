// Style sheets held by detached link elements: the link made for a URL, its
// already available data read into the element as text and parsed, and the
// sheet kept by the element, so that deleting the element's subtree frees
// the sheet too. The browser, WML and user sheets load this way.
//
// Core thread only.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class CoreFile;
class MarkupDocState;
class MarkupNode;
class StyleSheet;

// Loaded data is read into the element in pieces of this many bytes (an even
// count, so no character is split).
inline constexpr int32_t LINKED_SHEET_PIECE_BYTES = 65470;

// A detached link element (origin 5) whose href is the URL text, its bytes
// counted in the document budget; null (the bytes given back) when it
// cannot be made.
MarkupNode* CreateStyleSheetLink(const uni_char* url_text);
// Reads the link's sheet from data already loaded (local files, cached data)
// and parses it, for the document when one is given, as a user sheet when
// asked. 0 when there is nothing to load (no href, or a sheet that would
// import itself, or a document's own URL that is no style sheet); -7 when
// the data is not there; else the parse's status.
[[nodiscard]] Status LoadLinkedStyleSheet(MarkupDocState* document, MarkupNode* link,
                                          bool user_sheet);
// The link element of a sheet read from a file, or null when the file is
// missing or does not load; raises -2 when memory runs out.
MarkupNode* LoadStyleSheetFromFile(const CoreFile& file, bool user_sheet);
// The sheet the element holds, or null.
StyleSheet* GetLinkedStyleSheet(const MarkupNode* link);
