// BaseDocument: what every document shown in a window or a frame shares: its
// URL, scroll position and the size of the area it is seen through. It
// reaches its window, view, parent and router only through the navigation
// manager that shows it. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class BrowserWindow;
class TextBuffer;
class DocumentView;
class MessageRouter;
class NavigationManager;

inline constexpr int DOCUMENT_TYPE_INTERACTIVE = 1;
inline constexpr int DOCUMENT_TYPE_PAGE = 6;

class BaseDocument : public MessageListener {
 public:
  BaseDocument(NavigationManager* manager, const UrlHandle& url, int32_t view_width,
               int32_t view_height);
  BaseDocument(const BaseDocument&) = delete;
  BaseDocument& operator=(const BaseDocument&) = delete;
  ~BaseDocument() override;

  // The slots, in their order after the listener's.
  virtual int GetType() const = 0;
  virtual void SetScrollX(int32_t x, bool repaint_highlight, int32_t flags);
  virtual void SetScrollY(int32_t y, bool repaint_highlight, int32_t flags);
  virtual int32_t GetDocumentWidth() = 0;
  virtual int32_t GetLayoutWidth() = 0;
  // How far content reaches left of x = 0; never negative.
  virtual int32_t GetNegativeOverflow() = 0;
  virtual int32_t GetDocumentHeight() = 0;
  virtual int32_t GetLayoutHeight() = 0;
  // Null without a title.
  virtual const uni_char* GetTitle(TextBuffer* buffer);
  // Non-zero when the laid-out content was dropped; 0 when it cannot be
  // dropped now (scripts running).
  virtual int Undisplay(bool keep_data) = 0;
  virtual int32_t CopySelectedText(uni_char* buffer, int32_t size) = 0;
  virtual int32_t GetSelectedTextLength() = 0;
  virtual bool HasSelection() = 0;
  virtual void ClearSelection(bool flag, bool also_find) = 0;
  virtual void SetActiveFrame() {}
  virtual int HasFrameset() { return 0; }
  virtual BaseDocument* GetInteractiveDocument() { return nullptr; }
  virtual int QueryActiveFrame(int32_t, int32_t, int32_t) { return -1; }
  virtual void UpdateSecurityState() = 0;

  // The interactive side answers these; they follow the slots.
  // True while an element is highlighted or hovered.
  virtual bool HasHighlightOrHover() { return false; }
  // The page an interactive document belongs to.
  virtual BaseDocument* GetOwnerPage() { return nullptr; }

  NavigationManager* GetNavigationManager() const { return navigation_manager_; }
  // Cleared while the document is torn down.
  void DetachNavigationManager() { navigation_manager_ = nullptr; }
  BrowserWindow* GetWindow() const;
  DocumentView* GetDocumentView() const;
  BaseDocument* GetParentDocument() const;
  MessageRouter* GetMessageRouter() const;
  bool IsTopLevel() const;

  const UrlHandle& GetUrl() const { return url_; }
  Status GetUrlString(UniString* out) const;
  BaseDocument* GetTopDocument();
  void FocusView(int reason);
  // An empty selection leaves out as it was.
  Status GetSelectedText(UniString* out);
  bool SuppressesExternalEmbed(int inline_url_type, bool document_url_flag,
                               const UrlHandle& document_url);

  int32_t ScrollX() const { return scroll_x_; }
  int32_t ScrollY() const { return scroll_y_; }
  // The view moved itself (to a kept position, or kept inside its content):
  // the document's position follows without scrolling it again.
  void FollowViewPosition(int32_t x, int32_t y) {
    scroll_x_ = x;
    scroll_y_ = y;
  }
  int32_t GetViewWidth() const { return view_width_; }
  int32_t GetViewHeight() const { return view_height_; }
  void SetViewArea(int32_t width, int32_t height) {
    view_width_ = width;
    view_height_ = height;
  }

 protected:
  uint32_t ReservedWord() const { return reserved_; }
  void SetReservedWord(uint32_t word) { reserved_ = word; }
  UrlPin& SecondPin() { return second_pin_; }
  // The document shows another URL from now on (a reload of a new URL, a
  // script that sets the location).
  void SetUrl(const UrlHandle& url);

 private:
  NavigationManager* navigation_manager_;
  int32_t view_width_;
  int32_t view_height_;
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
  uint32_t reserved_ = 0;
  UrlPin url_pin_;
  UrlHandle url_;
  UrlPin second_pin_;
};
