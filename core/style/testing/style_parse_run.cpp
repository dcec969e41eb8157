/*
 * Runs one text through the parser entry point that the mode names and returns a text record of
 * the run. RunStyleParse notes the console's newest entry, parses into a RecordingParseTarget,
 * releases a returned declaration list, then joins the object check, the target's trace, the
 * console messages posted since and the status. The release has to come before the object check,
 * which compares the live objects with those the sheet's rules hold.
 */
#include "core/style/testing/style_parse_run.h"

#include <cstring>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/names/css_names.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/css_parse.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"

namespace {

// Units of 0x80 and above become '?', one per UTF-16 unit, so a surrogate pair gives two.
std::string Narrow(const UniString& text) {
  std::string out;
  for (int i = 0; i < text.Length(); ++i) {
    const uni_char c = text.CStr()[i];
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

// Searches the range of start codes in the token name table, whose first entry belongs to
// CSS_TOKEN_SPACE; a name outside that range gives 0.
int32_t StartCode(const std::string& name) {
  constexpr int32_t first = CSS_START_STYLE_ATTR_QUIRKS;
  for (int32_t code = first; code <= CSS_START_MEDIA_QUERY; ++code) {
    if (name == CSS_TOKEN_NAMES[code - CSS_TOKEN_SPACE]) return code;
  }
  return 0;
}

}  // namespace

std::string RunStyleParse(const std::u16string& text, const std::vector<size_t>& cuts, const std::string& mode,
                          MarkupDocState* doc_state, bool xml) {
  MessageConsole* console = GetCoreConsole();
  const uint32_t before = console ? console->Newest() : 0;
  const bool sheet = mode != "attribute" && mode.rfind("value ", 0) != 0;
  RecordingParseTarget target(sheet, xml);
  UrlHandle base;
  if (UrlModule::Current()) UrlModule::Current()->Facade()->GetUrlNarrow(&base, "http://example.com/css/").Ignore();
  Status status = STATUS_OK;
  if (mode == "sheet") {
    std::vector<CssTextPiece> pieces;
    size_t from = 0;
    for (size_t cut : cuts) {
      pieces.push_back({text.data() + from, static_cast<int32_t>(cut - from)});
      from = cut;
    }
    // The text after the last cut, or the whole text when there are no cuts: cuts at 2 and 5 in 9
    // units give pieces of 2, 3 and 4.
    pieces.push_back({text.data() + from, static_cast<int32_t>(text.size() - from)});
    status = CssParseStyleSheet(&target, base, doc_state, pieces.data(), static_cast<int32_t>(pieces.size()));
  } else if (mode == "attribute" || mode.rfind("value ", 0) == 0) {
    StyleHandle list = nullptr;
    const auto* data = text.data();
    const auto length = static_cast<int32_t>(text.size());
    if (mode == "attribute") {
      list = CssParseStyleAttribute(&target, data, length, base, doc_state, &status);
    } else {
      const std::string name = mode.substr(6);
      std::u16string wide(name.begin(), name.end());
      const int32_t property = CssLookupPropertyName(wide);
      list = CssParsePropertyValue(&target, static_cast<int16_t>(property), data, length, base, doc_state, &status);
    }
    if (list) target.ReleaseDeclarationList(list);
  } else {
    status = CssParseText(&target, base, doc_state, nullptr, nullptr, false, StartCode(mode), text.data(),
                          static_cast<int32_t>(text.size()));
  }
  // First, where no quoted text of the input can stand.
  std::string out = target.LiveObjects() != target.ReachableObjects() ? CSS_OBJECTS_LEFT_BEHIND : "";
  out.append(target.Trace().data(), target.Trace().size());
  if (console) {
    for (uint32_t s = before + 1; s <= console->Newest(); ++s) {
      const ConsoleEntry* entry = console->GetEntry(s);
      if (!entry) continue;
      const std::string message = Narrow(entry->message);
      // The marker is seven characters long, so the line number starts at line_at + 7 and runs up
      // to the next colon. Without a marker the whole message is written.
      const size_t line_at = message.find("\n\nLine ");
      out += "! " + std::to_string(entry->severity) + " " + message.substr(0, line_at);
      if (line_at != std::string::npos) {
        const size_t end = message.find(':', line_at);
        out += " (line " + message.substr(line_at + 7, end - line_at - 7) + ")";
      }
      out += "\n";
    }
  }
  out += "status " + std::to_string(status.Value()) + "\n";
  return out;
}
