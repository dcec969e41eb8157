/*
 * Maps the host's untyped layer handles onto calls of MessageHandlerNode, through which the host
 * builds a tree of nodes, updates it, paints it and hit-tests it. A handle is cast without a
 * check, so it must be a node that DRUV_CreateLayer made and that has not been destroyed. Kind()
 * then tells image nodes apart, and calls meant for images leave other nodes alone. Null nodes are
 * accepted throughout, but the answer for them differs from call to call.
 */
#include "embed/layers/druv_layer_calls.h"

#include <algorithm>
#include <climits>

#include "embed/layers/image_handler_node.h"
#include "embed/node_transform.h"

namespace {

MessageHandlerNode* Node(void* node) { return static_cast<MessageHandlerNode*>(node); }

// The downcast is valid only because Kind() is 2 for image nodes, the same number MakeNode takes
// for them. Null in gives null out, so callers need no test of their own.
ImageHandlerNode* ImageNode(void* node) {
  MessageHandlerNode* plain = Node(node);
  return plain && plain->Kind() == 2 ? static_cast<ImageHandlerNode*>(plain) : nullptr;
}

int32_t Clamp32(intptr_t value) {
  return static_cast<int32_t>(std::clamp<intptr_t>(value, INT32_MIN, INT32_MAX));
}

Own<MessageHandlerNode> MakeNode(intptr_t kind) {
  switch (kind) {
    case 0:
      return MakeOwn<MessageHandlerNode>();
    case 1:
      return MakeOwn<GroupHandlerNode>();
    // Reached with kind 2 only, as DRUV_CreateLayer turns away other values first.
    default:
      return MakeOwn<ImageHandlerNode>();
  }
}

// The text must end in a zero unit; null is ruled out by the caller.
size_t TextLength(const uni_char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

int32_t DRUV_CreateLayer(void** out, intptr_t kind, const uni_char* name) {
  if (!out || kind < 0 || kind > 2) return 1;
  Own<MessageHandlerNode> node = MakeNode(kind);
  // On this failure and the next the node is freed on return and out stays unwritten, unlike
  // DRUV_CreateBitmap, which sets it to null first.
  if (!node || !node->IsComplete()) return -1;
  if (name && node->SetName(std::u16string_view(name, TextLength(name))).IsError()) return -1;
  *out = node.release();  // the host's until DRUV_DestroyLayer
  return 0;
}

void DRUV_DestroyLayer(void* node) {
  // The node leaves its parent and its children as it goes.
  Own<MessageHandlerNode> owned(Node(node));
}

int32_t DRUV_LayerSetImage(void* node, const DruvPair* size, void* image) {
  if (!node) return 1;
  ImageHandlerNode* image_node = ImageNode(node);
  // A node of another kind answers 0 as if the image had been taken.
  if (!image_node) return 0;
  const int32_t answer = size ? image_node->TakeImage(&size->first, &size->second, image)
                              : image_node->TakeImage(nullptr, nullptr, image);
  return answer >= 0 ? 0 : 1;
}

void DRUV_LayerSetActive(void* node, intptr_t flag) {
  if (node) Node(node)->SetEnabled(flag != 0);
}

int32_t DRUV_LayerIsActive(void* node) { return node && Node(node)->IsEnabled() ? 1 : 0; }

void* DRUV_LayerUpdate(void* node, uint32_t time_value, const NodeTransform* parent,
                       intptr_t opacity) {
  // The node comes back whatever the tick did, so the answer carries no result.
  if (node) Node(node)->DisplayTick(time_value, parent, Clamp32(opacity));
  return node;
}

int32_t DRUV_LayerPaint(void* node, void* target) {
  if (!node) return 0;
  // Only an image node draws to the target; other nodes get a layout tick instead and answer 0.
  if (ImageHandlerNode* image_node = ImageNode(node)) return image_node->Paint(target, nullptr);
  Node(node)->LayoutTick(0, 0);
  return 0;
}

int32_t DRUV_LayerHitTest(void* node, intptr_t x, intptr_t y) {
  ImageHandlerNode* image_node = ImageNode(node);
  return image_node && image_node->HitTest(Clamp32(x), Clamp32(y)) ? 1 : 0;
}

intptr_t DRUV_LayerAddChild(void* node, void* child) {
  // A null child answers the node's own address and a null node answers 0.
  // DRUV_LayerInsertChildFirst and DRUV_LayerRemoveChild do the same.
  if (!node || !child) return reinterpret_cast<intptr_t>(node);
  return Node(node)->AddChild(Node(child));
}

intptr_t DRUV_LayerInsertChildFirst(void* node, void* child) {
  if (!node || !child) return reinterpret_cast<intptr_t>(node);
  Node(node)->RaiseChild(Node(child));
  return 0;
}

intptr_t DRUV_LayerRemoveChild(void* node, void* child) {
  if (!node || !child) return reinterpret_cast<intptr_t>(node);
  Node(node)->RemoveChild(Node(child));
  return 0;
}

intptr_t DRUV_LayerRemoveChildren(void* node) {
  if (!node) return 0;
  Node(node)->RemoveAllChildren();
  return 0;
}

int32_t DRUV_LayerPostMessage(void* node, intptr_t id, intptr_t first, intptr_t second,
                              intptr_t record_kind, intptr_t queue_kind) {
  if (!node) return 1;
  return Node(node)->PostMessage(Clamp32(id), Clamp32(first), Clamp32(second), Clamp32(record_kind),
                                 Clamp32(queue_kind));
}

int32_t DRUV_LayerSetPosition(void* node, DruvPair point) {
  // Also 0 when there is nothing to move, so the answer does not tell whether the position
  // changed.
  if (!node || !Node(node)->Transform()) return 0;
  // The children's places compose with it whenever they are read.
  Node(node)->Transform()->SetPoint(point.first, point.second);
  return 0;
}

void DRUV_LayerGetPosition(DruvPair* out, void* node) {
  if (!out) return;
  *out = DruvPair{-1, -1};
  // Reads the node's own point; DRUV_LayerGetScreenPosition asks for the composed one. Without a
  // node or a transform the preset (-1, -1) stands.
  if (node && Node(node)->Transform()) Node(node)->Transform()->GetPoint(&out->first, &out->second);
}

void DRUV_LayerGetScreenPosition(DruvPair* out, void* node) {
  if (!out) return;
  *out = DruvPair{-1, -1};
  if (node) GetComposedPoint(Node(node), &out->first, &out->second);
}

void DRUV_LayerGetImageSize(DruvPair* out, void* node) {
  if (!out) return;
  *out = DruvPair{1, -1};
  ImageHandlerNode* image_node = ImageNode(node);
  int32_t width = 0;
  int32_t height = 0;
  // The size goes through locals, so a failed look-up leaves the preset (1, -1) whole.
  if (image_node && image_node->GetScaledImageSize(&width, &height)) *out = DruvPair{width, height};
}

void DRUV_LayerSetImageSize(void* node, DruvPair size) {
  if (ImageHandlerNode* image_node = ImageNode(node))
    image_node->SetImageSize(size.first, size.second);
}

void DRUV_LayerSetImageRect(void* node, DruvPair point, DruvPair size) {
  if (ImageHandlerNode* image_node = ImageNode(node)) {
    image_node->SetImageRect(point.first, point.second, size.first, size.second);
  }
}

void DRUV_LayerSetImageData(void* node, void* data) {
  if (ImageHandlerNode* image_node = ImageNode(node)) image_node->SetImageData(data);
}

void DRUV_LayerSetOpacity(void* node, intptr_t value) {
  if (node) Node(node)->SetOpacity(Clamp32(value));
}

// Only the low byte is answered: an Opacity() of 300 would read as 44.
int32_t DRUV_LayerGetOpacity(void* node) { return node ? Node(node)->Opacity() & 0xFF : 0; }

void DRUV_LayerSetMode(void* node, intptr_t flag, intptr_t override_flag) {
  // The override wins over the flag: flag 1 with override 1 gives mode 1, flag 1 alone gives 2,
  // and neither gives 0.
  if (node) Node(node)->SetMode(override_flag != 0 ? 1 : flag != 0 ? 2 : 0);
}

int32_t DRUV_LayerGetChildCount(void* node) { return node ? Node(node)->ChildCount() : 0; }

void* DRUV_LayerGetChild(void* node, intptr_t index, void** out) {
  // A bad index answers the node itself, not null, and leaves out unwritten, so the caller must
  // compare the answer with the node. The index is checked at full width before the cast; narrowed
  // first, 4,294,967,296 would pass as child 0.
  if (!node || index < 0 || index >= Node(node)->ChildCount()) return node;
  MessageHandlerNode* child = Node(node)->Child(static_cast<int32_t>(index));
  if (out) *out = child;
  return child;
}
