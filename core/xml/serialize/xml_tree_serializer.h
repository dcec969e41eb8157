// XmlTreeSerializer: writes a tree that a cursor walks (a document subtree, a
// snippet) as XML text into a caller's TextBuffer: the declaration and
// doctype it is given, character data escaped for its context, CDATA
// sections and comments split where their content would end them, the
// namespace declarations the fixer finds missing, character references for
// what the tree's XML version or the configured charset cannot hold, and
// optional pretty printing. Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/serialize/xml_tree_processor.h"
#include "core/xml/serialize/xml_walk_stack.h"
#include "core/xml/xml_decl_info.h"
#include "core/xml/xml_ns_fixer.h"

class XmlTreeSerializer final : public XmlTreeProcessor {
 public:
  // GetErrorCode's reasons.
  enum Error : int32_t {
    ERROR_NONE = 0,
    ERROR_PI_TARGET_NAME = 1,
    ERROR_CHARACTER = 2,
    ERROR_PI_TARGET_CHARACTER = 3,
    ERROR_PI_DATA = 4,
  };
  static constexpr int32_t SCRATCH_BYTES = 1024;

  // STATUS_OK or STATUS_NO_MEMORY.
  [[nodiscard]] static Status Create(Own<XmlTreeSerializer>* result, TextBuffer* output) noexcept;

  explicit XmlTreeSerializer(TextBuffer* output) noexcept;
  ~XmlTreeSerializer() override;

  // The encoder's failure status for a charset it refuses.
  [[nodiscard]] Status Configure(const XmlSerializerOptions& options) override;
  // STATUS_OK, STATUS_ERROR for a tree that cannot be written (the reason in
  // GetErrorCode), STATUS_NO_MEMORY; text already appended stays. The
  // completion, when given, is told 2 for out of memory, else 0.
  [[nodiscard]] Status SerializeNode(MessageRouter* router, const XmlUrl* url,
                                     Own<XmlTreeCursor> cursor,
                                     XmlTreeCompletion* completion) noexcept;
  [[nodiscard]] Status SerializeSnippet(MessageRouter* router, const XmlUrl* url,
                                        XmlSnippet* snippet,
                                        XmlTreeCompletion* completion) noexcept;
  [[nodiscard]] Status ProcessSnippet(MessageRouter* router, const XmlUrl* url, XmlSnippet* snippet,
                                      XmlTreeCompletion* completion) override {
    return SerializeSnippet(router, url, snippet, completion);
  }
  [[nodiscard]] Status ProcessNode(MessageRouter* router, const XmlUrl* url,
                                   Own<XmlTreeCursor> cursor,
                                   XmlTreeCompletion* completion) override {
    return SerializeNode(router, url, std::move(cursor), completion);
  }
  int32_t GetErrorCode() const noexcept override { return error_code_; }

 private:
  // What an open element needs again at its end.
  struct OpenElement {
    // Where its name stands in the output, which keeps it for the end tag.
    int32_t name_at;
    int32_t name_length;
    int32_t saved_space;
    bool saved_preserve;
    bool has_children;
  };

  Status Run(XmlTreeCursor* cursor) noexcept;
  void WriteTree(XmlTreeCursor* cursor);
  // Writes what comes before the node's children; true for an element or
  // the document, whose children follow.
  bool WriteNodeStart(XmlTreeCursor* cursor);
  void WriteElementEnd(XmlTreeCursor* cursor);
  void WriteDocumentStart(XmlTreeCursor* cursor);
  void WriteDoctype();
  void WriteText(XmlTreeCursor* cursor);
  void WriteCData(const uni_char* text, int32_t length);
  void WriteComment(const uni_char* text, int32_t length);
  void WriteProcessingInstruction(XmlTreeCursor* cursor);
  void WriteElementStart(XmlTreeCursor* cursor);
  // The start of an element whose attributes are all without namespace,
  // prefix or colon, and whose name needs no declaration, written straight
  // from the cursor; false with nothing written otherwise.
  bool WriteSettledElementStart(XmlTreeCursor* cursor, const XmlPrefixedName& name);
  void WriteXmlSpaceIfChanged(XmlTreeCursor* cursor, bool space_written);
  void WriteAttribute(const XmlPrefixedName& name, const uni_char* value);
  void WriteAttributeValue(const uni_char* value);

