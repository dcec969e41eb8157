/*
 * Runs a page's reflow in passes and keeps the state that must outlive one pass. ReflowDocument
 * opens a frame pass, calls LayoutPass, drops contents that were not taken back, works off the
 * pending element references and decides whether to go round again. LayoutPass recomputes styles,
 * then builds the root's boxes or lays them out; when interrupted it stores the resume offset and
 * view translation, with the stop element if there is one, for the next call. Incremental steps
 * during parsing share flags with it, so LayoutPass also runs a step that Reflow left waiting.
 */
#include "core/doctree/layout/page_layout_state.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A host that keeps asking for passes without ever finishing would hang
// the core thread; after this many the reflow counts as complete.
constexpr int32_t MAX_PASSES_PER_REFLOW = 64;
constexpr int32_t MAX_YIELD_PACING = 1 << 30;
// A frame tree deeper than this is a loop in the parent links.
constexpr int32_t MAX_FRAME_DEPTH = 1000;

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative width.
int16_t SaturateToInt16(int64_t value) noexcept {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// A scale as a whole percentage, truncated; values no int holds are clamped.
int32_t ScalePercent(double scale) noexcept {
  const double percent = std::trunc(scale * 100);
  // Only NaN differs from itself; it is caught here because clamping lets it through and
  // converting it to an integer is undefined.
  if (!(percent == percent)) return 0;
  return static_cast<int32_t>(std::clamp<double>(percent, INT32_MIN, INT32_MAX));
}

constexpr uint32_t DIRTY_MARKS = MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY |
                                 MarkupNode::STATE_BOX_TOLD | MarkupNode::STATE_CHANGE_ORIGIN;

}  // namespace

PageLayoutHost::~PageLayoutHost() = default;

ElementWatch::~ElementWatch() { Unlink(); }

// Kept contents are deleted through the host, so a host that is set must still be alive here.
PageLayoutState::~PageLayoutState() {
  pending_elements_.DeleteAll();
  DropKeptContents();
}

LayoutPageDocument* PageLayoutState::GetLayoutDocument() {
  return host_ ? host_->LayoutDocument() : nullptr;
}

void PageLayoutState::NoteInterruption() noexcept {
  // The pacing doubles once per YIELD_COUNT_LIMIT + 1 interruptions, since the count restarts at
  // 0: unset pacing goes to 2, then 4, then 8.
  if (++yield_count_ <= YIELD_COUNT_LIMIT) return;
  yield_count_ = 0;
  // Unset pacing counts as 1, so the first doubling has an effect.
  yield_pacing_ = std::min(std::max(yield_pacing_, 1) * 2, MAX_YIELD_PACING);
}

