// The page that stands for a failed load: written into the URL itself, so
// the window shows it where the document would have been.
#pragma once

#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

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

// What a window's failed load becomes once the host did not take the
// error for itself.
enum class LoadErrorDisplay {
  NOT_REPORTED,  // the user declined, no network, a failed revalidation, or the form the error asks for
  BY_PROVIDER,   // the embedding's provider shows it
  ERROR_PAGE,    // the error page stands in the target: the target is shown
  LOADED_DATA,   // what was loaded is shown; the error goes to the console
};
// The error target is the loading URL's redirect target, else the loading
// URL. An error page is written into it when nothing was loaded, for
// failed server authentication, or for a body that was to be sent again
// on a trusted page (integers 16 and 11); its content code becomes HTML.
// A failure to write the page is answered with *shown LOADED_DATA.
Status ShowLoadError(const UrlHandle& loading, int error, bool revalidating, ErrorPageProvider* provider,
                     LoadErrorDisplay* shown, UrlHandle* target);
