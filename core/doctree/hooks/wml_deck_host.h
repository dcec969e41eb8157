// What the navigation that shows WML decks gives its deck window: the
// router the card timer and tasks post to, the shown document, its history
// and its pending load. Filled by the navigation above the tree.
#pragma once

#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class MarkupDocState;
class MessageRouter;
class PageDocumentView;

class WmlDeckHost {
 public:
  virtual ~WmlDeckHost();
  // Null without one: no timer runs and no task is sent.
  virtual MessageRouter* Router() = 0;
  // The shown document's parse state and view; null without them.
  virtual MarkupDocState* CurrentDocumentState() = 0;
  virtual PageDocumentView* CurrentView() = 0;
  // The URL of the document shown or now loading; null before any.
  virtual const UrlHandle* CurrentUrl() = 0;
  // The history entry's URL before the current one; empty for none.
  virtual UrlHandle PreviousUrl() = 0;
  // The URL waits as the next load, the current URL its referrer; the
  // window's open message starts it. STATUS_NO_MEMORY.
  virtual Status SetPendingLoad(const UrlHandle& url, bool user_initiated) = 0;
  // Access to the shown card was refused: the window says so.
  virtual void AccessRefused() = 0;
  // A card asked for a new context: the history behind it goes.
  virtual void ClearHistoryBehind() = 0;
  // The window records the failure and answers what it made of it.
  virtual Status RaiseErrorStatus(Status status) = 0;
};
