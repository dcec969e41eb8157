// BoxContent: what lays out the inside of a LayoutBox (inline runs, block
// containers, tables, replaced things). A box owns exactly one and forwards
// to it; the content keeps a link back to its box. This base holds what the
// box forwards, each with the answer of a content that does not decide
// otherwise; the content families override what they decide.
//
// Contents are made with new (std::nothrow) and counted in the document
// memory budget by their own size, as layout nodes are.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class ButtonContent;
class CascadeNode;
class ContainerContent;
class LayoutBox;
class LayoutPageDocument;
class MarkupNode;
class ScrollableContent;
class SelectContent;
class SvgImageContent;
class TableContent;
struct LayoutContext;

class BoxContent {
 public:
  BoxContent() noexcept = default;
  BoxContent(const BoxContent&) = delete;
  BoxContent& operator=(const BoxContent&) = delete;
  virtual ~BoxContent();

  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

  LayoutBox* GetBox() const noexcept { return box_; }
  void SetBox(LayoutBox* box) noexcept { box_ = box; }

  // What exists only while the element is laid out goes.
  virtual void ClearLayoutState() noexcept {}
  virtual bool IsReflowPending() const noexcept { return false; }
  virtual void SetReflowPending(bool /*pending*/) noexcept {}
  virtual int32_t FinishLayout(LayoutContext* /*context*/) noexcept { return 1; }
  virtual int32_t GetWidth() const noexcept { return 0; }
  virtual int32_t GetHeight() const noexcept = 0;

  virtual ContainerContent* GetContainerContent() noexcept { return nullptr; }
  virtual TableContent* GetTableContent() noexcept { return nullptr; }
  virtual SelectContent* GetSelectContent() noexcept { return nullptr; }
  virtual ButtonContent* GetButtonContent() noexcept { return nullptr; }
  virtual ScrollableContent* GetScrollableContent() noexcept { return nullptr; }
  virtual SvgImageContent* GetSvgImageContent() noexcept { return nullptr; }

  // True for the container subclasses, not for ContainerContent itself.
  virtual bool IsBlockContainer() const noexcept { return false; }
  virtual bool IsInline() const noexcept { return false; }
  virtual bool IsReplaced() const noexcept { return false; }
  virtual bool IsImage() const noexcept { return false; }
  virtual bool IsPlugin() const noexcept { return false; }
  // No content is detachable.
  virtual bool IsDetachable() const noexcept { return false; }
  virtual bool IsActiveX() const noexcept { return false; }
  virtual bool IsShrinkToFit(bool /*only_when_auto*/) const noexcept { return false; }
  virtual bool IsAtomic() const noexcept { return false; }
  // The replaced-content query for an element type.
  virtual bool IsReplacedOfType(int32_t /*element_type*/) const noexcept { return false; }

  virtual int32_t CreateEmbeddedObject(LayoutPageDocument* /*document*/) noexcept { return 0; }
  // The document lets go of the content's resources (widgets, plug-ins).
  virtual void Deactivate(LayoutPageDocument* /*document*/) noexcept {}
  virtual void PrepareRebuild(LayoutPageDocument* /*document*/) noexcept {}
  virtual bool HasScrollWidget(int32_t /*which*/, int32_t /*flags*/) const noexcept {
    return false;
  }

  // The form-control operations, in this order.
  virtual void ParkWidget() noexcept {}
  virtual void AdoptWidget() noexcept {}
  virtual int32_t AddOption(MarkupNode* /*option*/) noexcept { return -1; }
  virtual void RemoveOption(MarkupNode* /*option*/) noexcept {}
  virtual void GetOptionGroup(MarkupNode* /*option*/) noexcept {}
  virtual void BeginOptionGroup(MarkupNode* /*group*/) noexcept {}
  virtual void EndOptionGroup(MarkupNode* /*group*/) noexcept {}
  virtual int32_t UpdateOption(CascadeNode* /*node*/, LayoutPageDocument* /*document*/,
                               int32_t /*index*/) noexcept {
    return 0;
  }
  virtual int32_t RegisterWithWml(CascadeNode* /*node*/,
                                  LayoutPageDocument* /*document*/) noexcept {
    return 0;
  }

  virtual bool HasFormWidget() const noexcept { return false; }
  // Answered 0 by every content.
  virtual int32_t GetContentInfo() const noexcept { return 0; }
  virtual void ResetMinMaxWidths() noexcept {}
  virtual int32_t GetFitPercent() const noexcept { return 100; }
  virtual void InvalidateTableLayout() noexcept {}
  // The container's line space for the box: three outputs, all 0 here.
  virtual void QueryContentSpace(LayoutPageDocument* /*document*/, int32_t* a, int32_t* b,
                                 int32_t* c) noexcept {
    *a = *b = *c = 0;
  }

 private:
  LayoutBox* box_ = nullptr;
};
