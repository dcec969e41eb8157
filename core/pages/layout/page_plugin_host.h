// PagePluginHost: what the plug-in and ActiveX contents of one page's boxes
// ask of the page: its preferences and URL facts by the page's host, the
// status line of its window, and the plug-in windows of its document view.
//
// The contents read one global document host: the page's layout hosts put
// this one in place whenever they are installed, and the calls that reach
// contents outside a pass (events, the view's scrolls, the boxes' release)
// put it in place for their length (Scope). The page's layout hosts own it.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/containers/ptr_vector.h"
#include "core/display/view/view_hosts.h"
#include "core/layout/replaced/plugin_content_host.h"

class DocumentView;
class MarkupNode;
class PageDocument;

class PagePluginHost final : public PluginDocumentHost, public ViewScrollListener {
 public:
  explicit PagePluginHost(PageDocument* page) noexcept : page_(page) {}
  ~PagePluginHost() override;
  PagePluginHost(const PagePluginHost&) = delete;
  PagePluginHost& operator=(const PagePluginHost&) = delete;

  // The contents' document host becomes this page's, the other services
  // staying as the program installed them.
  void Install() noexcept;
  // The document host goes if it is this page's.
  void Uninstall() noexcept;
  bool IsInstalled() const noexcept;

  // This page's host for the scope's length; the one before comes back.
  class Scope {
   public:
    explicit Scope(PagePluginHost* host) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    PluginDocumentHost* before_;
  };

  // The plug-in windows of the tree's contents are hidden while a pass
  // moves their boxes; painting shows them where they went.
  void HideWindows(MarkupNode* root) noexcept;
  // The element's alone, when its content is a plug-in's.
  void HideWindow(MarkupNode* element) noexcept;
  // Windows made through this host and not destroyed yet.
  int32_t WindowCount() const noexcept { return windows_; }

  // The element's plug-in content gets a pointer event of the page: the
  // point in the page's document units.
  [[nodiscard]] Status SendEvent(MarkupNode* element, int32_t type, int32_t x, int32_t y,
                                 uint32_t buttons, uint32_t modifiers) noexcept;

  // PluginDocumentHost.
  bool PluginsEnabled() override;
  bool ScriptingEnabled() override;
  bool WindowBarsPlugins() override;
  bool IsBeingDiscarded() override;
  bool IsFullPagePluginDocument() override;
  bool BackgroundSoundsEnabled() override;
  [[nodiscard]] Status ResolveUrl(std::u16string_view text, UniString* out) override;
  [[nodiscard]] Status GetBaseUrl(UniString* out) override;
  [[nodiscard]] Status GetDataUrl(MarkupNode* element, UniString* out) override;
  [[nodiscard]] Status GetUrlFacts(std::u16string_view url, PluginUrlFacts* out) override;
  [[nodiscard]] Status GetFinalTarget(std::u16string_view url, UniString* out) override;
  [[nodiscard]] Status MoveToDiskCache(std::u16string_view url, UniString* file) override;
  void RemoveInlineLoad(MarkupNode* element) override;
  // No script binding knows plug-ins yet: nothing to register.
  [[nodiscard]] Status RegisterScriptablePlugin(MarkupNode*) override { return STATUS_OK; }
  void SetStatusMessage(std::u16string_view text) override;
  bool HasView() override;
  int32_t ToScreen(int32_t value) override;
  void GetScrollPosition(int32_t* x, int32_t* y) override;
  int32_t CreatePluginWindow(NativeChildWindow** out, int32_t x, int32_t y, int32_t width,
                             int32_t height, bool windowless) override;
  void ShowPluginWindow(NativeChildWindow* window, bool show) override;
  void MovePluginWindow(NativeChildWindow* window, int32_t x, int32_t y, int32_t width,
                        int32_t height, bool set_position) override;
  void SetPluginWindowDetached(NativeChildWindow* window, bool detached) override;
  void DestroyPluginWindow(NativeChildWindow* window) override;
  void AddScrollListener(PluginScrollListener* listener) override;
  void RemoveScrollListener(PluginScrollListener* listener) override;
  void Invalidate(const PluginBox& box) override;
  void ClearRect(const PluginBox& box) override;
  void DrawRect(const PluginBox& box) override;
  void DrawAltTextBox(const PluginBox& box, std::u16string_view text) override;

  // ViewScrollListener: the contents that asked hear of it.
  void OnViewScrolled(DocumentView* view, int32_t dx, int32_t dy, bool deferred) override;

 private:
  DocumentView* View() const noexcept;
  // The box in the view's drawing units (less its translation).
  PluginBox Local(const PluginBox& box) const noexcept;
  void StopListening() noexcept;

  PageDocument* page_;
  int32_t windows_ = 0;
  PtrVector<PluginScrollListener> listeners_;
  // The view this host listens to; null while no content asked.
  DocumentView* listening_to_ = nullptr;
};
