/*
 * Copies a template element into numbered blocks among its siblings, and removes, moves and counts
 * those blocks. No list of blocks is kept: calls find them anew by walking the siblings, matching
 * a block by the template its attribute names or, without one, by position. A counter on the
 * template helps AddRepetitionBlock choose the next index. A button press goes through
 * IsRepetitionButtonUsable and FindRepetitionTarget to an add, remove or move, which sends its
 * event when a DOM environment exists.
 */
#include "core/forms/repetition/repetition_template.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/form_input_type.h"
#include "core/forms/repetition/repetition_document.h"
#include "core/forms/validation/form_validation_document.h"
#include "core/xml/xml_ns_registry.h"

namespace {

std::u16string_view View(const uni_char* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

bool IsHtmlElement(const MarkupNode* element) {
  return element != nullptr && element->IsElement() && element->NamespaceIndex() == XML_NS_INDEX_HTML;
}

const uni_char* HtmlText(const MarkupNode* element, int32_t code) {
  return reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
}

// A numeric attribute; false when absent or not a number.
bool HtmlNumber(const MarkupNode* element, int32_t code, int32_t* out) {
  // Zero cannot mark an absent attribute: a repeat maximum of 0 forbids blocks, while an absent
  // one sets no limit.
  constexpr uintptr_t NONE = static_cast<uintptr_t>(INTPTR_MIN);
  const uintptr_t value = element->GetAttribute(code, ATTR_NUMBER, NONE, XML_NS_INDEX_HTML, false);
  if (value == NONE || !element->HasAttribute(code, XML_NS_INDEX_HTML, false)) return false;
  *out = static_cast<int32_t>(static_cast<intptr_t>(value));
  return true;
}

// The copy is made before the old attribute is removed, so running out of memory at that point
// leaves the element as it was.
Status SetHtmlText(MarkupNode* element, int32_t code, std::u16string_view text) {
  auto* copy = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
  if (copy == nullptr) return STATUS_NO_MEMORY;
  std::memcpy(copy, text.data(), text.size() * sizeof(uni_char));
  copy[text.size()] = 0;
  (void)element->RemoveAttribute(code, XML_NS_INDEX_HTML, false);
  // On success the element takes over the copy; on failure it is still ours and is freed here.
  if (element->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true, XML_NS_INDEX_HTML, false,
                            false, false, true, false) < 0) {
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

// Gives the type of any HTML input or button, so callers must compare it with the repetition
// types; 0 stands for every other node.
int32_t ButtonType(const MarkupNode* element) {
  if (!IsHtmlElement(element)) return 0;
  if (element->Type() != HTML_ELEMENT_INPUT && element->Type() != HTML_ELEMENT_BUTTON) return 0;
  return element->GetInputType();
}

// The template's id when its blocks' attribute values may carry it.
std::u16string_view SubstitutableId(const MarkupNode* template_element) {
  const std::u16string_view id = View(template_element->GetIdValue());
  // These characters delimit the placeholders MakeBlock looks for, so an id that contains one is
  // not substituted. Blocks of such a template also get no attribute naming it and are matched by
  // position.
  if (id.empty() || id.find_first_of(u"[]\u00B7\u02D1") != std::u16string_view::npos) return {};
  return id;
}

// What one walk back over a template's siblings yields. While count is 0, highest stays at
// INT32_MIN and says nothing.
struct BlocksBefore {
  int32_t count = 0;
  int32_t highest = INT32_MIN;
  // A new block without a reference goes before this node.
  MarkupNode* insertion = nullptr;
};

bool HasExplicitTemplate(const MarkupNode* block) {
  return block->HasAttribute(HTML_ATTRIBUTE_REPEAT_TEMPLATE, XML_NS_INDEX_HTML, false);
}

bool NamesTemplate(const MarkupNode* block, const MarkupNode* template_element) {
  // A null text reads as empty, so an empty attribute on the block matches a template without an
  // id.
  return View(HtmlText(block, HTML_ATTRIBUTE_REPEAT_TEMPLATE)) == View(template_element->GetIdValue());
}

BlocksBefore ScanBlocksBefore(MarkupNode* template_element) {
  BlocksBefore scan;
  scan.insertion = template_element;
  bool implicit = true;
  for (MarkupNode* walk = template_element->PrevSiblingNode(); walk != nullptr; walk = walk->PrevSiblingNode()) {
    // Beyond another template, blocks that name no template belong to that one; from there on only
    // blocks naming this template count.
    if (IsRepetitionTemplate(walk)) {
      implicit = false;
    } else if (IsRepetitionBlock(walk) &&
               (HasExplicitTemplate(walk) ? NamesTemplate(walk, template_element) : implicit)) {
      ++scan.count;
      scan.highest = std::max(scan.highest, GetRepetitionIndex(walk));
      continue;
    }
    // Moves back until the first matching block is met, so it ends on the node right after that
    // block: for block, text, template it is the text. With no matching block it ends on the first
    // sibling, or on the template when nothing precedes it.
    if (scan.count == 0) scan.insertion = walk;
  }
  return scan;
}

int32_t CountBlocksAfter(MarkupNode* template_element) {
  int32_t count = 0;
  bool implicit = true;
  for (MarkupNode* walk = template_element->NextSiblingNode(); walk != nullptr; walk = walk->NextSiblingNode()) {
    if (IsRepetitionTemplate(walk)) {
      implicit = false;
    } else if (IsRepetitionBlock(walk) &&
               (HasExplicitTemplate(walk) ? NamesTemplate(walk, template_element) : implicit)) {
      ++count;
    }
  }
  return count;
}

// The serial numbers of the copy and everything in it are the document's
// own, never copied.
void DropSerials(MarkupNode* clone) {
  const TreeNode* end = clone->NextAfterSubtree();
  for (TreeNode* walk = clone; walk != nullptr && walk != end; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsElement()) (void)node->RemoveAttribute(ATTR_FORM_PRIVATE_SERIAL, ATTR_GROUP_FORM_STATE, true);
  }
}

// The block has no parent yet and is the caller's to insert or delete. On failure the partial copy
// is deleted and *out is not written.
Status MakeBlock(const DocumentContext& context, MarkupNode* template_element, int32_t index, MarkupNode** out) {
  MarkupNode* clone = MarkupNode::Create();
  if (clone == nullptr) return STATUS_NO_MEMORY;
  auto fail = [clone](Status status) {
    MarkupNode::DeleteSubtree(clone);
    return status;
  };
  Status status = clone->ConstructCopy(context.state, template_element, false);
  if (status == STATUS_OK) status = MarkupNode::CopyChildren(clone, context.state, template_element, false);
  if (status != STATUS_OK) return fail(status);
  DropSerials(clone);
  // These limits are read from templates only, so a block does not carry them.
  for (int32_t code : {HTML_ATTRIBUTE_REPEAT_START, HTML_ATTRIBUTE_REPEAT_MIN, HTML_ATTRIBUTE_REPEAT_MAX}) {
    (void)clone->RemoveAttribute(code, XML_NS_INDEX_HTML, false);
  }
  UniString number;
  if (number.AppendFormat(u"%d", index) != STATUS_OK) return fail(STATUS_NO_MEMORY);
  const std::u16string_view index_text(number.CStr(), static_cast<size_t>(number.Length()));
  // Replaces the copied value "template"; without this the clone would count as a second template
  // instead of a block.
  if (Status set = SetHtmlText(clone, HTML_ATTRIBUTE_REPEAT, index_text); set != STATUS_OK) return fail(set);
  const std::u16string_view id = SubstitutableId(template_element);
  if (!id.empty()) {
    // Either opening mark may pair with either closing mark, which makes four placeholders. With
    // the id row and index 3, the value qty[row] becomes qty3.
    const std::u16string_view opens[] = {u"[", u"\u02D1"};
    const std::u16string_view closes[] = {u"]", u"\u00B7"};
    for (std::u16string_view open : opens) {
      for (std::u16string_view close : closes) {
        UniString placeholder;
        if (placeholder.Set(open.data(), static_cast<int>(open.size())) != STATUS_OK ||
            placeholder.Append(id.data(), static_cast<int>(id.size())) != STATUS_OK ||
            placeholder.Append(close.data(), static_cast<int>(close.size())) != STATUS_OK) {
          return fail(STATUS_NO_MEMORY);
        }
        status = clone->SubstituteInSubtree(
            context.state, context.script,
            std::u16string_view(placeholder.CStr(), static_cast<size_t>(placeholder.Length())), index_text);
        if (status != STATUS_OK) return fail(status);
      }
    }
    // Naming the template ties the block to it wherever it stands among the siblings. The text
    // viewed is the template's own id, so removing the clone's id next does not disturb it.
    if (Status set = SetHtmlText(clone, HTML_ATTRIBUTE_REPEAT_TEMPLATE, id); set != STATUS_OK) return fail(set);
  }
  (void)clone->RemoveAttribute(HTML_ATTRIBUTE_ID, XML_NS_INDEX_HTML, false);
  *out = clone;
  return STATUS_OK;
}

// Adds up to the number of blocks, one at a time, stopping at a failure or
// when one adds nothing.
Status AddBlocks(RepetitionDocument* document, MarkupNode* template_element, int32_t wanted) {
  // A wanted count of 0 or less adds nothing; EnsureRepeatMin relies on this when blocks after the
  // template already fill the minimum.
  const int32_t count = std::min(wanted, MAX_BLOCKS_ADDED_AT_ONCE);
  for (int32_t i = 0; i < count; ++i) {
    MarkupNode* added = nullptr;
    RETURN_IF_ERROR(AddRepetitionBlock(document, template_element, nullptr, false, 0, &added));
    // Nothing added without an error means the template has reached its maximum, so further tries
    // would add nothing either.
    if (added == nullptr) break;
  }
  return STATUS_OK;
}

MarkupNode* Sibling(MarkupNode* node, bool down) {
  return down ? node->NextSiblingNonGenerated() : node->PrevSiblingNonGenerated();
}

}  // namespace

bool IsRepetitionTemplate(const MarkupNode* element) {
  // The comparison is exact: "Template" makes neither a template nor, as it is no number, a block.
  return IsHtmlElement(element) && View(HtmlText(element, HTML_ATTRIBUTE_REPEAT)) == u"template";
}

// Accepts an optional minus sign and decimal digits, with no spaces or plus sign. On false, *index
// is left as it was.
bool ParseRepetitionIndex(const uni_char* text, int32_t* index) {
  const std::u16string_view view = View(text);
  size_t at = !view.empty() && view[0] == u'-' ? 1 : 0;
  // Refuses null, empty text and a lone minus sign, so view[0] can be read below.
  if (at == view.size()) return false;
  int64_t value = 0;
  for (; at < view.size(); ++at) {
    if (view[at] < u'0' || view[at] > u'9') return false;
    // Held at 2147483648, one above INT32_MAX, so that long digit runs cannot overflow and
    // -2147483648 stays exact. "99999999999" ends as 2147483647 after the clamp.
    value = std::min<int64_t>(value * 10 + (view[at] - u'0'), int64_t{INT32_MAX} + 1);
  }
  if (view[0] == u'-') value = -value;
  *index = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
  return true;
}

bool IsRepetitionBlock(const MarkupNode* element) {
  int32_t index = 0;
  return IsHtmlElement(element) && ParseRepetitionIndex(HtmlText(element, HTML_ATTRIBUTE_REPEAT), &index);
}

// 0 is both a real index and the answer for an element that is no block, so test IsRepetitionBlock
// first where that matters.
int32_t GetRepetitionIndex(const MarkupNode* element) {
  int32_t index = 0;
  if (!IsHtmlElement(element) || !ParseRepetitionIndex(HtmlText(element, HTML_ATTRIBUTE_REPEAT), &index)) return 0;
  return index;
}

// Without a named template only the nearest template after the block owns it: in block, T1, T2 the
// answer is true for T1 and false for T2.
bool BlockBelongsToTemplate(const MarkupNode* block, const MarkupNode* template_element) {
  if (HasExplicitTemplate(block)) return NamesTemplate(block, template_element);
  for (const MarkupNode* walk = block->NextSiblingNode(); walk != nullptr; walk = walk->NextSiblingNode()) {
    if (IsRepetitionTemplate(walk)) return walk == template_element;
  }
  return false;
}

MarkupNode* FindBlockTemplate(RepetitionDocument*, MarkupNode* block) {
  if (block == nullptr || block->ParentNode() == nullptr) return nullptr;
  if (HasExplicitTemplate(block)) {
    // A block's template is one of its siblings.
    for (MarkupNode* walk = block->ParentNode()->FirstChildNode(); walk != nullptr; walk = walk->NextSiblingNode()) {
      if (IsRepetitionTemplate(walk) && NamesTemplate(block, walk)) return walk;
    }
    // A named template that is not among the siblings gives none; position is not tried instead.
    return nullptr;
  }
  for (MarkupNode* walk = block->NextSiblingNode(); walk != nullptr; walk = walk->NextSiblingNode()) {
    if (IsRepetitionTemplate(walk)) return walk;
  }
  return nullptr;
}

MarkupNode* FindButtonTemplate(RepetitionDocument* document, MarkupNode* button) {
  const uni_char* id = HtmlText(button, HTML_ATTRIBUTE_TEMPLATE);
  if (id == nullptr || *id == 0) return nullptr;
  bool has_index = false;
  MarkupNode* found = document->FindIndexedId(id, &has_index);
  // The tree is searched only when there is no id index; with an index its answer stands, even
  // when it found nothing.
  if (!has_index && document->GetRoot() != nullptr) found = document->GetRoot()->FindById(id);
  // An id of some other element counts as naming no template, and FindRepetitionTarget then looks
  // at the enclosing block.
  return IsRepetitionTemplate(found) ? found : nullptr;
}

void FindRepetitionTarget(RepetitionDocument* document, MarkupNode* element, MarkupNode** block,
                          MarkupNode** template_element) {
  *block = nullptr;
  *template_element = FindButtonTemplate(document, element);
  // A button that names a template gets no block, even when it stands inside one. Such an add
  // button uses the template's default place, and remove and move buttons are unusable.
  if (*template_element != nullptr) return;
  // The innermost enclosing block wins. Its template can still be null, which leaves an add button
  // unusable but not a remove button.
  for (MarkupNode* walk = element; walk != nullptr; walk = walk->ParentNode()) {
    if (IsRepetitionBlock(walk)) {
      *block = walk;
      *template_element = FindBlockTemplate(document, walk);
      return;
    }
  }
}

int32_t CountTemplateBlocks(RepetitionDocument*, MarkupNode* template_element) {
  return ScanBlocksBefore(template_element).count + CountBlocksAfter(template_element);
}

bool CanMoveRepetitionBlock(RepetitionDocument*, MarkupNode* block, bool down) {
  for (MarkupNode* walk = Sibling(block, down); walk != nullptr; walk = Sibling(walk, down)) {
    // A template ends the stretch a block can move in. Any block found before it will do,
    // whichever template it belongs to.
    if (IsRepetitionTemplate(walk)) return false;
    if (IsRepetitionBlock(walk)) return true;
  }
  return false;
}

// Reaching the maximum is a success with *added null, so callers must test both the status and
// *added.
Status AddRepetitionBlock(RepetitionDocument* document, MarkupNode* template_element, MarkupNode* reference,
                          bool use_index, int32_t index, MarkupNode** added) {
  *added = nullptr;
  MarkupNode* parent = template_element->ParentNode();
  if (parent == nullptr) return STATUS_ERROR;
  const BlocksBefore scan = ScanBlocksBefore(template_element);
  const int32_t counter = template_element->GetRepetitionTemplate();
  int32_t computed = counter;
  // With counter 2 and highest block 4 the next index is 5; with counter 7 and highest block 4 it
  // is 7. At INT32_MAX the index stays put instead of overflowing.
  if (scan.count > 0 && scan.highest >= counter) computed = scan.highest == INT32_MAX ? INT32_MAX : scan.highest + 1;
  int32_t most = 0;
  // A negative or absent maximum sets no limit. Only the blocks before the template are held
  // against it here.
  if (HtmlNumber(template_element, HTML_ATTRIBUTE_REPEAT_MAX, &most) && most >= 0 && scan.count >= most) {
    return STATUS_OK;
  }
  const int32_t block_index = use_index ? index : computed;
  const DocumentContext context = document->GetDocumentContext();
  MarkupNode* block = nullptr;
  RETURN_IF_ERROR(MakeBlock(context, template_element, block_index, &block));
  // A given index raises the counter only above the computed one: with computed 5, index 9 stores
  // 9, while index 1 stores 5 although the block itself gets 1.
  Status status = template_element->SetRepetitionTemplate(use_index && index > computed ? index : computed);
  if (status == STATUS_OK) {
    status = reference != nullptr ? block->InsertAfter(context, reference, true)
                                  : block->InsertBefore(context, scan.insertion, true);
  }
  if (status != STATUS_OK) {
    // The counter's slot exists now, so putting it back cannot fail.
    (void)template_element->SetRepetitionTemplate(counter);
    // Covers an insertion that failed after linking the block: it has to leave its parent before
    // it is deleted.
    if (block->ParentNode() != nullptr) {
      bool free = false;
      (void)block->RemoveChildFromScript(context, &free);
    }
    MarkupNode::DeleteSubtree(block);
    return status;
  }
  *added = block;
  // The block stays in the tree and in *added even when sending the event fails.
  if (document->HasDomEnvironment()) return FireRepetitionAdded(document, template_element, block);
  return STATUS_OK;
}

Status AddRepetitionBlockAfter(RepetitionDocument* document, MarkupNode* template_element, MarkupNode* reference,
                               MarkupNode** added) {
  return AddRepetitionBlock(document, template_element, reference, false, 0, added);
}

Status AddRepetitionBlockWithIndex(RepetitionDocument* document, MarkupNode* template_element, MarkupNode* reference,
                                   int32_t index, MarkupNode** added) {
  return AddRepetitionBlock(document, template_element, reference, true, index, added);
}

Status RemoveRepetitionBlock(RepetitionDocument* document, MarkupNode* block) {
  // Looked up first, because the template is found through the block's parent and siblings, which
  // are gone after the removal.
  MarkupNode* template_element = FindBlockTemplate(document, block);
  if (!document->HasDomEnvironment()) return document->QueueDeferredRemoval(block, template_element);
  document->PrepareBlockRemoval(block);
  // The script holds the block from now on.
  RETURN_IF_ERROR(block->RemoveChildFromScript(document->GetDocumentContext(), nullptr));
  if (template_element == nullptr) return STATUS_OK;
  // The event goes out before the minimum is restored, so a script hears of the removal before it
  // hears of any replacement block.
  RETURN_IF_ERROR(FireRepetitionRemoved(document, template_element, block));
  return EnsureRepeatMin(document, template_element);
}

Status RunDeferredBlockRemoval(RepetitionDocument* document, MarkupNode* block, MarkupNode* template_element) {
  // The block may have left the tree since it was queued; then only the minimum is restored. The
  // template comes as an argument because a block without a parent cannot find it.
  if (block->ParentNode() != nullptr) {
    bool free = false;
    RETURN_IF_ERROR(block->RemoveChildFromScript(document->GetDocumentContext(), &free));
    if (free) MarkupNode::DeleteSubtree(block);
  }
  return template_element != nullptr ? EnsureRepeatMin(document, template_element) : STATUS_OK;
}

Status MoveRepetitionBlock(RepetitionDocument* document, MarkupNode* block, int32_t distance) {
  if (distance == 0) return STATUS_OK;
  const bool down = distance > 0;
  // In 64 bits even a distance of INT32_MIN can be negated.
  const int64_t wanted = down ? int64_t{distance} : -int64_t{distance};
  MarkupNode* last = nullptr;
  int64_t passed = 0;
  // Ends at the wanted block, before a template or at the last sibling. A distance larger than the
  // number of blocks therefore moves the block as far as it can go.
  for (MarkupNode* walk = Sibling(block, down); walk != nullptr && !IsRepetitionTemplate(walk);
       walk = Sibling(walk, down)) {
    last = walk;
    if (IsRepetitionBlock(walk) && ++passed == wanted) break;
  }
  if (last == nullptr) return STATUS_OK;
  // The parent and the target node are read before the block leaves the tree, when it still has
  // them. In A, B, C, moving A by 1 gives last B and before C, so the result is B, A, C; moving up
  // inserts before last itself.
  MarkupNode* parent = block->ParentNode();
  MarkupNode* before = down ? last->NextSiblingNonGenerated() : last;
  const DocumentContext context = document->GetDocumentContext();
  RETURN_IF_ERROR(block->RemoveChildFromScript(context, nullptr));
  // No node after last means that the block becomes the last child.
  RETURN_IF_ERROR(before != nullptr ? block->InsertBefore(context, before, true)
                                    : block->AppendTo(context, parent, true));
  if (!document->HasDomEnvironment()) return STATUS_OK;
  MarkupNode* template_element = FindBlockTemplate(document, block);
  return template_element != nullptr ? FireRepetitionMoved(document, template_element, block) : STATUS_OK;
}

Status EnsureRepeatMin(RepetitionDocument* document, MarkupNode* template_element) {
  int32_t least = 0;
  if (!HtmlNumber(template_element, HTML_ATTRIBUTE_REPEAT_MIN, &least) || least <= 0) return STATUS_OK;
  const int32_t before = ScanBlocksBefore(template_element).count;
  if (before >= least) return STATUS_OK;
  // Blocks after the template count towards the minimum too: a minimum of 4 with 1 before and 1
  // after adds 2. The result may be negative, which adds nothing.
  return AddBlocks(document, template_element, least - before - CountBlocksAfter(template_element));
}

Status CreateStartBlocks(RepetitionDocument* document, MarkupNode* template_element) {
  int32_t wanted = 1;
  // An absent or negative start count means 1, while 0 is kept and creates no block unless the
  // minimum asks for some.
  if (HtmlNumber(template_element, HTML_ATTRIBUTE_REPEAT_START, &wanted) && wanted < 0) wanted = 1;
  int32_t least = 0;
  if (HtmlNumber(template_element, HTML_ATTRIBUTE_REPEAT_MIN, &least) && least >= 0) {
    const int32_t existing = ScanBlocksBefore(template_element).count;
    // Summed in 64 bits so that a huge start count cannot overflow. With start 1, minimum 3 and
    // one existing block, 1 + 1 is below 3 and wanted becomes 2.
    if (int64_t{existing} + wanted < least) wanted = least - existing;
  }
  return AddBlocks(document, template_element, wanted);
}

Status InitRepetitionElement(RepetitionDocument* document, MarkupNode* element) {
  if (IsRepetitionTemplate(element)) return CreateStartBlocks(document, element);
  if (!IsRepetitionBlock(element) || element->ParentNode() == nullptr) return STATUS_OK;
  // A later block now exists: move-down buttons before it may act.
  for (TreeNode* walk = element->ParentNode(); walk != nullptr && walk != element; walk = walk->Next()) {
    // The walk meets nodes of every kind, nested ones included; ButtonType gives 0 for those that
    // are no HTML input or button.
    auto* node = static_cast<MarkupNode*>(walk);
    if (ButtonType(node) == FORM_INPUT_MOVE_DOWN) document->MarkDirty(node);
  }
  return STATUS_OK;
}

bool IsRepetitionButtonUsable(RepetitionDocument* document, MarkupNode* button) {
  const int32_t type = ButtonType(button);
  // The range test relies on the four repetition types being consecutive, from add to move-down.
  // Everything else counts as usable here.
  if (type < FORM_INPUT_ADD || type > FORM_INPUT_MOVE_DOWN) return true;
  MarkupNode* block = nullptr;
  MarkupNode* template_element = nullptr;
  FindRepetitionTarget(document, button, &block, &template_element);
  switch (type) {
    case FORM_INPUT_ADD: {
      if (template_element == nullptr) return false;
      int32_t most = 0;
      // Unlike the limit test in AddRepetitionBlock, this one counts the blocks on both sides of
      // the template.
      return !HtmlNumber(template_element, HTML_ATTRIBUTE_REPEAT_MAX, &most) || most < 0 ||
             CountTemplateBlocks(document, template_element) < most;
    }
    case FORM_INPUT_REMOVE:
      return block != nullptr;
    default:
      return block != nullptr && CanMoveRepetitionBlock(document, block, type == FORM_INPUT_MOVE_DOWN);
  }
}

bool IsDisabledRepetitionButton(RepetitionDocument* document, MarkupNode* element) {
  const int32_t type = ButtonType(element);
  return type >= FORM_INPUT_ADD && type <= FORM_INPUT_MOVE_DOWN && !IsRepetitionButtonUsable(document, element);
}

Status ActivateRepetitionButton(RepetitionDocument* document, MarkupNode* button) {
  // Elements that are no repetition buttons pass this test and get STATUS_NO_STEP from the default
  // case below.
  if (!IsRepetitionButtonUsable(document, button)) return STATUS_NO_STEP;
  MarkupNode* block = nullptr;
  MarkupNode* template_element = nullptr;
  // The test above ensures a template for add and a block for remove and move, so the calls below
  // need no null checks.
  FindRepetitionTarget(document, button, &block, &template_element);
  switch (ButtonType(button)) {
    case FORM_INPUT_ADD: {
      MarkupNode* added = nullptr;
      // Inside a block the new one goes right after it. For a button that names its template,
      // block is null and the default place is used.
      return AddRepetitionBlock(document, template_element, block, false, 0, &added);
    }
    case FORM_INPUT_REMOVE:
      return RemoveRepetitionBlock(document, block);
    case FORM_INPUT_MOVE_UP:
      return MoveRepetitionBlock(document, block, -1);
    case FORM_INPUT_MOVE_DOWN:
      return MoveRepetitionBlock(document, block, 1);
    default:
      return STATUS_NO_STEP;
  }
}

// Like the two functions after it, this sends without asking for a DOM environment; the add,
// remove and move code checks that first.
Status FireRepetitionAdded(RepetitionDocument* document, MarkupNode* template_element, MarkupNode* block) {
  return document->SendRepetitionEvent(FORM_EVENT_REPETITION_ADDED, template_element, block);
}

Status FireRepetitionRemoved(RepetitionDocument* document, MarkupNode* template_element, MarkupNode* block) {
  return document->SendRepetitionEvent(FORM_EVENT_REPETITION_REMOVED, template_element, block);
}

Status FireRepetitionMoved(RepetitionDocument* document, MarkupNode* template_element, MarkupNode* block) {
  return document->SendRepetitionEvent(FORM_EVENT_REPETITION_MOVED, template_element, block);
}
