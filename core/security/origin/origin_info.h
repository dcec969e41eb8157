// The two parties of an origin check, and what the checker reads of the
// script runtimes and documents that stand above the security layer: they
// fill these interfaces. An OriginInfo borrows everything it names; the
// caller keeps it alive for the one check. Core thread only.
#pragma once

#include <string_view>

#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class OriginDocument;

// A page's script runtime as the checker sees it.
class OriginRuntime {
 public:
  virtual ~OriginRuntime() = default;
  // The URL of its document; empty when it has none.
  virtual UrlHandle Url() const = 0;
  // Its domain: its document's host name, or the shorter one a script set;
  // empty when it has none.
  virtual std::u16string_view Domain() const = 0;
  // Whether a script set the domain through the document.
  virtual bool DomainSetByScript() const = 0;
  // Nothing grants a runtime full access yet.
  virtual bool FullAccess() const { return false; }
  // Null when it has no document.
  virtual OriginDocument* Document() const = 0;
  // A request under the document's own rules for its domain; the runtime
  // refuses what they refuse.
  virtual void SetDomain(std::u16string_view domain) = 0;
};

// A document as the checker sees it.
class OriginDocument {
 public:
  virtual ~OriginDocument() = default;
  virtual UrlHandle Url() const = 0;
  // Null without one.
  virtual OriginRuntime* Runtime() const = 0;
  // The document of the frame it lies in, or null.
  virtual OriginDocument* ParentDocument() const = 0;
  // The current document of the window that opened its window while the
  // opener link stands, or null; and the URL the opener showed then.
  virtual OriginDocument* OpenerDocument() const = 0;
  virtual UrlHandle OpenerUrl() const = 0;
  // The current URL of its navigation (for a javascript: document).
  virtual UrlHandle NavigationUrl() const = 0;
  // The document takes the URL as its own.
  virtual void AdoptUrl(const UrlHandle& url) = 0;
};

class OriginInfo {
 public:
  OriginInfo() = default;
  virtual ~OriginInfo() = default;
  // A copy points at its own held URL.
  OriginInfo(const OriginInfo& other);
  OriginInfo& operator=(const OriginInfo& other);

  static OriginInfo FromDocument(OriginDocument* document);
  static OriginInfo FromWindow(OriginRuntime* runtime);
  static OriginInfo FromUrl(const UrlHandle* url);
  static OriginInfo FromUrlPair(const UrlHandle* url, const UrlHandle* second_url);
  static OriginInfo FromUrlAndContext(const UrlHandle* url, const char* charset);
  void SetScriptText(const uni_char* text) { script_text_ = text; }

  const char* Charset() const { return charset_; }
  const UrlHandle* Url() const { return url_; }
  const UrlHandle* SecondUrl() const { return second_url_; }
  const uni_char* ScriptText() const { return script_text_; }
  OriginRuntime* Runtime() const { return runtime_; }

 private:
  const char* charset_ = nullptr;
  const UrlHandle* url_ = nullptr;
  const UrlHandle* second_url_ = nullptr;
  const uni_char* script_text_ = nullptr;
  OriginRuntime* runtime_ = nullptr;
  // The document's or runtime's URL, held for the check when it came from
  // one.
  UrlHandle held_url_;
};
