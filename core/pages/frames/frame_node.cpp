/*
 * Builds the tree of frames from a frameset's markup and keeps each frame's settings, geometry and
 * load state. BuildFromFrameset reads the size lists and makes a grid or a single line of
 * children; each child reads its settings in the constructor and gets its navigation manager, and
 * a view if it shows a page, in Init. Frames are list items and lists at once, so parent and
 * sibling come from the list links, and FLAG_ROOT ends every way up. Load state travels from the
 * leaves to the root through CheckLoaded, which then tells the owner.
 */
#include "core/pages/frames/frame_node.h"

#include <algorithm>
#include <limits>

#include "core/base/strings/uni_cstring.h"
#include "core/display/view/document_view.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_owner.h"
#include "core/pages/frames/frame_view_node.h"
#include "core/pages/frames/frameset_size_list.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/style/fonts/fonts_module.h"
#include "core/xml/xml_ns_registry.h"

// The rows and cols lists of one frameset, read once for the whole build.
struct FramesetLists {
  FramesetSizeList rows;
  FramesetSizeList cols;
};

namespace {

// Framesets nested deeper than this get no frames, so every walk over a
// frame tree stays shallow whatever the markup's depth.
constexpr int32_t FRAME_NESTING_CAP = 32;

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node && node->IsType(type, XML_NS_TYPE_HTML);
}

bool HasHtmlAttribute(const MarkupNode* element, int32_t code) noexcept {
  return element->HasAttribute(code, XML_NS_INDEX_HTML, false);
}

// The fallback covers a missing attribute and is also handed to the lookup as its default.
int64_t HtmlNumber(const MarkupNode* element, int32_t code, int64_t fallback) noexcept {
  if (!HasHtmlAttribute(element, code)) return fallback;
  return static_cast<int64_t>(static_cast<intptr_t>(element->GetAttribute(
      code, ATTR_NUMBER, static_cast<uintptr_t>(fallback), XML_NS_INDEX_HTML, false)));
}

bool HtmlFlag(const MarkupNode* element, int32_t code) noexcept {
  return element->GetAttribute(code, ATTR_BOOL, 0, XML_NS_INDEX_HTML, false) != 0;
}

