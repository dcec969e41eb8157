/*
 * Writes result events as HTML text into an output buffer. A start tag is held back with its
 * attributes until the next event, when FlushStartTag writes it; each event method therefore
 * flushes, or ends the held tag, before writing its own text. Elements with a namespace URI go to
 * an XML writer, the delegate, which shares the buffer so that the output stays in order. The
 * doctype waits for the first element of either sort. A depth counter tells when text lies inside
 * script or style and must go out unescaped.
 */
#include "core/xml/output/xslt_html_writer.h"

#include <initializer_list>

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_case.h"
#include "core/xml/output/xslt_output_buffer.h"
#include "core/xml/output/xslt_output_settings.h"
#include "core/xml/output/xslt_xml_writer.h"
#include "core/xml/xml_names.h"

namespace {

// One attribute name and the elements on which it gets the special treatment.
struct XsltHtmlAttributeRow {
  const uni_char* attribute;
  std::initializer_list<const uni_char*> elements;
};

// Elements that get no end tag when they are ended without content.
const uni_char* const VOID_ELEMENTS[] = {u"area", u"base", u"basefont", u"br", u"col", u"frame", u"hr", u"img", u"input", u"isindex", u"link", u"meta", u"param"};
const uni_char* const RAW_TEXT_ELEMENTS[] = {u"script", u"style"};
// Written as the name alone on these elements: checked="checked" on input comes out as checked.
const XsltHtmlAttributeRow BOOLEAN_ATTRIBUTES[] = {
    {u"checked", {u"input"}},
    {u"defer", {u"script"}},
    {u"disabled", {u"input", u"select", u"button", u"textarea", u"optgroup"}},
    {u"multiple", {u"select"}},
    {u"nohref", {u"area"}},
    {u"readonly", {u"input", u"textarea"}},
    {u"selected", {u"option"}},
};
// Attributes whose non-ASCII characters are percent-encoded on these elements.
const XsltHtmlAttributeRow URI_ATTRIBUTES[] = {
    {u"action", {u"form"}},
    {u"cite", {u"q", u"del", u"ins", u"blockquote"}},
    {u"classid", {u"object"}},
    {u"codebase", {u"object"}},
    {u"data", {u"object"}},
    {u"for", {u"script"}},
    {u"href", {u"a", u"area", u"base", u"link"}},
    {u"longdesc", {u"img"}},
    {u"profile", {u"head"}},
    {u"src", {u"img", u"input", u"script"}},
    {u"usemap", {u"img", u"input", u"object"}},
};

bool InList(std::initializer_list<const uni_char*> names, const uni_char* name) noexcept {
  for (const uni_char* entry : names)
    if (UniStrCompareNoCase(entry, name) == 0) return true;
  return false;
}

template <size_t N>
bool InList(const uni_char* const (&names)[N], const uni_char* name) noexcept {
  for (const uni_char* entry : names)
    if (UniStrCompareNoCase(entry, name) == 0) return true;
  return false;
}

template <size_t N>
bool InRows(const XsltHtmlAttributeRow (&rows)[N], const uni_char* attribute, const uni_char* element) noexcept {
  // The search stops at the first row with the attribute's name, so an attribute may have only one
  // row in a table.
  for (const XsltHtmlAttributeRow& row : rows)
    if (UniStrCompareNoCase(row.attribute, attribute) == 0) return InList(row.elements, element);
  return false;
}

bool HasUri(const XmlNsName& name) noexcept { return name.Uri() && *name.Uri(); }

void AppendPercentByte(XsltOutputBuffer* buffer, uint32_t byte) {
  static const char HEX[] = "0123456789ABCDEF";
  const char escaped[3] = {'%', HEX[(byte >> 4) & 0xF], HEX[byte & 0xF]};
  buffer->AppendNarrow(escaped, 3);
}

// Expects 0x80 or more, as WriteEscaped ensures; a smaller value would get a wrong two-byte form.
// Example: U+00E9 gives C3 and A9, written %C3%A9.
void AppendPercentUtf8(XsltOutputBuffer* buffer, uint32_t c) {
  if (c < 0x800) {
    AppendPercentByte(buffer, 0xC0 | (c >> 6));
  } else if (c < 0x10000) {
    AppendPercentByte(buffer, 0xE0 | (c >> 12));
    AppendPercentByte(buffer, 0x80 | ((c >> 6) & 0x3F));
  } else {
    AppendPercentByte(buffer, 0xF0 | (c >> 18));
    AppendPercentByte(buffer, 0x80 | ((c >> 12) & 0x3F));
    AppendPercentByte(buffer, 0x80 | ((c >> 6) & 0x3F));
  }
  AppendPercentByte(buffer, 0x80 | (c & 0x3F));
}

}  // namespace

