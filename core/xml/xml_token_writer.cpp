/*
 * Turns one token back into XML markup and appends it to a text buffer. Write switches on the
 * token's kind and passes most kinds to a helper, which copies unchanged stretches whole and puts
 * references or split points between them. No state is kept between calls; buffer and token are
 * passed down each time. Failed appends raise, and the recovery frame in Write turns that into a
 * returned status, while refused content comes back as an ordinary return value.
 */
#include "core/xml/xml_token_writer.h"

#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_decl_info.h"

namespace {

// An empty run is skipped and its pointer left unused, so callers need not check for adjacent
// escapes or empty views.
void AppendRun(TextBuffer* buffer, const uni_char* text, int32_t length) {
  if (length > 0) buffer->AppendOrRaise(text, length);
}

void AppendHexReference(TextBuffer* buffer, uni_char c) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  char digits[8];
  int32_t count = 0;
  uint32_t value = c;
  // Digits come out lowest first and are written backwards: 0x85 is stored as '5', '8' and ends as
  // "&#x85;". The test stands at the end so that zero still gives one digit, "&#x0;".
  do {
    digits[count++] = DIGITS[value & 0xF];
    value >>= 4;
  } while (value);
  buffer->AppendNarrowOrRaise("&#x");
  while (count) buffer->AppendCharOrRaise(static_cast<uni_char>(digits[--count]));
  buffer->AppendCharOrRaise(u';');
}

// XML 1.1's restricted characters stand in its text only as references.
bool IsEscapedSpace(uni_char c, int32_t version) noexcept {
  // A literal tab or line end in an attribute value is read back as a space; a reference keeps the
  // character.
  return c == 0 || c == u'\t' || c == u'\n' || c == u'\r' ||
         (version == 1 && (c == 0x85 || c == 0x2028 || XmlIsRestrictedChar(c)));
}

// run marks the first character not yet copied. For a<b the escape at index 1 flushes "a", writes
// "&lt;" and moves run to 2; the append after the loop then copies "b".
void WriteValue(TextBuffer* buffer, const uni_char* value, int32_t length, int32_t version) {
  int32_t run = 0;
  for (int32_t i = 0; i < length; ++i) {
    const uni_char c = value[i];
    const char* replacement = c == u'"' ? "&quot;" : c == u'&' ? "&amp;" : c == u'<' ? "&lt;" : nullptr;
    if (!replacement && !IsEscapedSpace(c, version)) continue;
    AppendRun(buffer, value + run, i - run);
    run = i + 1;
    if (replacement) {
      buffer->AppendNarrowOrRaise(replacement);
    } else {
      AppendHexReference(buffer, c);
    }
  }
  AppendRun(buffer, value + run, length - run);
}

void WriteAttributes(TextBuffer* buffer, const XmlToken& token, int32_t version) {
  for (int32_t i = 0; i < token.AttributeCount(); ++i) {
    const XmlTokenAttribute* attribute = token.Attribute(i);
    // A null value counts as empty, which expects its length to be 0.
    std::u16string_view value(attribute->value ? attribute->value : u"", static_cast<size_t>(attribute->value_length));
    // WriteValue leaves an apostrophe as it is, so single quotes are chosen only when the value
    // has none. A value with both kinds gets double quotes, with &quot; inside.
    const uni_char quote =
        value.find(u'"') != std::u16string_view::npos && value.find(u'\'') == std::u16string_view::npos ? u'\''
                                                                                                           : u'"';
    buffer->AppendCharOrRaise(u' ');
    XmlTokenWriter::WriteName(buffer, attribute->name);
    buffer->AppendCharOrRaise(u'=');
    buffer->AppendCharOrRaise(quote);
    WriteValue(buffer, value.data(), static_cast<int32_t>(value.size()), version);
    buffer->AppendCharOrRaise(quote);
  }
}

// Character data: "&" and "<" always, ">" after "]]"; the line ends that
// reading would turn into a line feed, XML 1.1's restricted characters, and
// U+0000 (it reads back as the error it is), as references.
bool IsEscapedInText(uni_char c, int32_t version) noexcept {
  // Tab and line feed stay literal here, unlike in IsEscapedSpace, because attribute value
  // normalization does not touch character data.
  return c == 0 || c == u'\r' || (version == 1 && (c == 0x85 || c == 0x2028 || XmlIsRestrictedChar(c)));
}

