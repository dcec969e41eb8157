// DisplayWidgetViewFactory: makes what a widget host asks of the view tree,
// a container node (in a platform window, or under a parent host's node)
// and a document view of its own on that node. The composition installs it
// in the widgets module, so that pop-ups get their hosts.
//
// Core thread only.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/host/widget_view.h"

class DisplayWidgetViewFactory final : public WidgetViewFactory {
 public:
  // The failures of a container node's making.
  [[nodiscard]] Status CreateViewNode(Own<WidgetViewNode>* out, WidgetViewNode* parent,
                                      PortWindow* window) override;
  // STATUS_NO_MEMORY, or STATUS_ERROR for a node this factory did not make.
  [[nodiscard]] Status CreateDocumentView(Own<WidgetView>* out, WidgetViewNode* node) override;
};
