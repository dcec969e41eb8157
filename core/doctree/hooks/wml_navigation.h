// What a deck's elements ask of the navigation that shows them: its WML
// context, made on the first deck, and the URL it shows, whose fragment
// names the shown card and whose host and path the deck's access element
// is checked against.
#pragma once

#include "core/base/status/status.h"

class UrlHandle;
class WmlContext;

class WmlNavigation {
 public:
  virtual ~WmlNavigation();
  // Null while the navigation has none.
  virtual WmlContext* GetWmlContext() = 0;
  // The context made for the navigation; STATUS_NO_MEMORY.
  virtual Status CreateWmlContext() = 0;
  // Null before anything is shown.
  virtual const UrlHandle* CurrentUrl() = 0;
  // The deck now loading comes from another origin than the last one: it
  // starts without the last one's variables.
  virtual bool LoadCrossesOrigin() = 0;
  // The window records the failure and answers what it made of it.
  virtual Status RaiseErrorStatus(Status status) = 0;
};
