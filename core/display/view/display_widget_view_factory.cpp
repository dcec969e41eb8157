/*
 * Builds container nodes for widget hosts and puts document views on them; a view can only go on a
 * node that is a WidgetTreeNode, since creation needs the tree node inside it.
 */
#include "core/display/view/display_widget_view_factory.h"

#include "core/display/tree/widget_tree_node.h"
#include "core/display/view/widget_document_view.h"

Status DisplayWidgetViewFactory::CreateViewNode(Own<WidgetViewNode>* out, WidgetViewNode* parent,
                                                PortWindow* window) {
  return WidgetTreeNode::Create(out, parent, window);
}

Status DisplayWidgetViewFactory::CreateDocumentView(Own<WidgetView>* out, WidgetViewNode* node) {
  *out = nullptr;
  auto* tree_node = dynamic_cast<WidgetTreeNode*>(node);
  if (!tree_node) return STATUS_ERROR;
  // A local owner, so a failed creation leaves *out null.
  Own<WidgetDocumentView> view;
  RETURN_IF_ERROR(WidgetDocumentView::Create(&view, tree_node->GetNode(), node, nullptr));
  *out = std::move(view);
  return STATUS_OK;
}
