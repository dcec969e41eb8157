// The page that stands for a failed load: written into the URL itself, so
// the window shows it where the document would have been.
#pragma once

#include "core/base/status/status.h"

class UrlHandle;

// The embedding's own error pages, an optional object of the URL service.
class ErrorPageProvider {
 public:
  virtual ~ErrorPageProvider() = default;
  // True when it shows the error for the URL itself.
  virtual bool HandlesErrorPage(const UrlHandle& url, int error) = 0;
};

// Unless the provider (may be null) handles it: the URL's data is dropped
// (readers keep what they read) and a page for the error written in its
// place: the error's text from the language file (a network code is its
// own id, a cache code has one of its own; "Error" and the number without
// one) as title and heading, and the URL without its credentials, escaped.
// The page runs no script (integer 45) and is loaded when this returns.
// STATUS_NOT_ALLOWED while the URL loads or for an empty URL;
// STATUS_NO_MEMORY, with no data left and the load state failed.
Status WriteErrorPage(const UrlHandle& url, int error, ErrorPageProvider* provider);
