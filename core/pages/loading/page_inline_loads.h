// PageInlineLoads: the inline loads of one page document: every image,
// sheet, script, plug-in and object data, icon and form seed its elements
// load. It decides whether a URL is loaded, keeps one inline URL record per
// URL in the page's table with one load record per element, counts the
// progress, reacts to the URLs' messages, holds loads back while the
// window is offline, tracks where images are drawn and tells the window of
// the security of what the page shows. Part of its page; core thread only.
#pragma once

#include <cstdint>

#include "core/base/messages/message_ids.h"
#include "core/base/status/status.h"
#include "core/doctree/loads/inline_load_host.h"
#include "core/doctree/loads/inline_url_record.h"
#include "core/pages/loading/page_inline_host.h"
#include "core/url/resource/url_handle.h"

class MarkupNode;
class MessageRouter;
class PageDocument;
class UniString;
class UrlRecord;

// Kinds of inline loads beyond the tree's own.
inline constexpr int32_t INLINE_KIND_SOUND = 4;
inline constexpr int32_t INLINE_KIND_PLUGIN = 16;
inline constexpr int32_t INLINE_KIND_SHEET = 64;
inline constexpr int32_t INLINE_KIND_ICON = 1024;
inline constexpr int32_t INLINE_KIND_FORM_SEED = 8192;

// Answers of LoadInline.
inline constexpr int32_t INLINE_LOAD_STARTED = 1;
inline constexpr int32_t INLINE_LOAD_PRESENT = 2;
inline constexpr int32_t INLINE_LOAD_REFUSED = STATUS_INLINE_REFUSED.Value();
inline constexpr int32_t INLINE_LOAD_NOT_MADE = STATUS_INLINE_NOT_LOADED.Value();

// A window's transfer totals: the document's own bytes beside its inline
// loads.
struct TransferTotals {
  int64_t expected_bytes = 0;
  int64_t loaded_bytes = 0;
  InlineProgressTotals inline_loads;
};

class PageInlineLoads : public InlineLoadDocument {
 public:
  explicit PageInlineLoads(PageDocument* page) noexcept : page_(page) {}
  ~PageInlineLoads() override;
  PageInlineLoads(const PageInlineLoads&) = delete;
  PageInlineLoads& operator=(const PageInlineLoads&) = delete;

  // Null: the neutral host.
  void SetHost(PageInlineHost* host) noexcept { host_ = host ? host : NeutralPageInlineHost(); }
  PageInlineHost* Host() const noexcept { return host_; }
  // Trusted code lifts the file: refusal for the next loads.
  void SetFileLoadsAllowed(bool allowed) noexcept { file_allowed_ = allowed; }

  // 1 started or in progress, 2 present (its data delivered at once),
  // -4096 not made, -4095 refused, -2 out of memory.
  int32_t LoadInline(const UrlHandle& url, int32_t kind, InlineLoadRecord* record,
                     MarkupNode* element, bool force, bool no_window_update, bool allow,
                     bool no_defer);
  bool CheckInlineLoad(const UrlHandle& url, int32_t kind, bool allow);
  // False when memory ran out.
  bool ProcessInlineProgress(InlineUrlRecord* url_record, InlineLoadRecord* record, bool abort);
  // Messages 47, 83, 85, 128, 131, 132 of inline URLs and 60; false for a
  // message that is not theirs.
  bool HandleMessage(MessageId id, MessageParam first, MessageParam second);
  int32_t LoadInlineWithListener(const UrlHandle& url, InlineDataListener* listener);
  void RemoveInlineLoadListener(const UrlHandle& url, InlineDataListener* listener);
  // The element's load of exactly that kind goes; a URL nothing loads or
  // listens to any more leaves the page and its load stops.
  void RemoveInlineLoad(const UrlHandle& url, MarkupNode* element, int32_t kind);
  // An element leaving the page takes its loads along: those its slots
  // hold, and with `every_url` its loads in every URL record. A URL left
  // without loads stops. True when that ended the page's last load.
  bool ForgetElement(MarkupNode* element, bool every_url);
  // With every inline load in, the page's load ends as when the last one
  // arrived.
  void EndWhenDone();
  // With by_record the URL record is the table's key; else the URL or,
  // for one counted loading, its redirect target matches.
  InlineUrlRecord* FindInlineUrlRecord(const UrlRecord* url, bool by_record);
  void TrimUnusedInlineUrls();
  void ClearInlineLoads();
  // Every counted load still arriving stops and is no longer counted; a
  // page that shows an image on its own keeps its load.
  void StopInlineLoads();
  // Images are turned off: every counted load of a URL only images use
  // stops and is no longer counted; the records stay, so turning images
  // on again loads them.
  void StopImageLoads();
  void UncountInlineUrl(InlineUrlRecord* url_record);
  void CountInlineUrl(InlineUrlRecord* url_record);
  void RecountInlineBytes(InlineUrlRecord* url_record);
  void RemoveInlineUrl(InlineUrlRecord* url_record);
  int32_t ReloadImages(bool first_only);
  int32_t ResetInlineCounters(bool reload);
  void ResumeOfflineInlineLoads();
  // STATUS_NO_MEMORY leaves no registration of the URL behind.
  Status SubscribeUrlMessages(const UrlRecord* url);
  void UnsubscribeUrlMessages(const UrlRecord* url);

