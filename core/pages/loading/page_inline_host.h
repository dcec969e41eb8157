// What a page's inline loads ask of the window that shows the page and of
// the element code above the tree: the window's online state, security
// state, progress and icon, and what becomes of a loaded sheet, plug-in
// data, object data or form seed. The windows and element code fill it;
// until then a host with neutral answers stands in (online, nothing met
// before, no plug-in handlers, nothing applied).
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class MarkupNode;
class PageDocument;
class UniString;

// What the user said about going online while the window is offline.
inline constexpr int32_t ONLINE_NOT_ASKED = 0;
inline constexpr int32_t ONLINE_ASKED = 1;
inline constexpr int32_t ONLINE_DECLINED = 2;

// The four progress counters of a document and its frames, summed.
struct InlineProgressTotals {
  int64_t loads_started = 0;
  int64_t bytes_expected = 0;
  int64_t loads_done = 0;
  int64_t bytes_loaded = 0;
};

class PageInlineHost {
 public:
  virtual ~PageInlineHost();

  // The window.
  virtual bool IsOffline() { return false; }
  virtual int32_t OnlineAnswer() { return ONLINE_NOT_ASKED; }
  // Asks once; the answer comes with the window's online-state change.
  virtual void AskToGoOnline() {}
  // The window met the URL during its current load.
  virtual bool WasRequestedThisLoad(const UrlHandle&) { return false; }
  virtual void RecordRequested(const UrlHandle&) {}
  // The window keeps the lowest level it is told.
  virtual void SetSecurityState(int32_t, const UniString*) {}
  virtual void SetLoadingRuns() {}
  virtual void UpdateProgress(const InlineProgressTotals&) {}
  virtual void UpdateIcon(const UrlHandle&) {}
  // A further window flag that bars plug-ins.
  virtual bool BarsPlugins() { return false; }
  // The navigation manager's two reload words, as bits 1 and 2.
  virtual int32_t ReloadWords() { return 0; }

  // The MIME handler list for plug-in data and object data: true when the
  // element's type (or "*") has a handler or needs none; the content code
  // of a type the list knows, else the code given.
  virtual bool HasPluginHandler(MarkupNode*, const UrlHandle&) { return false; }
  virtual int32_t ObjectContentCode(MarkupNode*, int32_t code) { return code; }

  // The element code: a sheet that arrived whole (status 200 or 304), which
  // the page has given to its element, is applied and its "load" event sent.
  virtual Status ApplyStyleSheet(MarkupNode*, const UrlHandle&) { return STATUS_OK; }
  virtual void PluginDataArrived(MarkupNode*, const UrlHandle&, bool) {}
  virtual void ObjectDataArrived(MarkupNode*, const UrlHandle&, bool) {}
  virtual Status ApplyFormSeed(MarkupNode*, const UrlHandle&, bool) { return STATUS_OK; }
  // The element's image changed (its box is told; the element made dirty
  // when with size).
  virtual void ImageChanged(MarkupNode*, bool) {}
  // A javascript: URL runs in the page (by default in the page's own
  // script environment): STATUS_OK or its failure.
  virtual Status RunScriptUrl(PageDocument* page, const UrlHandle& url);
};

// The host used when none is set.
PageInlineHost* NeutralPageInlineHost() noexcept;
