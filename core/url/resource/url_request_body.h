// What a URL's request and mail bodies are made of, as the URL layer sees
// them: the network layer's body parts and the mail layer's body elements
// derive from UrlBodyElement, and their information records take them.
#pragma once

#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class UrlBodyElement {
 public:
  virtual ~UrlBodyElement() = default;
};

// Implemented by the HTTP information record.
class UrlRequestBodyHolder {
 public:
  virtual ~UrlRequestBodyHolder() = default;
  // The body text; with includes_headers it starts with header lines.
  // new_data: the body differs from the one sent before.
  virtual Status SetRequestBody(std::string_view body, bool new_data, bool includes_headers) = 0;
  virtual Status SetRequestBodyElement(Own<UrlBodyElement> element, bool new_data) = 0;
};

// Implemented by the mailto record.
class UrlMailBodyHolder {
 public:
  virtual ~UrlMailBodyHolder() = default;
  virtual Status SetMailBodyElement(Own<UrlBodyElement> element) = 0;
};