void WriteText(TextBuffer* buffer, std::u16string_view text, int32_t version) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const uni_char c = text[i];
    // The test i >= 2 keeps the look back inside the view. "a>b" stays as it is, while "]]>"
    // becomes "]]&gt;", since that sequence may not stand in character data.
    const char* replacement = c == u'&'   ? "&amp;"
                              : c == u'<' ? "&lt;"
                              : c == u'>' && i >= 2 && text[i - 1] == u']' && text[i - 2] == u']' ? "&gt;"
                                                                                                    : nullptr;
    if (!replacement && !IsEscapedInText(c, version)) continue;
    AppendRun(buffer, text.data() + run, static_cast<int32_t>(i - run));
    run = i + 1;
    if (replacement) {
      buffer->AppendNarrowOrRaise(replacement);
    } else {
      AppendHexReference(buffer, c);
    }
  }
  AppendRun(buffer, text.data() + run, static_cast<int32_t>(text.size() - run));
}

// "]]>" inside is split over two sections.
void WriteCdata(TextBuffer* buffer, std::u16string_view text) {
  buffer->AppendNarrowOrRaise("<![CDATA[");
  // For "a]]>b" end is 1: "a]]" goes into the first section and ">b" is left for the next, so
  // neither holds the full terminator. Each pass removes at least two characters, so the loop
  // ends.
  for (size_t end; (end = text.find(u"]]>")) != std::u16string_view::npos;) {
    AppendRun(buffer, text.data(), static_cast<int32_t>(end + 2));
    buffer->AppendNarrowOrRaise("]]><![CDATA[");
    text.remove_prefix(end + 2);
  }
  AppendRun(buffer, text.data(), static_cast<int32_t>(text.size()));
  buffer->AppendNarrowOrRaise("]]>");
}

// A space between two "-" and before a final "-".
void WriteComment(TextBuffer* buffer, std::u16string_view text) {
  buffer->AppendNarrowOrRaise("<!--");
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A hyphen passes unchanged only when another character follows it. "a--b-" becomes "a- -b- ",
    // so neither "--" nor a closing "--->" can arise.
    if (text[i] != u'-' || (i + 1 < text.size() && text[i + 1] != u'-')) continue;
    AppendRun(buffer, text.data() + run, static_cast<int32_t>(i + 1 - run));
    buffer->AppendCharOrRaise(u' ');
    run = i + 1;
  }
  AppendRun(buffer, text.data() + run, static_cast<int32_t>(text.size() - run));
  buffer->AppendNarrowOrRaise("-->");
}

// Needs a non-null, zero-terminated id. Identifiers take no references, so a double quote inside
// is handled by the choice of delimiter.
void WriteQuotedId(TextBuffer* buffer, const uni_char* id) {
  const uni_char quote = std::u16string_view(id).find(u'"') != std::u16string_view::npos ? u'\'' : u'"';
  buffer->AppendCharOrRaise(quote);
  buffer->AppendOrRaise(id);
  buffer->AppendCharOrRaise(quote);
}

Status WritePi(TextBuffer* buffer, const XmlToken& token) {
  std::u16string_view data(token.Data() ? token.Data() : u"", static_cast<size_t>(token.DataLength()));
  // A processing instruction has no way to escape its terminator, so such data is refused before
  // anything is appended.
  if (data.find(u"?>") != std::u16string_view::npos) return XML_STATUS_PARSE_ERROR;
  buffer->AppendNarrowOrRaise("<?");
  XmlTokenWriter::WriteName(buffer, token.Name());
  if (!data.empty()) {
    buffer->AppendCharOrRaise(u' ');
    AppendRun(buffer, data.data(), static_cast<int32_t>(data.size()));
  }
  buffer->AppendNarrowOrRaise("?>");
  return STATUS_OK;
}

// Leaves the value's quote open: the next part closes it with its leading "' ", and the caller
// closes the last with "'?>". The first part must therefore pass first as true, giving for example
// <?xml version='1.0' standalone='yes'?>.
void WriteDeclarationPart(TextBuffer* buffer, const char* name, std::u16string_view value, bool first) {
  buffer->AppendNarrowOrRaise(first ? "<?xml " : "' ");
  buffer->AppendNarrowOrRaise(name);
  buffer->AppendNarrowOrRaise("='");
  AppendRun(buffer, value.data(), static_cast<int32_t>(value.size()));
}

