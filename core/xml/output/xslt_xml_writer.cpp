/*
 * Writes XML text into the buffer, both from the events it receives itself and from the tags its
 * base class completes. Text, comments, processing instructions and the end of output first call
 * Flush, so that a held start tag comes out ahead of them. Two states outlive a call: cdata_open_
 * lets adjacent text events share one section, and brackets_ carries a trailing "]]" into the next
 * event. CloseCdata resets both before tags, comments and processing instructions are written.
 */
#include "core/xml/output/xslt_xml_writer.h"

#include "core/base/strings/uni_cstring.h"
#include "core/xml/output/xslt_output_buffer.h"
#include "core/xml/xml_char_classes.h"

XsltXmlWriter::XsltXmlWriter(const XsltOutputStylesheet* sheet, XsltOutputBuffer* buffer,
                             bool html_compatible) noexcept
    : XsltXmlSinkBase(sheet), buffer_(buffer), html_compatible_(html_compatible) {}

XsltXmlWriter::~XsltXmlWriter() = default;

bool XsltXmlWriter::NeedsReference(uint32_t c) const noexcept {
  return c == u'\r' || (IsVersion11() && (XmlIsRestrictedChar(c) || c == 0x85 || c == 0x2028));
}

// The digits are found lowest first and written in reverse: 0x85 stores 5, then 8, and comes out
// as "&#x85;". Eight places hold a full 32-bit value, and the do loop gives zero its one digit.
void XsltXmlWriter::WriteReference(uint32_t c) {
  static const char HEX[] = "0123456789ABCDEF";
  char digits[8];
  int count = 0;
  do {
    digits[count++] = HEX[c & 0xF];
    c >>= 4;
  } while (c);
  buffer_->AppendNarrowZ("&#x");
  while (count) buffer_->AppendChar(static_cast<uni_char>(digits[--count]));
  buffer_->AppendChar(u';');
}

void XsltXmlWriter::CloseCdata() {
  // Cleared even with no section open, since the markup that follows parts the texts on its two
  // sides.
  brackets_ = 0;
  if (!cdata_open_) return;
  buffer_->AppendNarrowZ("]]>");
  cdata_open_ = false;
}

// Unchanged characters gather from run onward and are copied in one piece when a character must be
// replaced or left out. In "a&b" the "&" at 1 first copies "a", then writes its replacement and
// sets run to 2; the Append after the loop copies "b".
void XsltXmlWriter::WriteEscaped(const uni_char* text, bool attribute) {
  const auto length = static_cast<int32_t>(UniStrLen(text));
  int32_t run = 0;
  // An attribute value is not content: it starts from zero and leaves brackets_ as it was.
  int32_t brackets = attribute ? 0 : brackets_;
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    const uint32_t c = XsltNextCodePoint(text, length, &at);
    const char* replacement = nullptr;
    bool drop = false;
    if (c == u'&') {
      replacement = "&amp;";
    } else if (c == u'<') {
      replacement = "&lt;";
    } else if (c == u'"' && attribute) {
      replacement = "&quot;";
    } else if (c == u'\r') {
      // Written as they are, these would read back as a line feed or a
      // space.
      replacement = "&#xD;";
    } else if ((c == u'\t' || c == u'\n') && attribute) {
      replacement = c == u'\t' ? "&#x9;" : "&#xA;";
    } else if (c == u'>' && !attribute && brackets >= 2) {
      // Needed only where the ">" would complete "]]>", even when the "]]" came with an earlier
      // text event.
      replacement = "&gt;";
    } else if (!XmlIsChar10(c)) {
      drop = true;
    }
    // A carriage return has its replacement by now, so only XML 1.1 output still asks for
    // references here.
    const bool reference = !replacement && !drop && NeedsReference(c);
    if (replacement || drop || reference) {
      buffer_->Append(text + run, start - run);
      if (replacement) buffer_->AppendNarrowZ(replacement);
      if (reference) WriteReference(c);
      run = at;
    }
    // A character left out writes nothing, so it does not break a "]]".
    if (!drop) brackets = c == u']' ? (brackets < 2 ? brackets + 1 : 2) : 0;
  }
  buffer_->Append(text + run, length - run);
  if (!attribute) brackets_ = brackets;
}

// A section is opened only when a character has to go into it, so empty text makes no empty
// section. It is left open on return, for the next text event to continue.
void XsltXmlWriter::WriteCdata(const uni_char* text) {
  const auto length = static_cast<int32_t>(UniStrLen(text));
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    const uint32_t c = XsltNextCodePoint(text, length, &at);
    // Skipped without touching brackets_: the "]]" before a dropped character still meets the ">"
    // after it.
    if (!XmlIsChar10(c)) continue;
    if (NeedsReference(c)) {
      // A reference cannot stand inside a section.
      CloseCdata();
      WriteReference(c);
      continue;
    }
    if (!cdata_open_) {
      // A section opened after text that ended in "]]" must not make "]]>".
      brackets_ = 0;
      buffer_->AppendNarrowZ("<![CDATA[");
      cdata_open_ = true;
    }
    if (c == u'>' && brackets_ >= 2) {
      // "]]" are written: end the section there and start one for ">".
      buffer_->AppendNarrowZ("]]><![CDATA[>");
      // The new section holds only ">" so far, so the count starts over.
      brackets_ = 0;
      continue;
    }
    buffer_->Append(text + start, at - start);
    // Capped at 2, so a longer row such as "]]]>" is split before its ">" as well.
    brackets_ = c == u']' ? (brackets_ < 2 ? brackets_ + 1 : 2) : 0;
  }
}

