// XmlContentSink: the base of consumers that want elements, attributes and
// text rather than tokens. It keeps, per document or external entity, the
// namespace declarations in scope and the xml:space, xml:lang and xml:base
// values. XmlContentSinkAdapter is the token handler that turns a parse's
// tokens into the sink's events.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_ns_binding.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_token.h"
#include "core/xml/xml_url.h"

class XmlDeclInfo;

// An xml:space, xml:lang or xml:base value in scope from its level on.
struct XmlScopedAttribute {
  enum Kind : int32_t { KIND_SPACE = 0, KIND_LANG = 1, KIND_BASE = 2 };

  Own<XmlScopedAttribute> enclosing;
  Kind kind = KIND_SPACE;
  // 0 default, 1 preserve.
  int32_t space = 0;
  UniString language;
  // The value resolved against the base in scope.
  XmlUrl base;
  int32_t level = 0;
};

// One document or external entity being read.
struct XmlEntityContext {
  XmlEntityContext() noexcept = default;
  XmlEntityContext(const XmlEntityContext&) = delete;
  XmlEntityContext& operator=(const XmlEntityContext&) = delete;
  ~XmlEntityContext() { XmlNsBinding::Release(bindings); }

  Own<XmlEntityContext> enclosing;
  // 0 for 1.0, 1 for 1.1.
  int32_t version = 0;
  XmlNsBinding* bindings = nullptr;
  // Innermost first.
  Own<XmlScopedAttribute> attributes;
  XmlUrl url;
  int32_t level = 0;
};

class XmlContentSink {
 public:
  enum CharactersKind : int32_t { CHARACTERS_TEXT = 0, CHARACTERS_WHITESPACE = 1, CHARACTERS_CDATA = 2 };

  // xml:base values resolve through the service (null: they are ignored).
  explicit XmlContentSink(XmlUrlService* urls) noexcept : urls_(urls) {}
  XmlContentSink(const XmlContentSink&) = delete;
  XmlContentSink& operator=(const XmlContentSink&) = delete;

  // Every handler does nothing by default; an error status ends the parse
  // (STATUS_NO_MEMORY as out of memory).
  virtual Status StartEntity(const XmlUrl& url, const XmlDeclInfo* info, bool external);
  // skip: the element's content is not wanted.
  virtual Status StartElement(const XmlQName& name, bool target, bool* skip);
  virtual Status Attribute(const XmlTokenAttribute& attribute, const uni_char* value, int32_t length, bool specified,
                           bool id);
  virtual Status EndAttributes();
  virtual Status Characters(CharactersKind kind, const uni_char* text, int32_t length);
  virtual Status ProcessingInstruction(const uni_char* target, int32_t target_length, const uni_char* data,
                                       int32_t data_length);
  // suspend: the parse pauses after this element; stop: everything after
  // it is ignored.
  virtual Status EndElement(bool* suspend, bool* stop);
  virtual void SetResumeHandle(XmlReaderResume* resume) { resume_ = resume; }
  // Also at the end of the document.
  virtual Status EndEntity();
  virtual void ParseFailed();
  virtual void SetPosition(const XmlRange& range) { position_ = range; }
  // Pops every context.
  virtual ~XmlContentSink();

  // A new innermost context with the record's version and, with inherit,
  // the enclosing context's bindings. STATUS_OK or STATUS_NO_MEMORY.
  Status PushEntityContext(const XmlUrl& url, const XmlDeclInfo* info, bool inherit) noexcept;
  void PopEntityContext() noexcept;
  void EnterElement() noexcept;
  // Drops what the element declared and set.
  void LeaveElement() noexcept;
  // Namespace declarations and the xml attributes; others are ignored.
  // STATUS_OK, STATUS_ERROR for a declaration that breaks the rules on
  // reserved prefixes, STATUS_NO_MEMORY.
  Status HandleAttribute(const XmlQName& name, const uni_char* value, int32_t length) noexcept;

  int32_t GetXmlVersion() const noexcept { return context_ ? context_->version : 0; }
  const XmlNsBinding* GetNamespaceDecl() const noexcept { return context_ ? context_->bindings : nullptr; }
  // 0 default, 1 preserve.
  int32_t GetXmlSpace(int32_t default_value) const noexcept;
  const uni_char* GetXmlLang() const noexcept;
  // The innermost xml:base, else the context's URL.
  XmlUrl GetCurrentUrl() const noexcept;
  XmlReaderResume* ResumeHandle() const noexcept { return resume_; }
  const XmlRange& Position() const noexcept { return position_; }
  XmlUrlService* Urls() const noexcept { return urls_; }

 private:
  const XmlScopedAttribute* Innermost(XmlScopedAttribute::Kind kind) const noexcept;
  Status AddScoped(Own<XmlScopedAttribute> entry) noexcept;

  XmlUrlService* urls_;
  Own<XmlEntityContext> context_;
  XmlReaderResume* resume_ = nullptr;
  XmlRange position_;
};

// The token handler that reports a parse to a content sink.
class XmlContentSinkAdapter : public XmlTokenSink {
 public:
  // target_id names the target element by its ID value; null makes the
  // first element the target. STATUS_OK or STATUS_NO_MEMORY.
  static Status Make(Own<XmlContentSinkAdapter>* result, XmlContentSink* sink, const uni_char* target_id);

  explicit XmlContentSinkAdapter(XmlContentSink* sink) noexcept : sink_(sink) {}

  Result HandleToken(XmlToken* token) override;
  void ParseEnded(XmlReader* reader) override;
  void Suspended(XmlReaderResume* resume) override;

 private:
  Status HandleTag(XmlToken* token, bool* suspend_parse);
  Status NoteEntity(XmlToken* token);
  bool IsTarget(const XmlToken& token) noexcept;
  Status ReportText(XmlToken* token, XmlContentSink::CharactersKind kind);

  XmlContentSink* sink_;
  bool target_found_ = false;
  bool has_target_id_ = false;
  UniString target_id_;
  int32_t skip_depth_ = 0;
  bool stopped_ = false;
  bool content_started_ = false;
  bool reported_ = false;
  UniString last_url_;
  int32_t last_sources_ = 0;
  XmlReaderResume* resume_ = nullptr;
  // A suspension asked for before the resume object was known.
  bool hand_resume_ = false;
};
