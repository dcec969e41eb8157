// ElementUrlItem: a URL an element refers to, with a word, kept in a list
// attribute of the element; the URL is held while the item lives.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/url/resource/url_handle.h"

class ElementUrlItem : public ListItem {
 public:
  ElementUrlItem(const UrlHandle& url, int32_t word) noexcept : url_(url), word_(word) {}
  const UrlHandle& Url() const noexcept { return url_; }
  int32_t Word() const noexcept { return word_; }

 private:
  UrlHandle url_;
  int32_t word_;
};