XsltHtmlElementNames::~XsltHtmlElementNames() = default;

XsltHtmlWriter::XsltHtmlWriter(const XsltOutputStylesheet* sheet, const XsltHtmlElementNames* names,
                               XsltOutputBuffer* buffer) noexcept
    : settings_(sheet ? sheet->OutputSettings() : nullptr), names_(names), buffer_(buffer) {}

XsltHtmlWriter::~XsltHtmlWriter() = default;

// The delegate is made at the first element with a namespace, so plain HTML output never needs it.
XsltXmlWriter* XsltHtmlWriter::Delegate() {
  if (!delegate_) {
    delegate_ = MakeOwn<XsltXmlWriter>(nullptr, buffer_, true);
    if (!delegate_) RaiseNoMemory();
  }
  return delegate_.get();
}

void XsltHtmlWriter::WriteDoctype() {
  // Cleared before the settings are looked at, so a doctype that is not wanted is not considered
  // again.
  doctype_pending_ = false;
  if (!settings_ || (!settings_->doctype_public && !settings_->doctype_system)) return;
  buffer_->AppendNarrowZ("<!DOCTYPE HTML ");
  if (settings_->doctype_public) {
    buffer_->AppendNarrowZ("PUBLIC \"");
    buffer_->AppendZ(settings_->doctype_public);
    if (settings_->doctype_system) {
      buffer_->AppendNarrowZ("\" \"");
      buffer_->AppendZ(settings_->doctype_system);
    }
  } else {
    buffer_->AppendNarrowZ("SYSTEM \"");
    buffer_->AppendZ(settings_->doctype_system);
  }
  // Closes the quote left open by whichever identifier came last.
  buffer_->AppendNarrowZ("\">\n");
}

// Answers true only for a void HTML element whose tag was still held, which tells EndElement to
// write no end tag. The as_end argument says that the element is ending right now.
bool XsltHtmlWriter::FlushStartTag(bool as_end) {
  // Only a held element brings out the doctype, so comments and instructions ahead of the root are
  // written before it.
  if (doctype_pending_ && (start_tag_pending_ || delegate_pending_)) WriteDoctype();
  if (!start_tag_pending_) {
    // An empty text makes the delegate write its start tag.
    if (delegate_pending_ && !as_end) (void)delegate_->Characters(u"", false);
    delegate_pending_ = false;
    return false;
  }
  const uni_char* name = pending_name_.CStr();
  const bool html = names_ && names_->IsHtmlElementName(name);
  buffer_->AppendChar(u'<');
  if (html) {
    buffer_->AppendUpper(name, pending_name_.Length());
  } else {
    buffer_->AppendZ(name);
  }
  for (int32_t i = 0; i < pending_count_; ++i) {
    const PendingAttribute* attribute = attributes_.Get(i);
    buffer_->AppendChar(u' ');
    buffer_->AppendZ(attribute->name.CStr());
    // The value is dropped whatever it is; the name alone turns the attribute on.
    if (html && InRows(BOOLEAN_ATTRIBUTES, attribute->name.CStr(), name)) continue;
    buffer_->AppendNarrowZ("=\"");
    WriteEscaped(attribute->value.CStr(), true, html && InRows(URI_ATTRIBUTES, attribute->name.CStr(), name));
    buffer_->AppendChar(u'"');
  }
  // Only the count goes back to 0; the entries stay allocated for the next element.
  pending_count_ = 0;
  buffer_->AppendChar(u'>');
  // Worked out before pending_name_ is emptied, because name points into it.
  const bool is_void = html && InList(VOID_ELEMENTS, name);
  // An element started and ended at once leaves the depth as it was.
  if (!as_end) {
    if (raw_text_depth_ > 0) {
      // Elements within raw text are counted whatever their name, so that only the outermost end
      // tag brings escaping back. Example: script with text makes 1, a b with text inside makes 2,
      // and their ends go back to 1 and 0.
      ++raw_text_depth_;
    } else if (html && InList(RAW_TEXT_ELEMENTS, name)) {
      raw_text_depth_ = 1;
    }
  }
  (void)pending_name_.Set(u"");
  start_tag_pending_ = false;
  return is_void;
}

void XsltHtmlWriter::StartElement(const XmlPrefixedName& name) {
  FlushStartTag(false);
  if (HasUri(name)) {
    Delegate()->StartElement(name);
    delegate_pending_ = true;
    return;
  }
  RaiseIfError(pending_name_.Set(name.Local() ? name.Local() : u""));
  start_tag_pending_ = true;
}

