// A deck over arbitrary text loaded as a window shows it, with its WML
// session: whatever the shown card registers, every binding and event
// slot names a handler of its state and every element they hold lies in
// the tree; entering the card, running each handler's task and each
// select's pick keep that so; once the document goes the context holds
// none of its elements, and freeing everything gives every count and the
// budget back.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/base/messages/message_queue.h"
#include "core/base/messages/message_router.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/hooks/wml_navigation.h"
#include "core/doctree/wml/wml_context.h"
#include "core/doctree/wml/wml_session.h"
#include "core/url/resource/content_codes.h"
#include "fuzz/markup_fuzz.h"

namespace {

using fuzz::Check;

class DeckWindow : public WmlNavigation, public WmlOwner, public WmlSelectState {
 public:
  WmlContext* GetWmlContext() override { return context; }
  Status CreateWmlContext() override {
    context = new (std::nothrow) WmlContext(this);
    return context ? STATUS_OK : STATUS_NO_MEMORY;
  }
  const UrlHandle* CurrentUrl() override { return nullptr; }
  bool LoadCrossesOrigin() override { return false; }
  Status RaiseErrorStatus(Status status) override { return status; }
  void AccessRefused() override {}
  void BeginNewContext() override {}
  MessageRouter* Router() override { return &router; }
  bool IsCurrentContext(WmlContext*) override { return true; }
  PageDocumentView* CurrentView() override { return nullptr; }
  MarkupDocState* CurrentDocumentState() override { return document_state; }
  Status ResolveAgainstCurrent(std::u16string_view, UrlHandle* out) override {
    *out = UrlHandle();
    return STATUS_OK;
  }
  Status BuildGoUrl(MarkupNode*, UrlHandle* out) override {
    *out = UrlHandle();
    return STATUS_OK;
  }
  UrlHandle PreviousUrl() override { return UrlHandle(); }
  Status SetNextLoad(const UrlHandle&, bool) override { return STATUS_OK; }
  bool IsSelected(const MarkupNode* option) override { return selected[option]; }
  Status SetSelected(MarkupNode* option, bool on) override {
    selected[option] = on;
    return STATUS_OK;
  }
  ~DeckWindow() override { delete context; }

  MarkupDocState* document_state = nullptr;
  MessageQueue queue;
  MessageRouter router{&queue};
  WmlContext* context = nullptr;
  std::map<const MarkupNode*, bool> selected;
};

bool Holds(ListHead* list, const ListItem* item) {
  for (ListItem* walk = list->First(); walk; walk = walk->Next())
    if (walk == item) return true;
  return false;
}

void CheckState(WmlState* state, const MarkupNode* root) {
  if (!state) return;
  for (ListItem* item = state->Handlers()->First(); item; item = item->Next()) {
    const MarkupNode* element = static_cast<WmlEventHandler*>(item)->Element();
    Check(root ? root->IsAncestorOf(element) : false);
  }
  for (ListItem* item = state->Bindings()->First(); item; item = item->Next()) {
    auto* binding = static_cast<WmlTaskBinding*>(item);
    Check(Holds(state->Handlers(), binding->Handler()));
    Check(root ? root->IsAncestorOf(binding->Element()) : false);
  }
  for (int32_t slot = 0; slot < 3; ++slot)
    if (WmlEventHandler* handler = state->EventSlot(slot)) Check(Holds(state->Handlers(), handler));
}

void CheckContext(WmlContext* context, const MarkupNode* root) {
  CheckState(context->CurrentState(), root);
  CheckState(context->PreviousState(), root);
  if (context->CardElement()) Check(root && root->IsAncestorOf(context->CardElement()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunMarkupInput(data, size, [&](const std::u16string& text) {
    DeckWindow window;
    {
      XmlReaderParserMaker maker;
      WmlSession session(&window, &window);
      MarkupDocument document(nullptr, nullptr, nullptr, nullptr);
      DocumentLoadInfo info;
      info.content_kind = CONTENT_WML;
      document.SetLoadInfo(info);
      document.SetXmlParserMaker(&maker);
      document.SetWmlWindow(&session);
      bool needs_more = false;
      document.LoadData(UrlHandle(), text.data(), static_cast<int32_t>(text.size()), &needs_more,
                        false, 0);
      WmlContext* context = window.context;
      if (!context) return;
      CheckContext(context, document.Root());
      if (data[1] & 1) context->EnterCard();
      for (int i = 0; i < 8 && window.queue.DispatchNext(1e15); ++i) {
      }
      CheckContext(context, document.Root());
      // Every handler's task, over a copy: a run may change the list.
      std::vector<WmlEventHandler*> handlers;
      for (ListItem* item = context->CurrentState()->Handlers()->First(); item; item = item->Next())
        handlers.push_back(static_cast<WmlEventHandler*>(item));
      for (WmlEventHandler* handler : handlers) {
        if (!Holds(context->CurrentState()->Handlers(), handler)) continue;
        bool not_handled = false;
        (void)context->RunTask(handler, data[2] & 1 ? WML_EVENT_ONPICK : WML_EVENT_NONE,
                               &not_handled);
        CheckContext(context, document.Root());
      }
      for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
        auto* node = static_cast<MarkupNode*>(walk);
        if (node->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) && (data[3] & 1))
          window.selected[node] = true;
        if (node->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML))
          (void)MarkupNode::RunWmlSelectTask(node, nullptr, &session);
      }
      CheckContext(context, document.Root());
      // The card's anchor or do elements leave the tree one by one.
      if (data[2] & 2) {
        for (TreeNode* walk = document.Root(); walk; walk = walk->Next()) {
          auto* node = static_cast<MarkupNode*>(walk);
          if (node->IsType(WML_ELEMENT_DO, XML_NS_TYPE_WML) ||
              node->IsType(WML_ELEMENT_ANCHOR, XML_NS_TYPE_WML))
            document.NodeRemoved(node);
        }
        for (ListItem* item = context->CurrentState()->Bindings()->First(); item;
             item = item->Next()) {
          const MarkupNode* bound = static_cast<WmlTaskBinding*>(item)->Element();
          Check(!bound->IsType(WML_ELEMENT_DO, XML_NS_TYPE_WML) &&
                !bound->IsType(WML_ELEMENT_ANCHOR, XML_NS_TYPE_WML));
        }
      }
      window.selected.clear();
    }
    // The document went: nothing of it is left in the context.
    if (WmlContext* context = window.context) {
      CheckContext(context, nullptr);
      Check(context->CurrentState() == nullptr ||
            context->CurrentState()->Handlers()->Count() == 0);
    }
  });
}