// Answers 0 when complete, LAYOUT_INTERRUPTED when a later call must go on, or a failure's status
// value. Changes add up over the passes, so one pass that laid something out is enough to set
// reflowed on completion.
int32_t PageLayoutState::ReflowDocument(bool* reflowed, bool restyle_all,
                                        bool interruptible) noexcept {
  *reflowed = false;
  if (!host_) return 0;
  reflow_start_ = host_->NowMilliseconds();
  // The screen may have turned since the settings were normalised.
  if (HasViewportSettings()) host_->ParseViewport(nullptr, &viewport_);
  bool changed = false;
  for (int32_t pass = 0;; ++pass) {
    LayoutContext context(this);
    context.document = host_->LayoutDocument();
    MarkupNode* root = host_->Root();
    if (pass == 0 && restyle_all && root) {
      root->SetState(MarkupNode::STATE_STYLE_STALE | MarkupNode::STATE_STRUCTURE_DIRTY, true);
    }
    host_->BeginFramePass();
    // The flag comes from the pass before. An interrupted return leaves it set, so the call that
    // resumes still repaginates.
    if (another_pass_) context.paged_medium = PAGED_REPAGINATE;
    relayout_element_ = nullptr;
    const int32_t result = LayoutPass(&context);
    // A break went in before an item that was already placed: the
    // container is laid out again on the pages the break made (the pass
    // cap bounds how often).
    const bool breaks_moved = context.relayout_needed && context.page_break_element;
    if (breaks_moved) relayout_element_ = context.page_break_element;
    // Done before the result is looked at, so contents nobody took back are deleted after
    // interrupted and failed passes too.
    DropKeptContents();
    if (result == LAYOUT_INTERRUPTED) {
      host_->FinishFramePass();
      break;
    }
    if (result == STATUS_NO_MEMORY.Value()) {
      host_->FinishFramePass();
      host_->UpdateViews();
      host_->ClearReflowMarker();
      return result;
    }
    if (result == LAYOUT_PASS_DONE) changed = true;
    // References are worked off before FinishFramePass and before the root is asked again, because
    // they can mark the relayout element's box dirty.
    another_pass_ = ProcessElementReferences() != 0;
    // Paging on past such breaks marked each container that holds one:
    // the pages are laid out again with the breaks kept, though the
    // marks already ask for a layout.
    if (breaks_moved && host_->RootNeedsLayout()) another_pass_ = true;
    host_->FinishFramePass();
    const bool root_done = !host_->RootNeedsLayout();
    if (changed && root_done) {
      host_->UpdateViews();
      for (int32_t i = 0; i < host_->SubFrameCount(); ++i) {
        if (!host_->IsSubFrameLaidOutWithin(i)) continue;
        const Status framed = host_->ReflowSubFrame(i);
        if (framed.IsError()) return framed.Value();
      }
    }
    // An uninterruptible reflow ends even if the root still needs layout, and only another_pass_
    // keeps it going; an interruptible one also goes round while the root is dirty. With the cap
    // of 64, the pass numbered 63 is the last.
    const bool complete = (!interruptible || root_done) && !another_pass_;
    if (complete || pass + 1 >= MAX_PASSES_PER_REFLOW) {
      reflow_time_ += host_->NowMilliseconds() - reflow_start_;
      host_->ClearReflowMarker();
      if (changed) {
        keeps_origin_x_zero_ = 0;
        frames_pending_reflow_ = 0;
        yield_pacing_ = 0;
        yield_count_ = 0;
        host_->RequestUpdate();
        host_->FinishFrameLayout();
        NotifyFrameElement(false);
        *reflowed = true;
        ++reflow_count_;
      }
      // Runs on completion even if nothing changed. With a view, uses whose number changed mark
      // their element's structure dirty, which is left for a later reflow.
      counters_.RecomputeAll(host_->View());
      another_pass_ = false;
      return 0;
    }
    restyle_all = false;
  }
  host_->ClearReflowMarker();
  NoteInterruption();
  return LAYOUT_INTERRUPTED;
}