const uni_char* HtmlText(const MarkupNode* element, int32_t code) noexcept {
  return reinterpret_cast<const uni_char*>(
      element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t NonNegative(int64_t value) noexcept { return Clamp32(std::max<int64_t>(value, 0)); }

// A frame's margin: a missing value is the default and none is thinner
// than one pixel, whether markup or a script set it.
int32_t FrameMargin(const MarkupNode* element, int32_t code) noexcept {
  // A margin of 0 or -5 in the markup comes out as 1.
  return std::max(1, NonNegative(HtmlNumber(element, code, FrameNode::DEFAULT_MARGIN)));
}

// The frame and frameset children of a frameset, in document order,
// passing over nodes made by layout and every other element.
MarkupNode* NextFrameElement(const MarkupNode* parent, MarkupNode* after) noexcept {
  // A null `after` starts at the first child, so the same call both opens and continues a loop
  // over the frames.
  MarkupNode* step = after ? after->NextSiblingNonGenerated() : parent->FirstChildNonGenerated();
  while (step && !IsHtml(step, HTML_ELEMENT_FRAME) && !IsHtml(step, HTML_ELEMENT_FRAMESET))
    step = step->NextSiblingNonGenerated();
  return step;
}

}  // namespace

// Sets up a node without allocating; what can fail is left to Init, which has to be called next.
// The owner is set before the body runs because CheckRenderingMode and SetSize use it.
FrameNode::FrameNode(int32_t frame_id, int32_t x, int32_t y, int32_t width, int32_t height,
                     FrameOwner* owner, MarkupNode* element, int32_t size_type, int32_t size_value,
                     bool inline_frame, FrameNode* settings_parent, bool no_element) noexcept
    : owner_(owner), id_(frame_id) {
  flags_ =
      (inline_frame ? FLAG_INLINE : 0) | (no_element ? FLAG_NO_ELEMENT : 0) | FLAG_ROWS_AS_GIVEN;
  // A node without an element of its own, such as a grid row, keeps no pointer to `element`, yet
  // its settings are still read from it below.
  if (element && !no_element) {
    element_ = element;
    CheckRenderingMode(element);
  }
  ReadElementSettings(size_type, size_value, settings_parent, element);
  // ReadElementSettings clears the geometry, so position and size have to be set after it.
  x_ = x;
  y_ = y;
  SetSize(width, height);
  layout_width_ = width_;
  layout_height_ = height_;
  if (inline_frame && IsHtml(element_, HTML_ELEMENT_OBJECT) && owner_) {
    const int32_t type = owner_->GetWindowType();
    if (type == 6 || type == 7 || type == 8 || type == 10) scrolling_ = 0;
  }
}

// Takes the node down from the outside in: the owner forgets it, the child frames go, and then its
// own manager and view.
FrameNode::~FrameNode() {
  flags_ |= FLAG_DELETING;
  if (owner_) owner_->ForgetFrame(this);
  DeleteAll();
  // The manager's documents paint in the view; they go first, and the
  // view keeps no pointer to the manager meanwhile.
  if (view_) view_->SetNavigationManager(nullptr);
  // The input handler is taken off while the view still exists.
  if (view_ && view_input_) view_input_->DetachFrom(view_.get());
  navigation_manager_.reset();
  view_.reset();
}

// Reads all that the markup says about a frame, for a new node and for one taken back from an old
// tree. It therefore resets every setting it covers, and the geometry too, so a reused node needs
// a new layout.
void FrameNode::ReadElementSettings(int32_t size_type, int32_t size_value,
                                    FrameNode* settings_parent, MarkupNode* element) noexcept {
  flags_ = (flags_ & ~(FLAG_BORDER | FLAG_BORDER_SIDES)) | FLAG_BORDER;
  border_width_ = 0;
  // Without an element passed in, the nearest one up the tree is used, which for a grid row is its
  // frameset.
  const MarkupNode* settings = element ? element : GetFrameElement();
  // With no element at all the node counts as a frameset without margins or border width.
  if (!settings) {
    flags_ |= FLAG_FRAMESET | FLAG_NO_RESIZE;
    scrolling_ = DEFAULT_SCROLLING;
    margin_width_ = 0;
    margin_height_ = 0;
  } else {
    const bool frameset = IsHtml(settings, HTML_ELEMENT_FRAMESET);
    SetFlag(FLAG_FRAMESET, frameset);
    SetFlag(FLAG_NO_RESIZE, frameset || HtmlFlag(settings, HTML_ATTRIBUTE_NORESIZE));
    // The value is cut to 0 to 255 because it is stored in one byte; an image never scrolls.
    scrolling_ =
        IsHtml(settings, HTML_ELEMENT_IMG)
            ? 0
            : static_cast<uint8_t>(std::clamp<int64_t>(
                  HtmlNumber(settings, HTML_ATTRIBUTE_SCROLLING, DEFAULT_SCROLLING), 0, 255));
    margin_width_ = FrameMargin(settings, HTML_ATTRIBUTE_MARGINWIDTH);
    margin_height_ = FrameMargin(settings, HTML_ATTRIBUTE_MARGINHEIGHT);
    bool turned_off = false;
    // `framespacing` wins over `border` when both are present; 0 means that neither is.
    const int32_t spacing_code =
        HasHtmlAttribute(settings, HTML_ATTRIBUTE_FRAMESPACING) ? HTML_ATTRIBUTE_FRAMESPACING
        : HasHtmlAttribute(settings, HTML_ATTRIBUTE_BORDER)     ? HTML_ATTRIBUTE_BORDER
                                                                : 0;
    if (spacing_code) {
      border_width_ = NonNegative(HtmlNumber(settings, spacing_code, 0));
      // An explicit width of 0 also switches the border off and, through `turned_off`, keeps the
      // parent's setting from switching it on again.
      if (border_width_ == 0) {
        flags_ &= ~FLAG_BORDER;
        turned_off = true;
      }
    } else {
      // With no width in the markup the parent's is used, so one value on the outer frameset
      // reaches the nested ones.
      border_width_ = settings_parent ? settings_parent->border_width_ : DEFAULT_BORDER_WIDTH;
    }
    // `frameborder` is looked at last and decides the flag even after a width of 0; the width
    // itself stays as read.
    if (HasHtmlAttribute(settings, HTML_ATTRIBUTE_FRAMEBORDER))
      SetFlag(FLAG_BORDER, HtmlFlag(settings, HTML_ATTRIBUTE_FRAMEBORDER));
    else if (!turned_off && settings_parent)
      SetFlag(FLAG_BORDER, (settings_parent->flags_ & FLAG_BORDER) != 0);
  }
  x_ = y_ = width_ = height_ = doc_width_ = doc_height_ = 0;
  // The size type is packed into the flags; the mask keeps a value too large for its bits from
  // touching other flags.
  flags_ = (flags_ & ~FLAG_SIZE_TYPE) |
           ((static_cast<uint32_t>(size_type) << SIZE_TYPE_SHIFT) & FLAG_SIZE_TYPE);
  size_value_ = size_value;
  // Rows is only the starting direction. BuildLine, BuildGrid and CopyStructure set the real one
  // afterwards.
  flags_ |= FLAG_ROWS;
}

// Reads the two margins alone, so border, size entry and geometry stay as they are, unlike in
// ReadElementSettings.
void FrameNode::ReadMargins(const MarkupNode* element) noexcept {
  margin_width_ = FrameMargin(element, HTML_ATTRIBUTE_MARGINWIDTH);
  margin_height_ = FrameMargin(element, HTML_ATTRIBUTE_MARGINHEIGHT);
}

// Lets an object element choose its own layout mode through a param child. It applies only when
// the object's class id equals the address that the owner gives for rendering modes, upper or
// lower case alike.
void FrameNode::CheckRenderingMode(MarkupNode* element) noexcept {
  if (!IsHtml(element, HTML_ELEMENT_OBJECT) || !owner_) return;
  const uni_char* classid = HtmlText(element, HTML_ATTRIBUTE_CLASSID);
  const uni_char* uri = owner_->GetRenderingModeUri();
  if (!classid || !uri || UniStrCompareNoCase(classid, uri) != 0) return;
  for (MarkupNode* child = element->FirstChildNonGenerated(); child;
       child = child->NextSiblingNonGenerated()) {
    if (!IsHtml(child, HTML_ELEMENT_PARAM)) continue;
    const uni_char* name = HtmlText(child, HTML_ATTRIBUTE_NAME);
    if (!name || UniStrCompareNoCase8(name, "RM") != 0) continue;
    // The param counts even if its value does not: the frame then has its own mode 0 instead of
    // the owner's. Clearing the old bits first lets a later param replace an earlier one.
    flags_ = (flags_ | FLAG_OWN_LAYOUT_MODE) & ~FLAG_LAYOUT_MODE;
    const uni_char* value = HtmlText(child, HTML_ATTRIBUTE_VALUE);
    // Only a single digit from 1 to 4 is taken: "3" gives mode 3, while "0", "7" and "12" leave
    // mode 0.
    if (!value || value[0] < u'1' || value[0] > u'4' || value[1] != 0) continue;
    flags_ |= static_cast<uint32_t>(value[0] - u'0') << LAYOUT_MODE_SHIFT;
  }
}

// The second half of making a node. Every frame gets a navigation manager; only one with an
// element that is not a frameset, and with a parent view, goes on to get a view. After an error
// the node is not ready for use.
Status FrameNode::Init(DocumentView* parent_view) {
  if (element_) {
    RETURN_IF_ERROR(name_.Set(HtmlText(element_, HTML_ATTRIBUTE_NAME)));
    RETURN_IF_ERROR(id_text_.Set(element_->GetIdValue()));
  }
  navigation_manager_ = MakeOwn<NavigationManager>(owner_ ? owner_->GetWindow() : nullptr, this,
                                                   owner_ ? owner_->GetDocument() : nullptr);
  if (!navigation_manager_) return STATUS_NO_MEMORY;
  // The frame's loads report to its own loader alone.
  RETURN_IF_ERROR(navigation_manager_->CreateMessageRouter());
  if (!parent_view || !element_ || IsHtml(element_, HTML_ELEMENT_FRAMESET)) return STATUS_OK;
  // View and view node stay in locals until every step that can fail is done, so an early return
  // leaves `view_` and `view_node_` unset.
  Own<DocumentView> view;
  RETURN_IF_ERROR(
      parent_view->CreateFrameView(&view, navigation_manager_->ForView(), scrolling_, nullptr));
  Own<FrameViewNode> node = MakeOwn<FrameViewNode>(this, parent_view);
  if (!node) return STATUS_NO_MEMORY;
  if (FontsModule* fonts = FontsModule::Active()) view->SetFontCache(fonts->Cache());
  view->SetViewNode(node.get());
  // Presses on the frame reach the page it shows, as on a window's view.
  view_input_ = MakeOwn<PageViewInput>(navigation_manager_.get());
  if (!view_input_) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(view_input_->AttachTo(view.get()));
  // Frames laid out inside their parent scroll with it.
  const bool inside =
      (flags_ & FLAG_INLINE) ? FrameMode() == FRAME_MODE_STACKED : FrameMode() != FRAME_MODE_NORMAL;
  view->SetScrollingMode(inside ? 0 : scrolling_);
  // An iframe shows only once the page's layout places it.
  view->SetShown(!IsHtml(element_, HTML_ELEMENT_IFRAME));
  view_node_ = std::move(node);
  view_ = std::move(view);
  // The manager gets a plain pointer, so it learns of the view only once this node owns it.
  navigation_manager_->SetDocumentView(view_.get());
  PlaceView();
  return STATUS_OK;
}

// Passes the current size on: pixels to the view and its page, document units for the view's
// layout. It has to be called after each change of size that should show.
void FrameNode::PlaceView() noexcept {
  if (!view_) return;
  view_->SetViewSize(width_, height_);
  view_->SetLayoutSize(doc_width_, doc_height_);
  if (PageDocument* page = GetPageDocument()) page->SetViewSize(width_, height_, true);
}

// Gives `element` a child node, taking the old node for the same element if there is one, so its
// document and view live on. The child is appended here and its settings come from the new parent.
// `child` is set only on success.
Status FrameNode::AddChildFor(MarkupNode* element, int32_t size_type, int32_t size_value,
                              FrameNode* settings_parent, ListHead* old_nodes, FrameNode** child) {
  FrameNode* node = old_nodes ? FindAndUnlinkFrameByElement(old_nodes, element) : nullptr;
  if (node) {
    // A node taken back from an old tree answers to this one's owner.
    node->owner_ = owner_;
    node->ReadElementSettings(size_type, size_value, settings_parent, element);
  } else {
    Own<FrameNode> made =
        MakeOwn<FrameNode>(owner_ ? owner_->TakeFrameId() : 0, 0, 0, 0, 0, owner_, element,
                           size_type, size_value, false, settings_parent, false);
    if (!made) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(made->Init(owner_ ? owner_->GetView() : nullptr));
    // Given up by its owner only after Init succeeded; on an error before this the new node is
    // deleted.
    node = made.release();
  }
  node->AppendTo(this);
  *child = node;
  return STATUS_OK;
}

// Rebuilds the shape of this tree under `target`: ids, elements, size entries and directions, but
// no geometry and no documents. On an error the nodes copied so far stay under `target`.
Status FrameNode::CopyStructure(FrameNode* target) const {
  auto copy_rows = [](const FrameNode* from, FrameNode* to) {
    to->flags_ = (to->flags_ & ~FLAG_ROWS) | (from->flags_ & FLAG_ROWS);
  };
  // The constructor sets rows for every node, so the direction has to be copied separately, for
  // the top and for each copy.
  copy_rows(this, target);
  // A pre-order walk of this tree; `parent` is the copy of the source
  // node's parent.
  FrameNode* parent = target;
  for (const FrameNode* source = FirstChildFrame(); source;) {
    Own<FrameNode> made = MakeOwn<FrameNode>(
        source->id_, 0, 0, 0, 0, target->owner_, source->element_, source->GetSizeType(),
        source->size_value_, (source->flags_ & FLAG_INLINE) != 0, nullptr,
        (source->flags_ & FLAG_NO_ELEMENT) != 0);
    if (!made) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(made->Init());
    copy_rows(source, made.get());
    FrameNode* copy = made.release();
    copy->AppendTo(parent);
    if (FrameNode* child = source->FirstChildFrame()) {
      parent = copy;
      source = child;
      continue;
    }
    // Source and copy climb together. With children A and C, and B inside A: after B the source
    // goes back to A and `parent` to the target, so C is added beside the copy of A.
    while (source != this && !source->NextFrame()) {
      source = source->GetParentFrame();
      parent = parent->GetParentFrame();
    }
    source = source == this ? nullptr : source->NextFrame();
  }
  return STATUS_OK;
}

// Builds the children for a frameset element and recurses through BuildGrid or BuildLine. Nodes in
// `old_nodes` are taken out of that list as their elements turn up; those still in it afterwards
// are the caller's.
Status FrameNode::BuildFromFrameset(ListHead* old_nodes) {
  MarkupNode* element = GetFrameElement();
  if (IsHtml(element, HTML_ELEMENT_FRAME)) return RESULT_LEAF;
  if (!IsHtml(element, HTML_ELEMENT_FRAMESET)) return RESULT_NOT_FRAMESET;
  int32_t depth = 0;
  // Counts every node above, grid rows included, so a nested grid uses two levels.
  for (const FrameNode* up = GetParentFrame(); up; up = up->GetParentFrame()) ++depth;
  // Beyond the cap the frameset stays empty and is checked at once, because no child will ever
  // report for it.
  if (depth >= FRAME_NESTING_CAP) return Status(CheckLoaded() ? 1 : 0);
  FramesetLists lists;
  lists.rows = FramesetSizeList::Of(element, true);
  lists.cols = FramesetSizeList::Of(element, false);
  // Both lists make a grid; one list or none makes a single row or column.
  Status result = lists.rows.IsPresent() && lists.cols.IsPresent() ? BuildGrid(old_nodes, lists)
                                                                   : BuildLine(old_nodes, lists);
  if (result == STATUS_NO_MEMORY) return result;
  if (IsEmpty()) return Status(CheckLoaded() ? 1 : 0);
  // Set after the build, since the builders choose the direction. FLAG_ROWS_AS_GIVEN is untouched,
  // so ResetLayout can return to the markup's direction.
  if (FrameMode() == FRAME_MODE_STACKED) flags_ |= FLAG_ROWS;
  NormalizePercents();
  return result;
}

// Makes one node without an element per row and puts the frames into it as cells, in document
// order. Two rows and two columns with three frames give a first row of two and a second row of
// one.
Status FrameNode::BuildGrid(ListHead* old_nodes, const FramesetLists& lists) {
  MarkupNode* element = GetFrameElement();
  flags_ |= FLAG_ROWS | FLAG_ROWS_AS_GIVEN;
  Status result = RESULT_NOT_FRAMESET;
  MarkupNode* cell_element = NextFrameElement(element, nullptr);
  // Ends when the frames run out, so no row is made without a cell.
  for (int32_t i = 0; i < lists.rows.Count() && cell_element; ++i) {
    FramesetSizeEntry row_entry;
    (void)lists.rows.Get(i, &row_entry);
    Own<FrameNode> made =
        MakeOwn<FrameNode>(owner_ ? owner_->TakeFrameId() : 0, 0, 0, 0, 0, owner_, element,
                           row_entry.type, row_entry.value, false, this, true);
    if (!made) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(made->Init());
    FrameNode* row = made.release();
    row->AppendTo(this);
    // The row's own children lie side by side, so it is a columns frameset unless the frames are
    // stacked.
    row->flags_ &= ~(FLAG_ROWS | FLAG_ROWS_AS_GIVEN);
    if (FrameMode() == FRAME_MODE_STACKED) row->flags_ |= FLAG_ROWS;
    for (int32_t j = 0; j < lists.cols.Count() && cell_element; ++j) {
      FramesetSizeEntry cell_entry;
      (void)lists.cols.Get(j, &cell_entry);
      FrameNode* cell = nullptr;
      RETURN_IF_ERROR(
          row->AddChildFor(cell_element, cell_entry.type, cell_entry.value, row, old_nodes, &cell));
      result = cell->BuildFromFrameset(old_nodes);
      if (result == STATUS_NO_MEMORY) return result;
      cell_element = NextFrameElement(element, cell_element);
    }
    // Column percents are brought into range row by row, because the cells are children of the row
    // and not of this node.
    row->NormalizePercents();
  }
  return result;
}

Status FrameNode::BuildLine(ListHead* old_nodes, const FramesetLists& lists) {
  MarkupNode* element = GetFrameElement();
  // Rows is the direction when neither list is present.
  const bool rows = lists.rows.IsPresent() || !lists.cols.IsPresent();
  SetFlag(FLAG_ROWS, rows);
  SetFlag(FLAG_ROWS_AS_GIVEN, rows);
  const FramesetSizeList& list = lists.rows.IsPresent() ? lists.rows : lists.cols;
  Status result = RESULT_NOT_FRAMESET;
  int32_t i = 0;
  for (MarkupNode* child = NextFrameElement(element, nullptr); child;
       child = NextFrameElement(element, child), ++i) {
    FramesetSizeEntry entry;
    // Frames beyond the end of the list get no node. Without a list the first frame alone is used,
    // at 100 percent, and the loop ends after it.
    if (!list.Get(i, &entry)) {
      if (i == 0 && !list.IsPresent()) {
        entry = {100, FRAMESET_SIZE_PERCENT};
      } else {
        break;
      }
    }
    FrameNode* node = nullptr;
    RETURN_IF_ERROR(AddChildFor(child, entry.type, entry.value, this, old_nodes, &node));
    result = node->BuildFromFrameset(old_nodes);
    if (result == STATUS_NO_MEMORY) return result;
    if (!list.IsPresent()) break;
  }
  return result;
}

// Scales percents down when they pass 100 in all: 80 and 120 become 40 and 60. Smaller sums are
// left alone, and since division cuts fractions, three entries of 50 become 33 each.
void FrameNode::NormalizePercents() noexcept {
  int64_t sum = 0;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    if (child->GetSizeType() == FRAMESET_SIZE_PERCENT) sum += child->size_value_;
  if (sum < 101) return;
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    if (child->GetSizeType() == FRAMESET_SIZE_PERCENT)
      child->size_value_ = static_cast<int32_t>(int64_t{child->size_value_} * 100 / sum);
}

// Flattens the tree below this node into `list` for a rebuild. Each child is emptied before it is
// moved, so the list holds no nested frames, and a grid row can be deleted without taking its
// cells with it.
void FrameNode::CollectFrames(ListHead* list) noexcept {
  while (FrameNode* child = FirstChildFrame()) {
    child->CollectFrames(list);
    child->Unlink();
    if (child->flags_ & FLAG_NO_ELEMENT)
      delete child;
    else
      child->AppendTo(list);
  }
}

// Looks for the node made for exactly this element and takes it off the list; the caller then has
// to place it in a tree.
FrameNode* FrameNode::FindAndUnlinkFrameByElement(ListHead* list,
                                                  const MarkupNode* element) noexcept {
  for (ListItem* item = list->First(); item; item = item->Next()) {
    auto* node = static_cast<FrameNode*>(item);
    if (node->element_ == element) {
      node->Unlink();
      return node;
    }
  }
  return nullptr;
}

// Marks this node as loaded if it is, then asks the parent the same, up to the root, where the
// owner is told. The answer is that of the highest node reached, so a finished frame gets false
// while a sibling is still loading.
bool FrameNode::CheckLoaded() {
  bool done = true;
  if (current_document_) {
    PageDocument* page = GetPageDocument();
    // A document that is not a page has nothing more to wait for here.
    done = !page || page->IsLoadComplete();
  } else {
    // Children are judged by the mark they already carry, so each has to run its own check before
    // its parent can pass.
    for (FrameNode* child = FirstChildFrame(); child && done; child = child->NextFrame())
      done = child->IsLoaded();
  }
  if (!done) return false;
  flags_ |= FLAG_LOADED;
  if (FrameNode* parent = GetParentFrame()) return parent->CheckLoaded();
  if (owner_) owner_->FramesLoaded(this);
  return true;
}

// Unlike CheckLoaded, asks the managers and pages afresh, ignores the loaded marks and changes
// nothing. One frame still loading anywhere below makes it false; a node without a manager counts
// as idle.
bool FrameNode::IsLoadComplete() noexcept {
  // Pre-order over the tree below, without recursion.
  for (FrameNode* node = this; node;) {
    const int32_t phase =
        node->navigation_manager_ ? node->navigation_manager_->GetLoadPhase() : LOAD_PHASE_IDLE;
    if (phase != LOAD_PHASE_IDLE && phase != LOAD_PHASE_SHOWN) return false;
    PageDocument* page = node->GetPageDocument();
    if (page && !page->IsLoadComplete()) return false;
    if (FrameNode* child = node->FirstChildFrame()) {
      node = child;
      continue;
    }
    FrameNode* next = nullptr;
    for (FrameNode* up = node; up && up != this && !next; up = up->GetParentFrame())
      next = up->NextFrame();
    node = next;
  }
  return true;
}

// Geometry.

int32_t FrameNode::FrameMode() const noexcept {
  // Without an owner a frame is in normal mode, and the conversions below work one to one.
  return owner_ ? owner_->GetFrameMode() : FRAME_MODE_NORMAL;
}

int32_t FrameNode::ToScreen(int32_t value) const noexcept {
  return owner_ ? owner_->ScaleToScreen(value) : value;
}

int32_t FrameNode::ToDoc(int32_t value) const noexcept {
  return owner_ ? owner_->ScaleToDoc(value) : value;
}

int32_t FrameNode::GetAbsoluteX() const noexcept {
  // The root returns its own position, but the sum for other frames leaves the root's out, so
  // theirs are relative to it.
  if (flags_ & FLAG_ROOT) return x_;
  int64_t x = 0;
  for (const FrameNode* node = this; node && !(node->flags_ & FLAG_ROOT);
       node = node->GetParentFrame())
    x += node->x_;
  return Clamp32(x);
}

int32_t FrameNode::GetAbsoluteY() const noexcept {
  if (flags_ & FLAG_ROOT) return y_;
  int64_t y = 0;
  for (const FrameNode* node = this; node && !(node->flags_ & FLAG_ROOT);
       node = node->GetParentFrame())
    y += node->y_;
  return Clamp32(y);
}

void FrameNode::SetGeometry(int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
  x_ = x;
  y_ = y;
  SetSize(width, height);
}

// Document sizes are worked out from the pixel sizes after negative values were raised to 0.
void FrameNode::SetSize(int32_t width, int32_t height) noexcept {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  doc_width_ = ToDoc(width_);
  doc_height_ = ToDoc(height_);
}

// Takes pixels and units separately, so the distribution can store exact shares of both without
// converting one into the other.
void FrameNode::SetLengthAlong(bool vertical, int32_t pixels, int32_t units) noexcept {
  if (vertical) {
    height_ = std::max(pixels, 0);
    doc_height_ = std::max(units, 0);
  } else {
    width_ = std::max(pixels, 0);
    doc_width_ = std::max(units, 0);
  }
}

// An entry of plain 0 means a frame kept closed: fitting does not open it, whatever its content.
bool FrameNode::IsZeroAbsolute() const noexcept {
  return size_value_ == 0 && GetSizeType() == FRAMESET_SIZE_ABSOLUTE;
}

int32_t FrameNode::GetLayoutMode() const noexcept {
  // The frame's own mode replaces the owner's even when it is 0.
  if (flags_ & FLAG_OWN_LAYOUT_MODE)
    return static_cast<int32_t>((flags_ & FLAG_LAYOUT_MODE) >> LAYOUT_MODE_SHIFT);
  return owner_ ? owner_->GetLayoutMode() : 0;
}

// Queries.

MarkupNode* FrameNode::GetFrameElement() const noexcept {
  // Grid rows have no element, so the search goes up to the frameset that they were made for.
  for (const FrameNode* node = this; node; node = node->GetParentFrame()) {
    if (!(node->flags_ & FLAG_NO_ELEMENT)) return node->element_;
    if (node->flags_ & FLAG_ROOT) return nullptr;
  }
  return nullptr;
}

FrameNode* FrameNode::GetParentFrame() const noexcept {
  if (flags_ & FLAG_ROOT) return nullptr;
  // The list holding this node need not be a frame: nodes gathered for a rebuild sit in a plain
  // list, and the cast then gives null.
  return dynamic_cast<FrameNode*>(List());
}

FrameNode* FrameNode::NextFrame() const {
  // The neighbour is cast unchecked, which holds only inside a parent frame, as its list contains
  // nothing but frames. The root has no siblings here.
  return GetParentFrame() ? static_cast<FrameNode*>(Next()) : nullptr;
}

FrameNode* FrameNode::PreviousFrame() const {
  return GetParentFrame() ? static_cast<FrameNode*>(Previous()) : nullptr;
}

PageDocument* FrameNode::GetPageDocument() const noexcept {
  // The type is checked before the cast, so callers get null both for no document and for one that
  // is not a page.
  if (!current_document_ || current_document_->GetType() != DOCUMENT_TYPE_PAGE) return nullptr;
  return static_cast<PageDocument*>(current_document_);
}

bool FrameNode::IsResizable() const noexcept {
  // A childless node answers by its own flag. One with children ignores its flag and can be
  // resized only if every frame below can.
  if (IsEmpty()) return !(flags_ & FLAG_NO_RESIZE);
  for (FrameNode* child = FirstChildFrame(); child; child = child->NextFrame())
    if (!child->IsResizable()) return false;
  return true;
}
