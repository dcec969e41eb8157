#include "core/layout/boxes/layout_box.h"

#include "core/base/status/status.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/container_content.h"
#include "core/layout/content/replaced_content.h"
#include "core/layout/table/table_content.h"

LayoutRecord::~LayoutRecord() = default;

namespace {

LayoutCascade* g_layout_cascade = nullptr;

}  // namespace

LayoutCascade::~LayoutCascade() = default;

ZOrderList* LayoutCascade::GetStackingContext(CascadeNode* node) {
  return node && node->Part() ? node->StackingContext() : nullptr;
}

FormattingContextLists* LayoutCascade::GetFormattingContext(CascadeNode* node) {
  return node && node->Part() ? node->FormattingContext() : nullptr;
}

LayoutCascade* LayoutCascade::Current() noexcept { return g_layout_cascade; }

void LayoutCascade::Install(LayoutCascade* cascade) noexcept { g_layout_cascade = cascade; }

void TaggedElement::Attach(Own<LayoutRecord> record) noexcept {
  if (!record) return;
  Release();
  record->element_ = reinterpret_cast<MarkupNode*>(word_);
  word_ = reinterpret_cast<uintptr_t>(record.release()) | 1;
}

void TaggedElement::Release() noexcept {
  LayoutRecord* record = GetRecord();
  if (!record) return;
  word_ = reinterpret_cast<uintptr_t>(record->element_);
  delete record;
}

LayoutBox::LayoutBox(MarkupNode* element, Own<BoxContent> content) noexcept
    : element_(element), content_(content.release()) {
  if (content_) {
    content_->SetBox(this);
    content_->SetBoxSide(&side_);
  }
}

LayoutBox::~LayoutBox() {
  if (MarkupNode* element = GetElement()) {
    element->SetState(MarkupNode::STATE_ELEMENT_MARK, false);
    // A box replaced by a new one leaves the new link alone.
    if (element->GetLayoutBox() == this) element->SetLayoutBox(nullptr);
  }
  delete content_;
}

CascadeNode* LayoutBox::RecordNode() const noexcept {
  const LayoutRecord* record = element_.GetRecord();
  return record ? record->GetCascadeNode() : nullptr;
}

void LayoutBox::DropLayoutRecords() noexcept {
  ReleaseLayoutRecord();
  if (content_) content_->ClearLayoutState();
}

ContainerContent* LayoutBox::GetContainerContent() const noexcept {
  return content_ ? content_->GetContainerContent() : nullptr;
}

TableContent* LayoutBox::GetTableContent() const noexcept {
  return content_ ? content_->GetTableContent() : nullptr;
}

int32_t LayoutBox::GetTableContentFlags() const noexcept {
  const TableContent* table = GetTableContent();
  return table ? static_cast<int32_t>(table->GetFlags()) : 0;
}

SelectContent* LayoutBox::GetSelectContent() const noexcept {
  return content_ ? content_->GetSelectContent() : nullptr;
}

ScrollableContent* LayoutBox::GetScrollableContent() const noexcept {
  return content_ ? content_->GetScrollableContent() : nullptr;
}

ButtonContent* LayoutBox::GetButtonContent() const noexcept {
  return content_ ? content_->GetButtonContent() : nullptr;
}

SvgImageContent* LayoutBox::GetSvgContent() const noexcept {
  return content_ ? content_->GetSvgImageContent() : nullptr;
}

int32_t LayoutBox::CreateEmbeddedObject(LayoutPageDocument* document) noexcept {
  return content_ ? content_->CreateEmbeddedObject(document) : 0;
}

void LayoutBox::MarkForRebuild(LayoutPageDocument* document) noexcept {
  if (MarkupNode* element = GetElement()) element->SetState(MarkupNode::STATE_BOX_DIRTY, true);
  if (content_) content_->PrepareRebuild(document);
}

BoxContent* LayoutBox::ReleaseResources(LayoutPageDocument* document) noexcept {
  if (!content_) return nullptr;
  if (document && document->IsCollectingPlugins() && content_->IsPlugin()) {
    BoxContent* content = content_;
    content_ = nullptr;
    content->SetBox(nullptr);
    content->SetBoxSide(nullptr);
    if (document->KeepPluginContent(content)) return content;
    content->Deactivate(document);
    delete content;
    return nullptr;
  }
  content_->Deactivate(document);
  return nullptr;
}

void LayoutBox::ParkWidget() noexcept {
  if (content_) content_->ParkWidget();
}

void LayoutBox::AdoptWidget() noexcept {
  if (content_) content_->AdoptWidget();
}

int32_t LayoutBox::AddOption(MarkupNode* option) noexcept {
  return content_ ? content_->AddOption(option) : -1;
}

void LayoutBox::RemoveOption(MarkupNode* option) noexcept {
  if (content_) content_->RemoveOption(option);
}

void LayoutBox::GetOptionGroup(MarkupNode* option) noexcept {
  if (content_) content_->GetOptionGroup(option);
}

void LayoutBox::BeginOptionGroup(MarkupNode* group) noexcept {
  if (content_) content_->BeginOptionGroup(group);
}

void LayoutBox::EndOptionGroup(MarkupNode* group) noexcept {
  if (content_) content_->EndOptionGroup(group);
}

int32_t LayoutBox::UpdateOption(LayoutPageDocument* document, int32_t index) noexcept {
  if (!content_) return 0;
  const int32_t result = content_->UpdateOption(RecordNode(), document, index);
  if (result == STATUS_NO_MEMORY.Value() && document && document->GetParseState()) {
    document->GetParseState()->SetOutOfMemory();
  }
  return result;
}

int32_t LayoutBox::RegisterWithWml(LayoutPageDocument* document) noexcept {
  return content_ ? content_->RegisterWithWml(RecordNode(), document) : 0;
}

void LayoutBox::NotifyTableChanged() noexcept {
  if (content_) content_->InvalidateTableLayout();
}

int32_t LayoutBox::GetContentInfo() const noexcept {
  return content_ ? content_->GetContentInfo() : 0;
}

bool LayoutBox::IsReplacedContent(int32_t element_type) const noexcept {
  return content_ && content_->IsReplacedOfType(element_type);
}

bool LayoutBox::IsFormControlContent() const noexcept {
  return content_ && content_->HasFormWidget();
}

bool LayoutBox::HasBackgroundImage() const noexcept {
  const MarkupNode* element = GetElement();
  return element && element->GetInlineLoadRecord(true) != nullptr;
}

bool LayoutBox::DependsOnDisplaySettings() const noexcept {
  return IsImageContent() || IsFormControlContent() || HasBackgroundImage();
}

void LayoutBox::ResetContainerState() noexcept {
  if (content_) content_->ResetMinMaxWidths();
}

int32_t LayoutBox::GetScalePercent() const noexcept {
  return content_ ? content_->GetFitPercent() : 100;
}

void LayoutBox::QueryContentSpace(LayoutPageDocument* document, int32_t* a, int32_t* b,
                                  int32_t* c) noexcept {
  if (content_) {
    content_->QueryContentSpace(document, a, b, c);
  } else {
    *a = *b = *c = 0;
  }
}