// One pass: LAYOUT_PASS_NOTHING when there is no root or no work, otherwise done, interrupted or
// out of memory. A resumed pass goes on even if the root no longer asks for layout.
int32_t PageLayoutState::LayoutPass(LayoutContext* context) noexcept {
  MarkupNode* root = host_ ? host_->Root() : nullptr;
  if (!root) return LAYOUT_PASS_NOTHING;
  // Remembered now because resume_element_ is cleared further down, before the root is laid out.
  const bool resuming = resume_element_ != nullptr;
  if (resuming) {
    context->resume_offset = saved_resume_offset_;
    frames_pending_reflow_ = 0;
  }
  if (root->HasState(MarkupNode::STATE_STRUCTURE_DIRTY)) {
    // Visits the root and its styled children only, not deeper descendants: from the root the step
    // goes to its first styled child, then along the siblings.
    for (MarkupNode* node = root; node;
         node = node == root ? root->FirstChildStyled() : node->NextSiblingStyled()) {
      node->SetState(MarkupNode::STATE_CHANGE_ORIGIN, false);
      node->SetState(MarkupNode::STATE_BOX_DIRTY | MarkupNode::STATE_STRUCTURE_DIRTY, true);
    }
  }
  // Styles computed afresh follow the window's layout mode of now.
  if (!root->HasState(MarkupNode::STATE_STYLE_COMPUTED)) {
    LayoutPageDocument* document = host_->LayoutDocument();
    if (MarkupDocState* state = document ? document->GetParseState() : nullptr)
      state->SetLayoutMode(document->GetWindowLayoutMode());
  }
  // Comes before the root is asked whether it needs layout, so that the answer takes account of
  // freshly computed styles.
  if (RecomputeStyles(true).IsError()) return STATUS_NO_MEMORY.Value();
  if (!host_->RootNeedsLayout() && !resuming) return LAYOUT_PASS_NOTHING;
  if (resuming) {
    host_->MoveViewTranslation(resume_translation_x_, resume_translation_y_);
  } else {
    pass_offset_x_ = 0;
    pass_offset_y_ = 0;
  }
  kept_contents_active_ = true;
  const bool screen = host_->MediaType() == MEDIUM_SCREEN;
  int32_t result;
  context->stop_element = nullptr;
  host_->ResetViewPaintState();
  if (!host_->RootHasBox() || root->HasState(MarkupNode::STATE_STRUCTURE_DIRTY)) {
    // Building boxes feeds the counters again from the start; entries left from the last build
    // would be counted twice.
    if (screen) counters_.DeleteAll();
    building_structure_ = true;
    result = host_->BuildRootBoxes(context);
    building_structure_ = false;
  } else {
    // The element after the resume point is where the root box goes on.
    MarkupNode* resume_after =
        resume_element_ ? static_cast<MarkupNode*>(resume_element_->Next()) : nullptr;
    // Cleared before the call, so a pass that finishes leaves no resume point; an interruption
    // sets a new one below.
    resume_element_ = nullptr;
    result = host_->LayOutRoot(context, resume_after);
  }
  // Any other answer from the host counts as done, so the caller sees just these three results
  // from here on.
  if (result != LAYOUT_INTERRUPTED && result != STATUS_NO_MEMORY.Value()) result = LAYOUT_PASS_DONE;
  if (result == LAYOUT_INTERRUPTED && context->stop_element)
    resume_element_ = context->stop_element;
  // Picks up the step that Reflow only flagged because the root needed layout first.
  if (result != STATUS_NO_MEMORY.Value() && in_incremental_step_) {
    if (IncrementalStep(nullptr).IsError()) result = STATUS_NO_MEMORY.Value();
  }
  if (result == STATUS_NO_MEMORY.Value()) {
    host_->RecordPassOutOfMemory();
    // The marks are taken off so that the layout that just ran out of memory is not asked for
    // again by the same elements.
    ClearElementDirtyMarks();
    return result;
  }
  // Skipped on interruption, since finishing makes the cascade chain let go of what is laid out
  // while the pass has yet to go on.
  if (result != LAYOUT_INTERRUPTED) FinishCascadeAfterPass(nullptr);
  if (screen) mode_counter_ = 0;
  host_->RequestUpdate();
  if (result == LAYOUT_INTERRUPTED) {
    host_->PostReflow();
    // The offset and the view translation are stored together; the resuming pass puts both back
    // before it goes on.
    saved_resume_offset_ = context->resume_offset;
    RefreshResumeOffset();
  }
  return result;
}

void PageLayoutState::ClearElementDirtyMarks() noexcept {
  MarkupNode* root = host_ ? host_->Root() : nullptr;
  for (MarkupNode* node = root; node; node = static_cast<MarkupNode*>(node->Next()))
    node->SetState(DIRTY_MARKS, false);
}

// Does nothing while a step is open or once the root is ready. If the root needs layout, only the
// flag is set, and LayoutPass runs the step after its own work.
void PageLayoutState::Reflow() {
  if (!host_ || in_incremental_step_ || host_->IsRootReady()) return;
  in_incremental_step_ = true;
  if (!host_->RootNeedsLayout() && !host_->IncrementalLayoutStarted())
    (void)IncrementalStep(nullptr);
}

Status PageLayoutState::RecomputeCascade(CascadeNode* from) {
  return host_ ? host_->RecomputeCascade(from) : STATUS_OK;
}

int32_t PageLayoutState::GetPositionedWidthHint(LayoutNode* box, CascadeNode* initial) {
  return host_ ? host_->GetPositionedWidthHint(box, initial) : 0;
}

