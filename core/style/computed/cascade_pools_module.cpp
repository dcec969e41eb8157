/*
 * Sets up and tears down the memory shared by the style cascade: two pools, a working buffer, four
 * content lists and a scratch element. Init publishes the module through active_ only after every
 * allocation has succeeded, and undoes the earlier ones when a later one fails. Destroy withdraws
 * that pointer before it frees anything.
 */
#include "core/style/computed/cascade_pools_module.h"

#include "core/base/status/raise.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/parser/css_value_term.h"
#include "core/style/values/css_value_tables.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A non-null text takes precedence, and bits is then ignored.
StyleArrayDecl* MakeList(uint16_t type, uintptr_t bits, const uni_char* text) noexcept {
  StyleArrayItem item{};
  item.type = type;
  if (text)
    item.text = const_cast<uni_char*>(text);
  else
    item.bits = bits;
  return StyleArrayDecl::Create(CSS_PROPERTY_CONTENT, &item, 1, true);
}

}  // namespace

CascadePoolsModule* CascadePoolsModule::active_ = nullptr;

CascadePoolsModule::~CascadePoolsModule() {
  if (active_ == this) active_ = nullptr;
}

void CascadePoolsModule::Init(const CoreStartupInfo& /*info*/) {
  // Held locally until the end, so a raise on the way leaves the member unset.
  Own<StyleItem[]> buffer = MakeOwnArray<StyleItem>(STYLE_ITEM_BUFFER_SLOTS);
  if (!buffer) RaiseNoMemory();
  style_pool_.AllocateSlots();
  // The failure is caught here so that the style pool's slots can be freed before it is raised
  // again.
  Status nodes = RecoveryFrame::Run([this] { node_pool_.AllocateSlots(); });
  if (nodes != STATUS_OK) {
    style_pool_.FreeSlots();
    RaiseFailure(nodes);
  }
  quote_content_ = MakeList(CSS_VALUE_IDENT, CSS_KEYWORD_OPEN_QUOTE, nullptr);
  close_quote_content_ = MakeList(CSS_VALUE_IDENT, CSS_KEYWORD_CLOSE_QUOTE, nullptr);
  single_space_ = MakeList(CSS_VALUE_STRING, 0, u" ");
  alt_text_ = MakeList(CSS_VALUE_ATTR, 0, u"alt");
  scratch_ = MarkupNode::Create();
  if (scratch_) {
    scratch_->SetType(HTML_ELEMENT_DIV);
    scratch_->SetNamespaceIndex(XML_NS_INDEX_HTML);
  }
  if (!quote_content_ || !close_quote_content_ || !single_space_ || !alt_text_ || !scratch_) {
    FreeShared();
    style_pool_.FreeSlots();
    node_pool_.FreeSlots();
    RaiseNoMemory();
  }
  item_buffer_ = std::move(buffer);
  active_ = this;
}

void CascadePoolsModule::Destroy() {
  if (active_ == this) active_ = nullptr;
  style_pool_.FreeSlots();
  node_pool_.FreeSlots();
  item_buffer_.reset();
  FreeShared();
}

// Copes with a partly built set, and clears the pointers so that a repeated call frees nothing
// twice.
void CascadePoolsModule::FreeShared() noexcept {
  delete quote_content_;
  delete close_quote_content_;
  delete single_space_;
  delete alt_text_;
  quote_content_ = close_quote_content_ = single_space_ = alt_text_ = nullptr;
  if (scratch_) MarkupNode::DeleteSubtree(scratch_);
  scratch_ = nullptr;
}