bool XsltXmlWriter::Characters(const uni_char* text, bool disable_output_escaping) {
  Flush(FLUSH_CONTENT);
  if (!text) return true;
  if (disable_output_escaping) {
    // Inside a section the raw markup would read as plain characters, so the section ends first.
    CloseCdata();
    buffer_->AppendZ(text);
    return true;
  }
  if (InCdataElement()) {
    WriteCdata(text);
    return true;
  }
  // Called only for an open section, because CloseCdata also clears brackets_, which WriteEscaped
  // needs to catch "]]" and ">" arriving in two events.
  if (cdata_open_) CloseCdata();
  WriteEscaped(text, false);
  return true;
}

void XsltXmlWriter::Comment(const uni_char* text) {
  Flush(FLUSH_CONTENT);
  CloseCdata();
  buffer_->AppendNarrowZ("<!--");
  XsltWriteCommentText(buffer_, text, IsVersion11());
  buffer_->AppendNarrowZ("-->");
}

void XsltXmlWriter::ProcessingInstruction(const uni_char* target, const uni_char* data) {
  Flush(FLUSH_CONTENT);
  CloseCdata();
  buffer_->AppendNarrowZ("<?");
  buffer_->AppendZ(target);
  if (data && *data) {
    buffer_->AppendChar(u' ');
    XsltWritePiData(buffer_, data, false, IsVersion11());
  }
  buffer_->AppendNarrowZ("?>");
}

Status XsltXmlWriter::EndOfOutput() {
  // Brings out a declaration still pending when no earlier event did.
  Flush(FLUSH_END_OF_OUTPUT);
  CloseCdata();
  return buffer_->Finish();
}

// XML fixes the order of the parts: version, encoding, standalone.
void XsltXmlWriter::WriteXmlDeclaration(XmlDeclInfo::Version version, XmlDeclInfo::Standalone standalone,
                                        const uni_char* encoding) {
  buffer_->AppendNarrowZ(version == XmlDeclInfo::VERSION_1_1 ? "<?xml version=\"1.1\"" : "<?xml version=\"1.0\"");
  if (encoding && *encoding) {
    buffer_->AppendNarrowZ(" encoding=\"");
    buffer_->AppendZ(encoding);
    buffer_->AppendChar(u'"');
  }
  if (standalone != XmlDeclInfo::STANDALONE_NOT_GIVEN)
    buffer_->AppendNarrowZ(standalone == XmlDeclInfo::STANDALONE_YES ? " standalone=\"yes\"" : " standalone=\"no\"");
  buffer_->AppendNarrowZ("?>\n");
}

// Flush calls this only with a system id, which both forms need; a null public id selects the
// SYSTEM form.
void XsltXmlWriter::WriteDoctype(const uni_char* root_name, const uni_char* public_id, const uni_char* system_id) {
  buffer_->AppendNarrowZ("<!DOCTYPE ");
  buffer_->AppendZ(root_name);
  if (public_id) {
    buffer_->AppendNarrowZ(" PUBLIC \"");
    buffer_->AppendZ(public_id);
    buffer_->AppendNarrowZ("\" \"");
  } else {
    buffer_->AppendNarrowZ(" SYSTEM \"");
  }
  buffer_->AppendZ(system_id);
  buffer_->AppendNarrowZ("\">\n");
}

void XsltXmlWriter::WriteTag(int32_t kind, const XmlPrefixedName& name) {
  // The end tag of a cdata-section element usually finds the section of its last text still open.
  CloseCdata();
  if (kind == TAG_START || kind == TAG_EMPTY) {
    buffer_->AppendChar(u'<');
    buffer_->AppendQName(name);
    const XmlNsFixer& fixer = Fixer();
    // Namespace declarations are among these, since the base class adds them to the fixer as
    // attributes.
    for (int32_t i = 0; i < fixer.AttributeCount(); ++i) {
      const XmlNsFixerAttribute& attribute = fixer.Attribute(i);
      buffer_->AppendChar(u' ');
      buffer_->AppendQName(attribute.name);
      buffer_->AppendNarrowZ("=\"");
      if (attribute.value) WriteEscaped(attribute.value, true);
      buffer_->AppendChar(u'"');
    }
    // In HTML-compatible mode an empty tag takes this branch and the end tag branch below.
    if (kind == TAG_START || html_compatible_) {
      buffer_->AppendChar(u'>');
    } else {
      buffer_->AppendNarrowZ("/>");
    }
  }
  if (kind == TAG_END || (kind == TAG_EMPTY && html_compatible_)) {
    buffer_->AppendNarrowZ("</");
    buffer_->AppendQName(name);
    buffer_->AppendChar(u'>');
  }
}