Status PageLayoutState::IncrementalStep(CascadeLayoutHost* context) {
  in_incremental_step_ = true;
  if (!host_ || host_->IncrementalLayoutStarted()) return STATUS_OK;
  const int32_t result = host_->LayOutAtParsePosition(context);
  if (result == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  // Content that wants another step is only noted here; EndIncrementalStep starts the incremental
  // layout and clears the note.
  if (result == LAYOUT_PASS_DONE) incremental_again_ = true;
  return STATUS_OK;
}

Status PageLayoutState::EndIncrementalStep() {
  if (incremental_again_ && host_ && !host_->IncrementalLayoutStarted())
    host_->StartIncrementalLayout();
  incremental_again_ = false;
  in_incremental_step_ = false;
  return STATUS_OK;
}

void PageLayoutState::FinishCascadeAfterPass(CascadeLayoutHost* context) {
  if (host_ && !host_->IncrementalLayoutStarted()) host_->FinishCascade(context);
}

void PageLayoutState::RefreshResumeOffset() {
  if (!host_) return;
  int32_t x = 0, y = 0;
  host_->GetParseTranslation(&x, &y);
  // Only x is held to 16 bits; y keeps its full range, as long pages need.
  resume_translation_x_ = SaturateToInt16(x);
  resume_translation_y_ = y;
}

void PageLayoutState::PrepareViewForStep() {
  if (!host_) return;
  host_->ResetViewPaintState();
  // Uses the offset of the pass, which starts at 0 unless the pass resumes; MoveViewToResumeOffset
  // uses the translation saved at an interruption instead.
  host_->MoveViewTranslation(pass_offset_x_, pass_offset_y_);
}

void PageLayoutState::MoveViewToResumeOffset() {
  if (!host_) return;
  host_->ResetViewTranslation();
  host_->MoveViewTranslation(resume_translation_x_, resume_translation_y_);
}

void PageLayoutState::SetViewportMeta(std::u16string_view content) {
  if (!host_) return;
  host_->ParseViewport(&content, &viewport_);
  // Marked after parsing, so the layout this asks for already sees the new settings.
  if (MarkupNode* root = host_->Root()) root->MarkBoxDirty(host_->View(), true, false);
  if (host_->IsTopDocument()) {
    // Only the top document reports scales, as whole percentages: an initial scale of 1.5 is
    // passed as 150.
    host_->SetViewportScales(ScalePercent(viewport_.initial_scale),
                             ScalePercent(viewport_.minimum_scale),
                             ScalePercent(viewport_.maximum_scale), viewport_.user_scalable);
  }
}

void PageLayoutState::SetHandheldDocument(bool value) {
  if (!handheld_ && host_) {
    MarkupNode* root = host_->Root();
    // Must be asked while handheld_ is still false: FitsToWindowWidth answers false once it is
    // set, and this branch would never be taken.
    if (FitsToWindowWidth() && root) {
      root->MarkStructureDirty(host_->View(), 0);
    } else if (!FitsToWindowWidth()) {
      host_->SwitchToHandheld(value);
    }
  }
  handheld_ = true;
}

// Without only_once the same element can be listed several times. When memory runs out the request
// is dropped silently and the element is not marked as referenced.
void PageLayoutState::AddElementReference(MarkupNode* element, bool only_once) noexcept {
  if (!element) return;
  if (only_once) {
    for (ListItem* item = pending_elements_.First(); item; item = item->Next())
      if (static_cast<ElementReference*>(item)->element == element) return;
  }
  auto* reference = new (std::nothrow) ElementReference(element);
  if (!reference) return;
  element->SetHasDocumentReferences(true);
  reference->AppendTo(&pending_elements_);
}

// Takes out the first match only, so an element listed twice needs two calls.
void PageLayoutState::RemoveElementReference(const MarkupNode* element) noexcept {
  for (ListItem* item = pending_elements_.First(); item; item = item->Next()) {
    if (static_cast<ElementReference*>(item)->element == element) {
      delete item;
      return;
    }
  }
}

// Answers 1 when it had to mark the relayout element dirty itself, which makes ReflowDocument run
// another pass. If the root already needs layout, clearing the row marks is enough and the answer
// is 0.
int32_t PageLayoutState::ProcessElementReferences() {
  while (ListItem* item = pending_elements_.First()) {
    MarkupNode* element = static_cast<ElementReference*>(item)->element;
    // Unlinked and freed before the host is told, and the loop starts from the list's head each
    // time, so the host may change the list during the call.
    delete item;
    if (host_) host_->NotifyContentChanged(element);
  }
  if (!relayout_element_ || !host_) return 0;
  if (!host_->RootNeedsLayout()) {
    relayout_element_->MarkBoxDirty(host_->View(), true, false);
    return 1;
  }
  host_->ClearRowMarks(relayout_element_);
  return 0;
}

void PageLayoutState::DropElementReferences() { pending_elements_.DeleteAll(); }

// On false the content was not taken and stays with the caller; on true this state holds it until
// it is taken back or dropped.
bool PageLayoutState::KeepContent(MarkupNode* element, BoxContent* content) noexcept {
  auto* kept = new (std::nothrow) KeptContent(element, content);
  if (!kept) return false;
  kept->AppendTo(&kept_contents_);
  return true;
}

BoxContent* PageLayoutState::TakeKeptContent(const MarkupNode* element) noexcept {
  for (ListItem* item = kept_contents_.First(); item; item = item->Next()) {
    auto* kept = static_cast<KeptContent*>(item);
    if (kept->element != element) continue;
    BoxContent* content = kept->content;
    // Only the record goes; the content now belongs to the caller.
    delete kept;
    return content;
  }
  return nullptr;
}

void PageLayoutState::DropKeptContents() noexcept {
  kept_contents_active_ = false;
  while (ListItem* item = kept_contents_.First()) {
    BoxContent* content = static_cast<KeptContent*>(item)->content;
    // The record leaves the list before its content is deleted, so no lookup made during the
    // deletion can find it.
    delete item;
    if (host_) host_->DeleteKeptContent(content);
  }
}

void PageLayoutState::ForgetResumeElement(const MarkupNode* element) noexcept {
  // Needs the parent link, so it has to be called before the element is taken out of the tree.
  if (element && element == resume_element_) resume_element_ = element->ParentNode();
}

bool PageLayoutState::FitsToWindowWidth() noexcept {
  return host_ && host_->LayoutMode() == 0 && host_->WindowFitWidth() != 0 && !handheld_;
}

// The first source that applies wins: viewport settings, the root box when fitting to the window,
// the embedding host's width for a top document, then the page's width. A host width of 0 is
// accepted; only a negative one means none.
int16_t PageLayoutState::GetViewportWidth() noexcept {
  if (HasViewportSettings()) return SaturateToInt16(viewport_.effective_width);
  if (!host_) return 0;
  if (FitsToWindowWidth()) return SaturateToInt16(host_->RootBoxWidth());
  if (host_->IsTopDocument()) {
    const int32_t width = host_->HostLayoutWidth();
    if (width >= 0) return SaturateToInt16(width);
  }
  return SaturateToInt16(host_->Width());
}

int32_t PageLayoutState::GetMediaWidth() noexcept {
  if (HasViewportSettings()) return viewport_.effective_width;
  if (!host_) return 0;
  if (FitsToWindowWidth()) {
    // A minimum of 0 or less counts as unset, and the root box's width is used.
    const int32_t minimum = host_->FlexRootMinWidth();
    return minimum > 0 ? minimum : host_->RootBoxWidth();
  }
  if (host_->IsTopDocument()) {
    const int32_t width = host_->HostLayoutWidth();
    if (width >= 0) return width;
  }
  return host_->Width();
}

int32_t PageLayoutState::GetMinimumWidth() noexcept {
  if (HasViewportSettings()) return viewport_.effective_width;
  if (!host_) return 0;
  // Unlike FitsToWindowWidth, this does not look at handheld_, so the fit width still applies to a
  // handheld document.
  if (host_->LayoutMode() == 0 && host_->WindowFitWidth() > 0) return host_->WindowFitWidth();
  return host_->Width();
}

int32_t PageLayoutState::GetViewportHeight() noexcept {
  if (HasViewportSettings()) return viewport_.effective_height;
  return host_ ? host_->ViewHeight() : 0;
}

// Sets this state first, then goes down through all sub-frames; a frame that answers with this
// same state is skipped, as it would recurse without end.
void PageLayoutState::SetModeInFrames(bool value) noexcept {
  frame_tree_mode_ = value;
  if (!host_) return;
  for (int32_t i = 0; i < host_->SubFrameCount(); ++i) {
    PageLayoutState* frame = host_->SubFrameLayoutState(i);
    if (frame && frame != this) frame->SetModeInFrames(value);
  }
}

void PageLayoutState::SetModeFromTop(bool value) noexcept {
  PageLayoutState* top = this;
  // Climbs to the topmost state, or stops at the one reached after MAX_FRAME_DEPTH steps, so a
  // loop in the links still ends.
  for (int32_t depth = 0; depth < MAX_FRAME_DEPTH && top->host_; ++depth) {
    PageLayoutState* parent = top->host_->ParentLayoutState();
    if (!parent) break;
    top = parent;
  }
  top->SetModeInFrames(value);
}

bool PageLayoutState::HasFramesNeedingLayout() noexcept {
  if (!host_) return false;
  for (int32_t i = 0; i < host_->SubFrameCount(); ++i) {
    if (!host_->IsSubFrameLaidOutWithin(i)) continue;
    PageLayoutState* frame = host_->SubFrameLayoutState(i);
    if (!frame || !frame->host_) continue;
    // A frame with a resume point has an unfinished pass even if its root looks clean; missing or
    // stale root styles count too, before any box is marked.
    if (frame->resume_element_ || frame->host_->RootNeedsLayout()) return true;
    MarkupNode* root = frame->host_->Root();
    if (root && (!root->HasState(MarkupNode::STATE_STYLE_COMPUTED) ||
                 root->HasState(MarkupNode::STATE_STYLE_STALE)))
      return true;
  }
  return false;
}

void PageLayoutState::NotifyFrameElement(bool from_dirty) noexcept {
  if (host_) host_->NotifyFrameElement(from_dirty);
}

int32_t PageLayoutState::TraverseAroundPoint(int32_t x, int32_t y) noexcept {
  int32_t probe_width = 0, probe_height = 0;
  if (!host_ || !host_->GetProbeSize(x, y, &probe_width, &probe_height)) return -1;
  // The area reaches further right and down than left and up. For a point at 100, 100 and a probe
  // of 40 by 40 it runs from 80 to 220 across and from 80 to 160 down, then is cut to the
  // document. The sums are 64-bit, so points near the integer limits do not overflow.
  const int64_t left = std::max<int64_t>(0, int64_t{x} - probe_width / 2);
  const int64_t top = std::max<int64_t>(0, int64_t{y} - probe_height / 2);
  const int64_t right = std::min<int64_t>(host_->Width(), int64_t{x} + int64_t{probe_width} * 3);
  const int64_t bottom =
      std::min<int64_t>(host_->Height(), int64_t{y} + int64_t{probe_height} * 3 / 2);
  host_->TraverseRect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                      static_cast<int32_t>(right), static_cast<int32_t>(bottom), x);
  return 0;
}

int32_t GetFontSizeAttribute(const MarkupNode* element) noexcept {
  const uintptr_t size =
      element->GetAttribute(HTML_ATTRIBUTE_SIZE, ATTR_NUMBER, 3, XML_NS_INDEX_HTML, false);
  // Only the low byte is kept, so the result lies between 0 and 255: 261 would give 5.
  return static_cast<int32_t>(size & 0xFF);
}

void NavigationLoadFlags::Set(uint16_t value, bool flag0, bool flag1, bool flag2, bool flag3,
                              bool flag4) noexcept {
  // The value fills the low 16 bits and the flags bits 16 to 20; value 5 with flag0 and flag2
  // gives 0x50005. The whole word is overwritten, so flags from an earlier call do not linger.
  words[0] = value | (flag0 ? 1u << 16 : 0) | (flag1 ? 1u << 17 : 0) | (flag2 ? 1u << 18 : 0) |
             (flag3 ? 1u << 19 : 0) | (flag4 ? 1u << 20 : 0);
  // Clears bit 0 alone and keeps the word's other bits.
  words[3] &= ~1u;
}
