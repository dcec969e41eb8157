/*
 * Writes the page shown for an XML parsing error, piece by piece into a GeneratedPage. The first
 * Write collects the reader's error into an Error of views and passes it to the second, which
 * writes head, position, link, message list, excerpt and end in that order. Text placed in the
 * body's markup is escaped before it is formatted or appended, labels from the language file
 * included. The first failing step ends the writing, and what was appended by then is not taken
 * back.
 */
#include "core/doctree/xml/xml_error_page.h"

#include "core/base/language/language_module.h"
#include "core/base/status/raise.h"
#include "core/base/string_ids.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/url/pages/generated_page.h"
#include "core/url/pages/generated_text.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_scanner.h"

namespace {

std::u16string_view View(const UniString& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

std::u16string_view View(const TextBuffer& text) noexcept {
  return std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length()));
}

// The language file's text; English when the file lacks it, as a missing
// translation must not keep the error from being shown.
Status Raw(int32_t id, const uni_char* fallback, UniString* out) {
  const Status found = RecoveryFrame::Run([&] { return GetLanguageString(id, out); });
  // Lack of memory is passed on; other failures, and an empty text, fall back to the English one.
  if (found == STATUS_NO_MEMORY) return found;
  if (found != STATUS_OK || out->Length() == 0) return out->Set(fallback);
  return STATUS_OK;
}

// The same, escaped as markup.
Status Text(int32_t id, const uni_char* fallback, UniString* out) {
  UniString raw;
  RETURN_IF_ERROR(Raw(id, fallback, &raw));
  return EscapeTextAsHtml(View(raw), out);
}

Status AppendEscaped(TextBuffer* block, std::u16string_view text) {
  if (text.empty()) return STATUS_OK;
  UniString escaped;
  RETURN_IF_ERROR(EscapeTextAsHtml(text, &escaped));
  return block->Append(escaped.CStr(), escaped.Length());
}

// "%3u: " before each line, with the emphasis still open from the line
// before opened again.
Status AppendLineStart(TextBuffer* block, int32_t line, bool error_open, bool related_open) {
  UniString prefix;
  RETURN_IF_ERROR(prefix.AppendFormat(u"%3u: ", static_cast<unsigned>(line + 1)));
  RETURN_IF_ERROR(block->Append(prefix.CStr(), prefix.Length()));
  if (error_open) return block->Append(u"<em class=\"error\">");
  if (related_open) return block->Append(u"<em>");
  return STATUS_OK;
}

// The excerpt in blocks of consecutive lines, one pre each.
Status WriteExcerpt(GeneratedPage* page, const XmlErrorExcerpt& excerpt) {
  // Kept across the blocks and not reset for each, because an emphasis can run over several lines.
  bool error_open = false;
  bool related_open = false;
  int32_t at = 0;
  while (at < excerpt.Count()) {
    int32_t end = at + 1;
    int32_t line = excerpt.Get(at).line;
    for (; end < excerpt.Count(); ++end) {
      const int32_t next = excerpt.Get(end).line;
      if (next != line && next != line + 1) break;
      line = next;
    }
    // Room for a typical block, to save regrowing: the pre tags take 12 of the 16, and the 32 for
    // each item covers an emphasis tag or a line number. Escaped text may need more than its
    // counted length.
    int32_t reserve = 16;
    for (int32_t i = at; i < end; ++i) reserve += excerpt.Get(i).length + 32;
    TextBuffer block;
    RETURN_IF_ERROR(block.Reserve(reserve));
    RETURN_IF_ERROR(block.Append(u"<pre>"));
    // No line has this number, so the first item of each block gets its line prefix.
    int32_t current = -1;
    for (int32_t i = at; i < end; ++i) {
      const XmlErrorExcerpt::Item& item = excerpt.Get(i);
      if (item.line != current) {
        current = item.line;
        RETURN_IF_ERROR(AppendLineStart(&block, current, error_open, related_open));
      }
      // A null text becomes an empty view whatever length the item carries.
      const std::u16string_view text(item.text ? item.text : u"", static_cast<size_t>(item.text ? item.length : 0));
      switch (item.kind) {
        case XmlErrorExcerpt::ERROR_START:
          RETURN_IF_ERROR(block.Append(u"<em class=\"error\">"));
          error_open = true;
          break;
        case XmlErrorExcerpt::ERROR_END:
          RETURN_IF_ERROR(block.Append(u"</em>"));
          error_open = false;
          break;
        case XmlErrorExcerpt::RELATED_START:
          RETURN_IF_ERROR(block.Append(u"<em>"));
          related_open = true;
          break;
        case XmlErrorExcerpt::RELATED_END:
          RETURN_IF_ERROR(block.Append(u"</em>"));
          related_open = false;
          break;
        case XmlErrorExcerpt::TEXT:
          RETURN_IF_ERROR(AppendEscaped(&block, text));
          break;
        case XmlErrorExcerpt::LINE_END:
          // This item can carry the last text of its line, which has to go in before the emphasis
          // is closed.
          RETURN_IF_ERROR(AppendEscaped(&block, text));
          // Closed at the line's end, opened again after the next number.
          if (error_open || related_open) RETURN_IF_ERROR(block.Append(u"</em>"));
          RETURN_IF_ERROR(block.Append(u"\n"));
          break;
        default:
          RETURN_IF_ERROR(block.Append(u"</em>"));
          break;
      }
    }
    RETURN_IF_ERROR(block.Append(u"</pre>\n"));
    RETURN_IF_ERROR(page->Append(View(block)));
    // end is at least at + 1, so each round takes an item and the loop ends.
    at = end;
  }
  return STATUS_OK;
}

}  // namespace

