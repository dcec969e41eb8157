/*
 * Builds the text a script element runs and reports script URLs on the console. GetScriptSource
 * joins the pieces in one buffer while noting where the first ends and the last begins, then edits
 * the buffer in place to remove HTML comment marks.
 */
#include "core/doctree/scripts/script_elements.h"

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/language/language_manager.h"
#include "core/base/language/language_module.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/model/url_authority.h"
#include "core/url/resource/url_handle.h"

namespace {

// Control characters count as space too.
bool IsSpace(uni_char c) noexcept { return c <= ' '; }
bool IsLineEnd(uni_char c) noexcept { return c == '\r' || c == '\n'; }

bool Matches(const uni_char* text, int32_t at, int32_t end, const char* word) noexcept {
  for (int32_t i = 0; word[i]; ++i)
    if (at + i >= end || text[at + i] != static_cast<uni_char>(word[i])) return false;
  return true;
}

}  // namespace

Status GetScriptSource(const MarkupNode* script, bool external, TextBuffer* out) noexcept {
  out->Clear();
  int32_t pieces = 0;
  int32_t first_end = 0;
  int32_t last_start = 0;
  auto add = [&](const uni_char* text, int32_t length) -> Status {
    // last_start moves with each piece, while first_end is set by the first alone. An empty piece
    // counts as well, so a script with one empty text node is not an error.
    last_start = out->Length();
    if (length > 0) RETURN_IF_ERROR(out->Append(text, length));
    if (pieces++ == 0) first_end = out->Length();
    return STATUS_OK;
  };
  if (external) {
    if (const ListHead* list = script->GetSourceList()) {
      for (const ListItem* item = list->First(); item; item = item->Next()) {
        const TextPiece* piece = static_cast<const TextPiece*>(item);
        RETURN_IF_ERROR(add(piece->Text(), piece->Length()));
      }
    }
  } else {
    // The walk is in document order, so the first node past the subtree ends it.
    const TreeNode* stop = script->NextAfterSubtree();
    for (const TreeNode* node = script->Next(); node && node != stop; node = node->Next()) {
      const MarkupNode* text = static_cast<const MarkupNode*>(node);
      if (text->IsText()) RETURN_IF_ERROR(add(text->GetTextData(), text->GetOwnTextLength()));
    }
  }
  if (pieces == 0) return STATUS_ERROR;
  // The pieces are joined; the rules look at the first and the last.
  uni_char* text = out->Storage();
  int32_t total = out->Length();
  if (!text) return STATUS_OK;
  int32_t i = 0;
  while (i < first_end && IsSpace(text[i])) ++i;
  if (Matches(text, i, first_end, "<!--")) {
    // Blanking instead of cutting keeps the offsets of all later text, among them last_start.
    for (; i < first_end && !IsLineEnd(text[i]); ++i) text[i] = ' ';
  }
  int32_t end = total;
  while (end > last_start && IsSpace(text[end - 1])) --end;
  // For "a();\n-->" end is 8 and the line starts at 5, so five units remain. With "// -->" as the
  // last line the slashes are found and nothing is cut. The search for the line's start does not
  // leave the last piece.
  if (total - last_start > 4 && end - last_start >= 3 && Matches(text, end - 3, end, "-->")) {
    int32_t line = end - 3;
    while (line > last_start && !IsLineEnd(text[line - 1])) --line;
    bool slashes = false;
    for (int32_t k = line; k + 1 < end - 3; ++k)
      if (text[k] == '/' && text[k + 1] == '/') slashes = true;
    if (!slashes) out->SetLength(line);
  }
  return STATUS_OK;
}

void PostUrlConsoleMessage(const UrlHandle& url, int32_t string_id, int32_t source, int32_t level) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  // SetOrRaise may raise, and the frame turns that into a status, which is ignored. A URL name or
  // message text that cannot be had does not keep the entry from being added.
  RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = source;
    entry.severity = level;
    UniString name;
    if (url.BuildConsoleName(false, &name).IsOk()) entry.url.SetOrRaise(name.CStr());
    UniString message;
    if (GetLanguageString(CoreLanguageManager(), string_id, &message).IsOk()) entry.message.SetOrRaise(message.CStr());
    console->AddMessage(entry);
  }).Ignore();
}