void XsltHtmlWriter::AddAttribute(const XmlPrefixedName& name, const uni_char* value, bool is_id, bool specified) {
  if (start_tag_pending_) {
    // Attributes with a namespace are left out of HTML elements.
    if (HasUri(name)) return;
    // An entry is added only when this element has more attributes than any before it.
    if (pending_count_ == attributes_.GetCount()) {
      Own<PendingAttribute> added = MakeOwn<PendingAttribute>();
      if (!added) RaiseNoMemory();
      RaiseIfError(attributes_.Add(std::move(added)));
    }
    PendingAttribute* attribute = attributes_.Get(pending_count_);
    RaiseIfError(attribute->name.Set(name.Local() ? name.Local() : u""));
    RaiseIfError(attribute->value.Set(value ? value : u""));
    // Counted last, so a failed copy leaves no half-filled attribute to be written.
    ++pending_count_;
  } else if (delegate_pending_) {
    delegate_->AddAttribute(name, value, is_id, specified);
  }
}

bool XsltHtmlWriter::Characters(const uni_char* text, bool disable_output_escaping) {
  FlushStartTag(false);
  if (!text) return true;
  if (disable_output_escaping || raw_text_depth_ > 0) {
    buffer_->AppendZ(text);
  } else {
    WriteEscaped(text, false, false);
  }
  return true;
}

void XsltHtmlWriter::Comment(const uni_char* text) {
  FlushStartTag(false);
  buffer_->AppendNarrowZ("<!--");
  XsltWriteCommentText(buffer_, text, false);
  buffer_->AppendNarrowZ("-->");
}

void XsltHtmlWriter::ProcessingInstruction(const uni_char* target, const uni_char* data) {
  FlushStartTag(false);
  buffer_->AppendNarrowZ("<?");
  buffer_->AppendZ(target);
  if (data && *data) {
    buffer_->AppendChar(u' ');
    XsltWritePiData(buffer_, data, true, false);
  }
  // An instruction ends with a bare > here, not with the ?> of XML.
  buffer_->AppendChar(u'>');
}

void XsltHtmlWriter::EndElement(const XmlPrefixedName& name) {
  if (HasUri(name)) {
    // This path does not go through FlushStartTag, so an empty root in a namespace would otherwise
    // lose its doctype.
    if (doctype_pending_ && delegate_pending_) WriteDoctype();
    if (delegate_) delegate_->EndElement(name);
    delegate_pending_ = false;
    return;
  }
  // Read now because FlushStartTag clears the flag.
  const bool was_pending = start_tag_pending_;
  if (FlushStartTag(true)) return;
  // A tag that was still held never raised the depth, so its end must not lower it.
  if (!was_pending && raw_text_depth_ > 0) --raw_text_depth_;
  buffer_->AppendNarrowZ("</");
  if (name.Local()) buffer_->AppendUpper(name.Local(), static_cast<int32_t>(UniStrLen(name.Local())));
  buffer_->AppendChar(u'>');
}

Status XsltHtmlWriter::EndOfOutput() {
  FlushStartTag(false);
  buffer_->AppendChar(u'\n');
  return buffer_->Finish();
}

// Unchanged text is copied in stretches: run marks the first unit not yet written, and each
// replacement first writes what lies before it. In attributes < and > stay as they are.
void XsltHtmlWriter::WriteEscaped(const uni_char* text, bool attribute, bool uri) {
  const auto length = static_cast<int32_t>(UniStrLen(text));
  int32_t run = 0;
  int32_t brackets = 0;
  for (int32_t at = 0; at < length; ++at) {
    const uni_char c = text[at];
    const char* replacement = nullptr;
    if (c == u'&') {
      replacement = "&amp;";
    } else if (c == u'"' && attribute) {
      replacement = "&quot;";
    } else if (c == u'<' && !attribute) {
      // In content, > is replaced only after two or more closing brackets: ]]> becomes ]]&gt;.
      replacement = "&lt;";
    } else if (c == u'>' && !attribute && brackets >= 2) {
      replacement = "&gt;";
    }
    // Updated after the tests above, so that > sees the brackets before it.
    brackets = c == u']' ? brackets + 1 : 0;
    if (replacement) {
      buffer_->Append(text + run, at - run);
      buffer_->AppendNarrowZ(replacement);
      run = at + 1;
      continue;
    }
    // ASCII in a URI is left alone, including spaces and percent signs.
    if (!uri || c < 0x80) continue;
    buffer_->Append(text + run, at - run);
    uint32_t code = c;
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < length && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
      // Example: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600, written %F0%9F%98%80. The
      // second unit is then skipped.
      code = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      ++at;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A lone surrogate has no UTF-8 form.
      code = 0xFFFD;
    }
    AppendPercentUtf8(buffer_, code);
    run = at + 1;
  }
  buffer_->Append(text + run, length - run);
}