Status XmlErrorPage::Write(GeneratedPage* page, const XmlReader& reader) noexcept {
  // Holds views into the reader's strings, not copies; it is used up within this call, while the
  // reader is still there.
  Error error;
  error.range = reader.GetErrorRange();
  const uni_char* message = nullptr;
  const uni_char* reference = nullptr;
  const uni_char* anchor = nullptr;
  // The length belongs to the message alone. The reference and the anchor are measured up to their
  // terminating null, and each of the three may be null, which leaves its view empty.
  const int32_t length = reader.GetErrorText(&message, &reference, &anchor);
  if (message) error.message = std::u16string_view(message, static_cast<size_t>(length));
  if (reference) error.reference = reference;
  if (anchor) error.anchor = anchor;
  error.excerpt = reader.GetErrorExcerpt();
  return Write(page, error);
}

Status XmlErrorPage::Write(GeneratedPage* page, const Error& error) noexcept {
  // These go through %s into markup, so all of them come from Text, already escaped.
  UniString heading, term, line_word, column_word, show, message_label, reference_label;
  RETURN_IF_ERROR(Text(STR_XML_ERROR_HEADING, u"Error", &heading));
  RETURN_IF_ERROR(Text(STR_XML_ERROR_TERM, u"XML parsing error", &term));
  RETURN_IF_ERROR(Text(STR_XML_ERROR_LINE, u"line", &line_word));
  RETURN_IF_ERROR(Text(STR_XML_ERROR_COLUMN, u"column", &column_word));
  RETURN_IF_ERROR(Text(STR_XML_ERROR_SHOW_AS_HTML, u"Show the document as HTML", &show));
  RETURN_IF_ERROR(Text(STR_XML_ERROR_MESSAGE_LABEL, u"Message:", &message_label));
  RETURN_IF_ERROR(Text(STR_XML_ERROR_REFERENCE_LABEL, u"Reference:", &reference_label));

  // The page escapes the title and heading itself.
  UniString plain_title, plain_heading;
  RETURN_IF_ERROR(Raw(STR_XML_ERROR_TITLE, u"XML parsing failed", &plain_title));
  // The same string as heading above, read again unescaped: the escaped one would be escaped
  // twice, and an ampersand would show as "&amp;".
  RETURN_IF_ERROR(Raw(STR_XML_ERROR_HEADING, u"Error", &plain_heading));
  RETURN_IF_ERROR(page->WriteHead(View(plain_title)));
  RETURN_IF_ERROR(page->WriteBodyStart(View(plain_heading)));

  const bool known = error.range.start_line >= 0;
  UniString position;
  RETURN_IF_ERROR(position.AppendFormat(u"<p>%s: <dfn>%s</dfn> (%s %d, %s %d)</p>\n\n", heading.CStr(), term.CStr(),
                                        line_word.CStr(), known ? error.range.start_line + 1 : 0,
                                        column_word.CStr(), known ? error.range.start_column : 0));
  RETURN_IF_ERROR(page->Append(View(position)));

  UniString link;
  // The address goes in unescaped and through a bare pointer, so the constant must be
  // null-terminated and hold nothing that markup would need escaped.
  RETURN_IF_ERROR(link.AppendFormat(u"<p><a href=\"%s\">%s</a></p>\n", SHOW_AS_HTML_URL.data(), show.CStr()));
  RETURN_IF_ERROR(page->Append(View(link)));

  UniString message, reference_text, reference;
  RETURN_IF_ERROR(EscapeTextAsHtml(error.message, &message));
  RETURN_IF_ERROR(reference_text.Append(error.reference.data(), static_cast<int>(error.reference.size())));
  // The "#" is added only with an anchor: "spec" and "sec" give "spec#sec", and without an anchor
  // the reference stands alone.
  if (!error.anchor.empty()) {
    RETURN_IF_ERROR(reference_text.Append(u"#"));
    RETURN_IF_ERROR(reference_text.Append(error.anchor.data(), static_cast<int>(error.anchor.size())));
  }
  // Also the href's value: its quotes are escaped with the rest.
  RETURN_IF_ERROR(EscapeTextAsHtml(View(reference_text), &reference));
  const uni_char* empty = u"";
  UniString list;
  RETURN_IF_ERROR(list.AppendFormat(
      u"<dl>\n <dt>%s</dt><dd>%s</dd>\n <dt>%s</dt><dd><a href=\"%s\">%s</a></dd>\n</dl>\n", message_label.CStr(),
      message.CStr() ? message.CStr() : empty, reference_label.CStr(), reference.CStr() ? reference.CStr() : empty,
      reference.CStr() ? reference.CStr() : empty));
  RETURN_IF_ERROR(page->Append(View(list)));

  // Null when the error has no excerpt; the page is then closed right after the list.
  if (error.excerpt) RETURN_IF_ERROR(WriteExcerpt(page, *error.excerpt));
  return page->WriteEnd();
}
