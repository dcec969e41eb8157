// A response kept as a sequence of parts (a multipart body): readers of
// the URL take the parts one after another. The network layer fills it.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class MessageRouter;
class UrlReader;

class UrlPartStore {
 public:
  virtual ~UrlPartStore() = default;
  // A reader over the next part; *out stays empty when none waits.
  virtual Status CreatePartReader(MessageRouter* handler, Own<UrlReader>* out) = 0;
  // Parts still wait for readers: the store marks the URL loaded when the
  // last of them is taken, so the end of the transfer leaves that to it.
  virtual bool PartsWaiting() const noexcept = 0;
};
