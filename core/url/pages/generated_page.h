// GeneratedPage: an internal page written into a URL's generated data in
// one of four forms. The head names the text direction, the title, the
// style sheet and the viewport; texts given to it are escaped as markup.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/url/model/escapes.h"
#include "core/url/resource/url_handle.h"

class DiskCache;

inline constexpr int PAGE_FORM_HTML4_STRICT = 0;
inline constexpr int PAGE_FORM_HTML4_TRANSITIONAL = 1;
inline constexpr int PAGE_FORM_HTML = 2;
inline constexpr int PAGE_FORM_XHTML_BASIC = 3;

class GeneratedPage : public GeneratedPageWriter {
 public:
  // rtl: the language is written right to left.
  GeneratedPage(const UrlHandle& target, int form, bool rtl = false) noexcept
      : target_(target), form_(form), rtl_(rtl) {}
  ~GeneratedPage() override = default;

  const UrlHandle& Target() const noexcept { return target_; }
  // The style sheet the head links to (empty: none); before WriteHead.
  void SetStyleSheet(std::u16string_view url) noexcept { style_sheet_ = url; }

  // The document type, the root and the head up to the title and links.
  Status WriteHead(std::u16string_view title) override;
  // Closes the head, opens the body (with the element id when given) and
  // writes the heading when there is one.
  Status WriteBodyStart(std::u16string_view heading) override;
  Status WriteBodyStart(std::u16string_view heading, std::u16string_view element_id);
  Status Append(std::u16string_view markup) override;
  // Text escaped as markup.
  Status AppendText(std::u16string_view text);
  // The number in decimal digits.
  Status AppendNumber(int64_t value);
  Status WriteListStart();
  Status WriteListItem(std::u16string_view text);
  Status WriteListEnd();
  Status WriteAddress(std::u16string_view text);
  // "</body></html>", then the data is finished and loaded.
  Status WriteEnd() override;

 private:
  UrlHandle target_;
  int form_;
  bool rtl_;
  std::u16string_view style_sheet_;
};

// A paragraph with a link to the target (its name escaped as markup in
// the text and the href).
Status WriteRedirectPage(GeneratedPage* page, std::u16string_view title, std::u16string_view target);

// The "nimbo:cache" listing: a row per stored URL with its link, MIME type
// and size, then the total.
Status WriteCachePage(GeneratedPage* page, const DiskCache& cache, std::u16string_view title);