  // Images: where they are drawn, which are visible.
  void SetInlineLoadPosition(MarkupNode* element, const InlinePaintRect& rect, bool background,
                             InlineLoadRecord* record);
  void UpdateImageVisibility(const InlinePaintRect& visible);
  void InvalidateImage(InlineLoadRecord* record);
  bool AreImagesDecoded();
  void PinInlineUrls(bool pin);

  void UpdateSecurityState();
  // 3 when the icon load started, 2 otherwise, -2 out of memory.
  int32_t StartIconLoad(const UrlHandle& icon, MarkupNode* element);
  const UrlHandle& GetIconUrl() const noexcept;
  bool AreInlineLoadsDone() const noexcept;
  InlineProgressTotals SumInlineProgress() const noexcept;
  TransferTotals SumTransferProgress() const noexcept;
  void UpdateWindowProgress();
  // Every placed image drawn again where it was (after a scroll).
  void ReplaceImages();
  // Drops the element records the next layout asks for again (all but
  // scripts, sheets, icons, form seed data and kind 16384; SVG content
  // keeps its own); the URL records and their counts stay.
  void DropLayoutRecords();
  // The inline URLs waiting for the window to go online.
  int32_t DetachedCount() const noexcept;

  // The URL's data as text, read whole through a reader for the router.
  static Status ReadUrlText(const UrlHandle& url, MessageRouter* router, UniString* out);

  // InlineLoadDocument.
  bool HasView() override;
  void GetViewPosition(int32_t* x, int32_t* y) override;
  void Invalidate(const InlinePaintRect& rect, bool now) override;
  [[nodiscard]] Status SendLoadEvent(MarkupNode* element, int32_t event_type) override;
  bool RaiseErrorStatus(Status status) override;
  ImageAnimationDriver* AttachAnimationDriver(InlineLoadRecord*, bool) override { return nullptr; }
  void DetachAnimationDriver(ImageAnimationDriver*, InlineLoadRecord*) override {}
  void OnRecordDecoded(ImageAnimationDriver*, InlineLoadRecord*) override {}
  void SetColorKeyOverlay(const InlinePaintRect&, bool) override {}
  MessageRouter* GetMessageRouter() override;
  void ContentChanged(MarkupNode* element) override;

 private:
  // Whether the element's load of the kind, the one a removal takes, holds
  // the page's layout while its sheet comes.
  static bool HoldsLayout(const InlineUrlRecord* url_record, const MarkupNode* element,
                          int32_t kind);
  void LetLayoutGo();
  // Message 134: the inline URLs of the moved URL take its target, are
  // filed and heard by it, and its image feeder follows.
  void FollowInlineRedirect(const UrlRecord* url);
  bool IsOfflineUnanswered();
  // The element's own image or background-image record.
  static InlineLoadRecord* ElementRecord(MarkupNode* element, int32_t kind);
  int32_t StartUrlLoad(const UrlHandle& url, bool force);
  int32_t CountedImageLoads();
  void AfterUrlSettled();
  bool DeliverSheet(InlineLoadRecord* record, const UrlHandle& url, bool loading);
  // An object element that waited for its data is laid out again.
  void ObjectDataArrived(MarkupNode* element, const UrlHandle& url, bool loading);
  Status RunScript(InlineLoadRecord* record, const UrlHandle& url);
  void DeleteInlineUrl(InlineUrlRecord* url_record);

  PageDocument* page_;
  PageInlineHost* host_ = NeutralPageInlineHost();
  // The icon's URL record while the icon's time-out is posted.
  const UrlRecord* icon_timeout_ = nullptr;
  bool file_allowed_ = false;
  // A load delivers data that was there when it was asked for.
  bool delivering_at_once_ = false;
};
