// MarkupDocState: the parse state of one document, as the element code reads
// it while the tree is built. The document itself lies above the tree and is
// reached through MarkupDocStateOwner.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/encodings/charsets/script_families.h"
#include "core/url/url_handle.h"

class MarkupEnvironment;
struct AttributeUrlDocument;

class MarkupNode;

class MarkupDocStateOwner {
 public:
  virtual ~MarkupDocStateOwner();
  virtual const UrlHandle& GetUrl() const = 0;
  virtual bool IsXmlDocument() const = 0;
  virtual bool IsWmlDocument() const = 0;
};

class MarkupDocState {
 public:
  static constexpr int32_t DEFAULT_BASEFONT_SIZE = 3;

  MarkupDocState() noexcept = default;
  MarkupDocState(const MarkupDocState&) = delete;
  MarkupDocState& operator=(const MarkupDocState&) = delete;

  bool OutOfMemory() const noexcept { return out_of_memory_; }
  void SetOutOfMemory() noexcept { out_of_memory_ = true; }

  // The URL that URL attributes resolve against; empty when none.
  const UrlHandle& GetBaseUrl() const noexcept { return base_url_; }
  // An empty handle removes the base.
  void SetBaseHref(const UrlHandle& url) noexcept { base_url_ = url; }
  // The document's own URL, for a state without a document.
  void SetBaseUrl(const UrlHandle& url) noexcept { fallback_url_ = url; }
  // The owning document's URL, else the fallback URL.
  const UrlHandle& GetDocumentUrl() const noexcept {
    return document_ ? document_->GetUrl() : fallback_url_;
  }

  // Not owned; null detaches.
  void SetOwner(MarkupDocStateOwner* document) noexcept { document_ = document; }
  MarkupDocStateOwner* Owner() const noexcept { return document_; }
  bool IsXmlDocument() const noexcept { return document_ && document_->IsXmlDocument(); }
  bool IsWmlDocument() const noexcept { return document_ && document_->IsWmlDocument(); }

  // 1 to 7.
  int32_t BasefontSize() const noexcept { return basefont_size_; }
  void SetBasefontSize(int32_t size) noexcept {
    basefont_size_ = size < 1 ? 1 : size > 7 ? 7 : size;
  }

  int32_t FormControlCount() const noexcept { return form_control_count_; }
  void SetFormControlCount(int32_t count) noexcept { form_control_count_ = count; }
  int32_t ObjectCount() const noexcept { return object_count_; }
  void CountObject() noexcept { ++object_count_; }
  // Not owned.
  MarkupNode* CurrentForm() const noexcept { return current_form_; }
  void SetCurrentForm(MarkupNode* form) noexcept { current_form_ = form; }

  bool HasContent() const noexcept { return has_content_; }
  void SetHasContent() noexcept { has_content_ = true; }

  bool RunScripts() const noexcept { return run_scripts_; }
  void SetRunScripts(bool run) noexcept { run_scripts_ = run; }

  // Null until set.
  const char* CharacterSet() const noexcept { return charset_.get(); }
  // Keeps a copy and its script family; "iso-8859-8" (exactly) clears the
  // page layout's flag. STATUS_NO_MEMORY also marks the state out of memory.
  Status SetCharacterSet(std::string_view name);
  // The writing-system family of the charset, unless it has none.
  void SetScriptFamily(const char* charset) noexcept;
  // SCRIPT_FAMILY_OTHER until a charset with a family is set.
  int32_t ScriptFamily() const noexcept { return script_family_; }

  bool IsXhtml() const noexcept { return xhtml_; }
  void SetXhtml(bool xhtml) noexcept { xhtml_ = xhtml; }

  bool StandardsMode() const noexcept { return standards_mode_; }
  void SetStandardsMode(bool standards) noexcept { standards_mode_ = standards; }

  // What the document above gives attribute parsing; not owned, null when
  // there is none.
  MarkupEnvironment* Environment() const noexcept { return environment_; }
  void SetEnvironment(MarkupEnvironment* environment) noexcept { environment_ = environment; }
  // What URL cleaning reads: the charset (UTF-8 until one is set) and
  // whether the document is a file.
  void FillAttributeUrlDocument(AttributeUrlDocument* document) const noexcept;

 private:
  bool out_of_memory_ = false;
  UrlHandle base_url_;
  UrlHandle fallback_url_;
  MarkupDocStateOwner* document_ = nullptr;
  int32_t basefont_size_ = DEFAULT_BASEFONT_SIZE;
  int32_t form_control_count_ = 0;
  int32_t object_count_ = 0;
  MarkupNode* current_form_ = nullptr;
  bool has_content_ = false;
  bool run_scripts_ = true;
  Own<char[]> charset_;
  int32_t script_family_ = SCRIPT_FAMILY_OTHER;
  bool xhtml_ = false;
  bool standards_mode_ = false;
  MarkupEnvironment* environment_ = nullptr;
};
