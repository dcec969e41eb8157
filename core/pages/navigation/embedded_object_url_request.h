// EmbeddedObjectUrlRequest: an embedded object (a plug-in) that asks the
// window of its page to open a URL, posted as the first parameter of
// message 22. The plug-in layer makes these; the program has none yet.
//
// Threads: the core thread. The poster keeps the object alive until the
// message is handled.
#pragma once

#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class EmbeddedObjectUrlRequest {
 public:
  virtual ~EmbeddedObjectUrlRequest() = default;
  // The URL the object asks for; an error when it has none.
  virtual Status GetUrl(UrlHandle* out) = 0;
  // The URL of the document holding the object: the open is that
  // document's request.
  virtual UrlHandle GetDocumentUrl() = 0;
  // Whether the plug-in layer reports a user's gesture behind the request.
  virtual bool HasUserGesture() = 0;
};