  // Output primitives; each raises on failure.
  void WriteMarkup(std::string_view text, bool break_before, bool break_after) {
    // Without pretty printing there are no breaks and no column to follow.
    if (!pretty_print_) {
      PutAscii(text);
      return;
    }
    WritePrettyMarkup(text, break_before, break_after);
  }
  void WritePrettyMarkup(std::string_view text, bool break_before, bool break_after);
  void WriteUnits(const uni_char* text, int32_t length);
  // Units the run wrote before, again.
  void WriteWritten(int32_t at, int32_t length);
  void WriteIndent();
  void WriteQuoted(const uni_char* text);
  void WriteCharRef(uint32_t code_point, bool decimal);
  void WriteQualifiedName(const XmlPrefixedName& name);
  void WriteName(const uni_char* name);
  void TrackColumn(const uni_char* text, int32_t length) noexcept;
  // Room for count more characters after the text written so far.
  void Grow(int32_t count);
  void PutAscii(std::string_view text) {
    const auto length = static_cast<int32_t>(text.size());
    if (length > out_capacity_ - out_length_) Grow(length);
    uni_char* at = out_ + out_length_;
    for (const char c : text) *at++ = static_cast<unsigned char>(c);
    out_length_ += length;
  }
  void PutChar(uni_char c) {
    if (out_length_ == out_capacity_) Grow(1);
    out_[out_length_++] = c;
  }
  // The longest prefix of the text that needs no reference (the tree's
  // Chars that the charset holds), written between prefix and suffix when
  // not empty; answers its length. A prefix opens a CDATA section.
  int32_t WriteValidRun(const char* prefix, const uni_char* text, int32_t count,
                        const char* suffix);
  int32_t EncodableLength(const uni_char* text, int32_t count);
  void WriteCharacterData(const uni_char* text, int32_t length, bool cdata, bool comment,
                          bool attribute);
  // Text or value characters without markup; unless check, only printable
  // ASCII, tab and line feed.
  void WriteRun(const uni_char* text, int32_t length, bool check);
  // A unit from U+0080 that is a Char of both versions, written as it is,
  // and that the charset holds.
  bool IsPlainWide(uni_char c) {
    return c >= 0xA0 && c < 0xD800 && c != 0x2028 && (!encoder_ || CharsetHolds(c));
  }
  // Whether the charset holds a unit outside the surrogates; asked of the
  // encoder once a unit. Raises STATUS_NO_MEMORY.
  bool CharsetHolds(uni_char c) {
    if (c < 256) return held_[c];
    const uint32_t bit = 1u << (c & 31);
    if (!(wide_bits_[c >> 5] & bit)) AskEncoder(c);
    return (wide_bits_[WIDE_WORDS + (c >> 5)] & bit) != 0;
  }
  void AskEncoder(uni_char c);
  // A Char of both versions written as a reference because the charset
  // lacks it.
  bool IsUnheldWide(uni_char c) {
    return encoder_ && c >= 0xA0 && c < 0xD800 && c != 0x2028 && !CharsetHolds(c);
  }
  [[noreturn]] void Fail(int32_t reason);
  // A colon in a name without URI or prefix, read as a prefix in scope.
  bool ResplitName(const XmlPrefixedName& name, XmlPrefixedName* split);

  TextBuffer* output_;
  XmlNsFixer fixer_;
  Own<XmlDeclInfo> declaration_;
  bool split_cdata_sections_ = true;
  bool fix_namespaces_ = true;
  bool discard_default_content_ = true;
  bool pretty_print_ = false;
  int32_t line_width_ = 80;
  bool decimal_references_ = false;
  bool write_xml_space_ = false;
  // 0 default, 1 preserve, as the output stands.
  int32_t space_state_ = 0;
  // Inside content whose white space is kept: no pretty-printing there.
  bool preserve_ = false;
  int32_t depth_ = 0;
  int32_t extra_indent_ = 0;
  int32_t column_ = 0;
  int32_t version_ = 0;
  // The "]" that the last text ended with, and where the output stood then.
  int32_t brackets_ = 0;
  int32_t brackets_end_ = -1;
  Own<CharsetEncoder> encoder_;
  char* scratch_ = nullptr;
  // Per unit of the Basic Multilingual Plane: a bit that the encoder was
  // asked, then a bit that it holds the unit.
  static constexpr int32_t WIDE_WORDS = 0x10000 / 32;
  uint32_t* wide_bits_ = nullptr;
  // Which of the first 256 characters the charset holds.
  bool held_[256] = {};
  // Whether it holds printable ASCII, tab and line feed.
  bool ascii_held_ = false;
  // A walk writes straight into the output's storage and tells the buffer
  // its length when it ends or must grow it.
  uni_char* out_ = nullptr;
  int32_t out_length_ = 0;
  int32_t out_capacity_ = 0;
  int32_t error_code_ = ERROR_NONE;
  XmlWalkStack<OpenElement> open_;
  UniString split_prefix_;
};
