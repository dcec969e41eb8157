// What a meta element says to the page while it loads: description,
// viewport, cookies, the character set (which may have the page decoded
// again), cache directives, a refresh, and link headers, which become link
// elements of their own (origin 5). What lies above the tree (the page's
// decoder, its window, the cookie store) is MetaHost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/status/status.h"

class MarkupDocState;
class MarkupNode;
class UrlHandle;

// The page document, as meta elements reach it; not owned.
class MetaHost {
 public:
  virtual ~MetaHost();
  // The charset the page's decoder reads with; null when it has no decoder.
  virtual const char* DecoderCharset() = 0;
  virtual void StopCharsetDetection() = 0;
  // The "Force Encoding" display preference; empty when unset.
  virtual std::string_view ForcedEncoding() = 0;
  // The window's type.
  virtual int32_t WindowType() = 0;
  virtual void SetViewportMeta(std::u16string_view content) = 0;
  // The cookie store takes the text for the URL; what it raises is answered.
  virtual Status SetCookie(const UrlHandle& url, std::string_view text) = 0;
  // A meta charset differs from the decoder's: the page is decoded again
  // from the data it has stored, with the URL's new charset, into a new
  // document. The request is never sent again (a POST would be repeated).
  virtual void DecodeStoredDataAgain() = 0;
};

// The parts of a refresh content. Seconds -1: the content is no refresh.
struct RefreshContent {
  int32_t seconds = -1;
  bool has_url = false;
  // In 8-bit characters, tabs and enclosing quotes gone, split at '#'.
  std::string url;
  bool has_fragment = false;
  std::string fragment;
};
// Leading white space, a decimal number (or '.'), then an optional URL
// part ("; url=..." or plain text after the delimiter).
RefreshContent ParseRefreshContent(std::u16string_view content);

// One link header: the href text and the parameters taken (absent ones
// are null views with has_* false).
struct LinkHeader {
  std::u16string_view href;
  std::u16string_view type;
  std::u16string_view rel;
  std::u16string_view media;
  bool has_type = false;
  bool has_rel = false;
  bool has_media = false;
};
class LinkHeaderReader {
 public:
  explicit LinkHeaderReader(std::u16string_view content) noexcept : text_(content) {}
  // The next link header of the sequence; false at its end.
  bool Next(LinkHeader* out) noexcept;

 private:
  std::u16string_view text_;
  size_t at_ = 0;
};

// The charset parameter's value of a content-type text, in 8-bit
// characters; false without one, and when memory ran out (out_of_memory,
// when given, then set).
bool ContentTypeCharset(std::u16string_view content, std::string* out, bool* out_of_memory = nullptr);

// 1, or 0 when the meta element declares a charset other than the one the
// page is decoded with (the URL's and the state's charset then hold the new
// one). Out of memory is recorded in the state and never changes the
// answer. The host may be null. Handled again (after a change), a link
// header whose link the parent still holds makes no second one.
int32_t HandleMetaElement(MarkupNode* meta, MarkupDocState* state, MarkupNode* parent,
                          MetaHost* host, bool again = false) noexcept;

// Removes the link elements made from link headers (origin 5) in the
// element's subtree, deleting each that nothing else refers to.
void RemoveHeaderLinks(MarkupNode* element, MarkupDocState* state) noexcept;

// Window types in which a refresh is ignored.
bool WindowIgnoresRefresh(int32_t window_type) noexcept;