Status WriteXmlDeclaration(TextBuffer* buffer, const XmlToken& token) {
  const XmlDeclInfo* info = token.DeclInfo();
  // Declaration info takes precedence over the token's attributes.
  if (info && info->HasXmlDeclaration()) {
    WriteDeclarationPart(buffer, "version", info->GetVersion() == XmlDeclInfo::VERSION_1_1 ? u"1.1" : u"1.0", true);
    if (info->Encoding()) WriteDeclarationPart(buffer, "encoding", info->Encoding(), false);
    if (info->GetStandalone() != XmlDeclInfo::STANDALONE_NOT_GIVEN) {
      WriteDeclarationPart(buffer, "standalone", info->GetStandalone() == XmlDeclInfo::STANDALONE_YES ? u"yes" : u"no",
                           false);
    }
    buffer->AppendNarrowOrRaise("'?>");
    return STATUS_OK;
  }
  const XmlTokenAttribute* version = token.FindAttribute(u"version", 7);
  // Without a version the raw data is written as a processing instruction; with no data either,
  // nothing is written and the result is still STATUS_OK.
  if (!version) return token.DataLength() > 0 ? WritePi(buffer, token) : STATUS_OK;
  // The order is the one XML requires, whatever order the token holds its attributes in.
  const char* names[] = {"version", "encoding", "standalone"};
  bool first = true;
  for (const char* name : names) {
    int32_t length = 0;
    // Holds the longest name, "standalone", with ten characters; no terminator is needed because
    // the length is passed along. A longer name would need a larger array.
    uni_char wide[11];
    for (; name[length]; ++length) wide[length] = static_cast<uni_char>(name[length]);
    const XmlTokenAttribute* attribute = token.FindAttribute(wide, length);
    if (!attribute) continue;
    std::u16string_view value(attribute->value ? attribute->value : u"", static_cast<size_t>(attribute->value_length));
    // A value that could close its quote is no declaration value.
    if (value.find(u'\'') != std::u16string_view::npos) return XML_STATUS_PARSE_ERROR;
    WriteDeclarationPart(buffer, name, value, first);
    first = false;
  }
  buffer->AppendNarrowOrRaise("'?>");
  return STATUS_OK;
}

void WriteDoctype(TextBuffer* buffer, const XmlToken& token) {
  const XmlDeclInfo* info = token.DeclInfo();
  if (!info || !info->HasDoctype()) return;
  buffer->AppendNarrowOrRaise("<!DOCTYPE ");
  if (info->Name()) buffer->AppendOrRaise(info->Name());
  // A public identifier is written only together with a system identifier, as the grammar demands
  // outside notations.
  if (info->SystemId()) {
    if (info->PublicId()) {
      buffer->AppendNarrowOrRaise(" PUBLIC ");
      WriteQuotedId(buffer, info->PublicId());
      buffer->AppendCharOrRaise(u' ');
    } else {
      buffer->AppendNarrowOrRaise(" SYSTEM ");
    }
    WriteQuotedId(buffer, info->SystemId());
  }
  // The subset is markup already, so it is copied without escaping.
  if (info->InternalSubset()) {
    buffer->AppendNarrowOrRaise(" [");
    buffer->AppendOrRaise(info->InternalSubset());
    buffer->AppendCharOrRaise(u']');
  }
  buffer->AppendCharOrRaise(u'>');
}

}  // namespace

// The lengths decide what is copied; a prefix length of zero also drops the colon.
void XmlTokenWriter::WriteName(TextBuffer* buffer, const XmlQName& name) {
  if (name.prefix_length > 0) {
    AppendRun(buffer, name.prefix, name.prefix_length);
    buffer->AppendCharOrRaise(u':');
  }
  AppendRun(buffer, name.local, name.local_length);
}

Status XmlTokenWriter::Write(int32_t version, TextBuffer* buffer, const XmlToken& token) noexcept {
  Status written = STATUS_OK;
  // The lambda captures by reference, so a helper's status outlives the frame.
  Status raised = RecoveryFrame::Run([&] {
    switch (token.Kind()) {
      case XML_TOKEN_XML_DECL:
        written = WriteXmlDeclaration(buffer, token);
        break;
      case XML_TOKEN_PI:
        written = WritePi(buffer, token);
        break;
      case XML_TOKEN_COMMENT:
        XmlUseTokenText(token, [&](std::u16string_view text) { WriteComment(buffer, text); });
        break;
      case XML_TOKEN_CDATA:
        XmlUseTokenText(token, [&](std::u16string_view text) { WriteCdata(buffer, text); });
        break;
      case XML_TOKEN_DOCTYPE:
        WriteDoctype(buffer, token);
        break;
      case XML_TOKEN_START_TAG:
      case XML_TOKEN_EMPTY_TAG:
        buffer->AppendCharOrRaise(u'<');
        WriteName(buffer, token.Name());
        WriteAttributes(buffer, token, version);
        buffer->AppendNarrowOrRaise(token.Kind() == XML_TOKEN_EMPTY_TAG ? "/>" : ">");
        break;
      case XML_TOKEN_END_TAG:
        buffer->AppendNarrowOrRaise("</");
        WriteName(buffer, token.Name());
        buffer->AppendCharOrRaise(u'>');
        break;
      case XML_TOKEN_TEXT:
        XmlUseTokenText(token, [&](std::u16string_view text) { WriteText(buffer, text, version); });
        break;
      // Other kinds append nothing and count as success.
      default:
        break;
    }
  });
  // A raise cuts the helper off before its status is assigned, so the raised status has to win
  // over written.
  return raised != STATUS_OK ? raised : written;
}
