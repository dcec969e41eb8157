#include "core/doctree/parse/builder/cascade_node.h"

CascadeNode::~CascadeNode() {
  Own<CascadeNode> rest = std::move(next_);
  while (rest) {
    Own<CascadeNode> after = std::move(rest->next_);
    rest.reset();
    rest = std::move(after);
  }
}

CascadeNode* CascadeNode::PushChild(MarkupNode* element) noexcept {
  if (!next_) {
    next_ = MakeOwn<CascadeNode>();
    if (!next_) return nullptr;
    next_->previous_ = this;
  }
  next_->element_ = element;
  next_->style_ = nullptr;
  next_->flags_ = 0;
  return next_.get();
}

void CascadeNode::ClearFollowing() noexcept {
  for (CascadeNode* node = next_.get(); node; node = node->next_.get()) {
    node->element_ = nullptr;
    node->style_ = nullptr;
    node->flags_ = 0;
  }
}
