#include "embed/layers/image_handler_node.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "embed/druv_async_queue.h"
#include "embed/druv_platform.h"
#include "embed/node_transform.h"

namespace {

int32_t Scaled(int32_t value, double scale) {
  const double product = std::trunc(value * scale);
  if (!(product > INT32_MIN)) return INT32_MIN;
  return product >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(product);
}

uint32_t TickCount() {
  DruvPlatform* platform = DruvAsyncQueue::Get().Platform();
  return platform ? platform->TickCount() : 0;
}

// The node's own transform with the parent's applied; null when memory ran out.
Own<NodeTransform> Compose(const MessageHandlerNode* node, const NodeTransform* parent) {
  Own<NodeTransform> composed = MakeNodeTransform();
  if (!composed) return nullptr;
  if (node->Transform()) composed->Take(node->Transform(), 0);
  if (parent) const_cast<NodeTransform*>(parent)->ApplyTo(composed.get());
  return composed;
}

int32_t PaintTree(MessageHandlerNode* node, void* target, const NodeTransform* parent);

int32_t PaintChildren(MessageHandlerNode* node, void* target, const NodeTransform* composed) {
  int32_t answer = 0;
  for (int32_t i = 0; i < node->ChildCount(); ++i) {
    answer = PaintTree(node->Child(i), target, composed);
  }
  return answer;
}

// Nodes without an image draw nothing of their own; their children paint.
int32_t PaintTree(MessageHandlerNode* node, void* target, const NodeTransform* parent) {
  if (node->Kind() == 2) return static_cast<ImageHandlerNode*>(node)->Paint(target, parent);
  if (!node->IsEnabled()) return 0;
  Own<NodeTransform> composed = Compose(node, parent);
  if (!composed) return 0;
  return PaintChildren(node, target, composed.get());
}

}  // namespace

void GetComposedPoint(const MessageHandlerNode* node, int32_t* x, int32_t* y) {
  int64_t sum_x = 0;
  int64_t sum_y = 0;
  for (const MessageHandlerNode* at = node; at; at = at->Parent()) {
    int32_t px = 0;
    int32_t py = 0;
    if (at->Transform()) at->Transform()->GetPoint(&px, &py);
    sum_x += px;
    sum_y += py;
  }
  *x = static_cast<int32_t>(std::clamp<int64_t>(sum_x, INT32_MIN, INT32_MAX));
  *y = static_cast<int32_t>(std::clamp<int64_t>(sum_y, INT32_MIN, INT32_MAX));
}

void GetComposedScale(const MessageHandlerNode* node, double* scale_x, double* scale_y) {
  *scale_x = 1;
  *scale_y = 1;
  for (const MessageHandlerNode* at = node; at; at = at->Parent()) {
    double sx = 1;
    double sy = 1;
    if (at->Transform()) at->Transform()->GetScale(&sx, &sy);
    *scale_x *= sx;
    *scale_y *= sy;
  }
}

int32_t ImageHandlerNode::TakeImage(const int32_t* width, const int32_t* height, void* image) {
  if (!image_) {
    image_ = LayerImage::Make();
    if (!image_) return -2;
  }
  const int32_t answer = image_->TakeImage(image);
  if (answer < 0) return answer;
  int32_t w = 0;
  int32_t h = 0;
  if (width && height) {
    w = *width;
    h = *height;
  } else {
    image_->GetImageSize(&w, &h);
  }
  image_->SetSize(w, h);
  return answer;
}

void ImageHandlerNode::SetImageSize(int32_t width, int32_t height) {
  if (image_) image_->SetSize(width, height);
}

void ImageHandlerNode::SetImageRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (image_) image_->SetSourceRect(x, y, width, height);
}

void ImageHandlerNode::SetImageData(void* data) {
  if (image_) image_->SetData(data);
}

bool ImageHandlerNode::GetScaledImageSize(int32_t* width, int32_t* height) const {
  if (!image_) return false;
  int32_t w = 0;
  int32_t h = 0;
  image_->GetSize(&w, &h);
  double sx = 1;
  double sy = 1;
  GetComposedScale(this, &sx, &sy);
  *width = Scaled(w, sx);
  *height = Scaled(h, sy);
  return true;
}

bool ImageHandlerNode::HitTest(int32_t x, int32_t y) const {
  if (!IsEnabled()) return false;
  int32_t w = 0;
  int32_t h = 0;
  if (!GetScaledImageSize(&w, &h)) return false;
  int32_t x0 = 0;
  int32_t y0 = 0;
  GetComposedPoint(this, &x0, &y0);
  return x0 <= x && int64_t{x} <= int64_t{x0} + w && y0 <= y && int64_t{y} <= int64_t{y0} + h;
}

int32_t ImageHandlerNode::Paint(void* target, const NodeTransform* parent) {
  if (!IsEnabled()) return 0;
  Own<NodeTransform> composed = Compose(this, parent);
  if (!composed) return 0;
  if (WorkListener() && WorkListener()->RunForPaint(TickCount()) == 0) return 0;
  int32_t answer = image_ ? image_->Draw(target, *composed, Opacity(), Mode()) : 0;
  if (DisplayListener() && DisplayListener()->RunForPaint(TickCount()) == 0) return 0;
  if (ChildCount() > 0) answer = PaintChildren(this, target, composed.get());
  return answer;
}

void ImageHandlerNode::KeepVisible(int32_t display_width) {
  if (!Transform()) return;
  int32_t w = 0;
  int32_t h = 0;
  if (!GetScaledImageSize(&w, &h)) w = 0;
  int32_t x = 0;
  int32_t y = 0;
  Transform()->GetPoint(&x, &y);
  const int64_t half_screen = display_width / 2;
  const int64_t half_width = w / 2;
  int64_t new_x = x;
  if (x - half_width < -half_screen) {
    new_x = half_width - half_screen + 5;
  } else if (half_screen < x + half_width) {
    new_x = half_screen - half_width - 5;
  }
  Transform()->SetPoint(static_cast<int32_t>(std::clamp<int64_t>(new_x, INT32_MIN, INT32_MAX)), y);
}
