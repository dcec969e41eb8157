// What a page's tests compose around it: a window and a navigation manager
// whose fields the test sets, a view, the manager's router, and a forwarder
// that hands the page its reflow and suspension messages as the navigation
// manager does.
#pragma once

#include <vector>

#include "core/base/messages/message_router.h"
#include "core/display/view/document_view.h"
#include "core/doctree/hooks/script_load_queue_host.h"
#include "core/pages/document/document_owners.h"
#include "core/pages/document/page_document.h"
#include "core/pages/reflow/page_tree_layout.h"
#include "core/url/service/url_module.h"

class PageMessageForwarder : public MessageListener {
 public:
  PageMessageForwarder(MessageRouter* router, int32_t frame_id)
      : router_(router), frame_id_(frame_id) {
    (void)router_->Subscribe(this, MSG_DOC_REFLOW, frame_id_);
    (void)router_->Subscribe(this, MSG_DOC_SUSPENSION_END, frame_id_);
  }
  ~PageMessageForwarder() override { router_->UnsubscribeListener(this); }
  void HandleMessage(MessageId id, MessageParam, MessageParam second) override {
    if (id == MSG_DOC_REFLOW) reflows.push_back(second);
    if (!page) return;
    if (id == MSG_DOC_REFLOW)
      (void)page->HandleReflowMessage(second == 1);
    else if (id == MSG_DOC_SUSPENSION_END)
      page->ReleaseLayoutSuspension();
  }

  PageDocument* page = nullptr;
  std::vector<MessageParam> reflows;

 private:
  MessageRouter* router_;
  int32_t frame_id_;
};

class SchedulerDouble : public ScriptTaskQueue {
 public:
  Status AddTask(Own<ScriptTask>*, ScriptTask*) override { return STATUS_OK; }
  Status Block(ScriptTask*, int32_t) override { return STATUS_OK; }
  Status Unblock(ScriptTask*, int32_t) override { return STATUS_OK; }
  Status Cancel(ScriptTask*) override { return STATUS_OK; }
  bool IsRunning() const override { return running; }
  bool HasWaitingTasks() const override { return waiting; }
  bool IsBusy() const override { return busy; }

  bool running = false;
  bool waiting = false;
  bool busy = false;
};

class LayoutHostDouble : public PageTreeLayout {
 public:
  Status ReflowTree(MarkupNode*, bool reason, bool) override {
    ++reflows;
    if (reason) ++reasoned;
    return answer;
  }
  void InvalidateBlinkingText(MarkupNode*, int32_t, int32_t, int32_t, int32_t) override {
    ++blinks;
  }
  void RestyleForLayoutMode(MarkupNode*, bool text_sizes_changed, bool images_kept,
                            bool ttt_changed) override {
    restyles.push_back({text_sizes_changed, images_kept, ttt_changed});
  }
  void MarkRootForReflow(MarkupNode*) override { ++marked; }

  struct Restyle {
    bool text_sizes_changed;
    bool images_kept;
    bool ttt_changed;
    bool operator==(const Restyle&) const = default;
  };
  std::vector<Restyle> restyles;
  int marked = 0;

  int reflows = 0;
  int reasoned = 0;
  int blinks = 0;
  Status answer = STATUS_OK;
};

// Shows one page: the window, its manager with view and router.
struct PageSetting {
  PageSetting() {
    manager.SetWindow(&window);
    manager.SetDocumentView(&view);
    manager.SetMessageRouter(&router);
    view.SetViewSize(240, 320);
  }
  // Once the manager and its pages have gone: the router leaves the URLs'
  // listeners, as a manager's own router does, and what it still holds
  // outlived its listener (the test fixture checks the count).
  struct RouterCheck {
    ~RouterCheck() {
      UrlModule* urls = UrlModule::Current();
      if (urls && urls->Service()) urls->Service()->RemoveRouter(router);
      outlived_registrations += router->RegistrationCount();
    }
    MessageRouter* router;
  };
  static inline int outlived_registrations = 0;

  BrowserWindow window;
  DocumentView view;
  MessageRouter router;
  RouterCheck check{&router};
  NavigationManager manager;
};
