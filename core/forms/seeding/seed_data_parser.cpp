/*
 * Turns seed XML that arrives in pieces into changes to a live form or list. Feed sets up the
 * builder and reader on first use, passes them the text and keeps the finished tree, which comes
 * in through Deliver, in root_. It changes nothing on the page until reading has ended. The mode
 * then picks ApplyToForm, which checks the seed's structure before it fills controls through
 * SeedFieldValue, or ApplyToList, which moves nodes out of the tree into the target. The mode must
 * therefore be set before the last Feed call.
 */
#include "core/forms/seeding/seed_data_parser.h"

#include <climits>
#include <string_view>

#include "core/base/strings/text_buffer.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/forms/association/form_association.h"
#include "core/forms/association/form_association_document.h"
#include "core/forms/field_value.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_page_document.h"
#include "core/xml/xml_ns_registry.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_reader_io.h"

namespace {

// Null becomes an empty view, since a string_view must not be built from null. A missing attribute
// thus compares equal to an empty one.
std::u16string_view View(const uni_char* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}

// An attribute of the element's own namespace, by its exact name.
const uni_char* AttributeByName(const MarkupNode* element, const uni_char* name) {
  const int32_t index =
      element->FindAttributeIndex(MARKUP_UNKNOWN_ATTRIBUTE, name, 0, true, false, false);
  // Null when the attribute is absent; View and ReadIndex both take that as empty text.
  return index >= 0
             ? element->GetAttributeAsStringAt(index, MARKUP_UNKNOWN_ATTRIBUTE, false, nullptr)
             : nullptr;
}

bool IsHtml(const MarkupNode* node, int32_t type) { return node->IsType(type, XML_NS_TYPE_HTML); }

bool IsTextOrComment(const MarkupNode* node) {
  const int32_t type = node->Type();
  return type == NODE_TYPE_TEXT || type == NODE_TYPE_TEXT_GROUP || type == NODE_TYPE_COMMENT;
}

// As atoi reads it, without overflow: a count of controls past any form's.
int32_t ReadIndex(const uni_char* text) {
  // Missing or non-numeric text gives 0, and reading stops at the first character that is not a
  // digit: "2x" gives 2, "-3" gives -3.
  std::u16string_view view = View(text);
  size_t at = 0;
  while (at < view.size() && UniCharClass(view[at]) >= UNI_CLASS_ZL) ++at;
  bool negative = false;
  if (at < view.size() && (view[at] == u'-' || view[at] == u'+')) negative = view[at++] == u'-';
  int64_t value = 0;
  for (; at < view.size() && view[at] >= u'0' && view[at] <= u'9'; ++at) {
    value = value * 10 + (view[at] - u'0');
    // Clamping at each digit keeps the next multiplication by ten well inside 64 bits, however
    // long the text is, and lets the negated value fit the result too.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

bool IsTextLikeInput(const MarkupNode* element) {
  if (!IsHtml(element, HTML_ELEMENT_INPUT)) return false;
  switch (element->GetInputType()) {
    case FORM_INPUT_TEXT:
    case FORM_INPUT_PASSWORD:
    case FORM_INPUT_URL:
    case FORM_INPUT_EMAIL:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Compares the namespace URI and ignores the prefix, so a seed may bind any prefix to it. Null and
// non-element nodes give false.
bool IsSeedNamespaceElement(const MarkupNode* element) {
  if (element == nullptr || !element->IsElement()) return false;
  const uni_char* uri = nullptr;
  const uni_char* prefix = nullptr;
  if (!MarkupNode::GetNamespaceUriAndPrefix(element->NamespaceIndex(), &uri, &prefix)) return false;
  return View(uri) == SEED_NAMESPACE_URI;
}

bool IsSeedFieldElement(const MarkupNode* element, bool files_too) {
  if (!IsSeedNamespaceElement(element)) return false;
  const std::u16string_view name = View(element->GetTagName());
  return name == u"field" || (files_too && name == u"file");
}

Status SeedFieldValue(FormAssociationDocument* document, MarkupNode* form, const uni_char* name,
                      int32_t index, const uni_char* text) {
  // ReadIndex can give a negative index; it matches no control and is not an error.
  if (index < 0) return STATUS_OK;
  FormControlIterator controls;
  controls.Init(document, form);
  int32_t seen = 0;
  for (MarkupNode* control = controls.Next(); control != nullptr; control = controls.Next()) {
    const uni_char* control_name = reinterpret_cast<const uni_char*>(
        control->GetAttribute(HTML_ATTRIBUTE_NAME, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
    // The order of the two tests matters: seen advances only for controls whose name matches. With
    // controls a, b, a and index 1, the first a raises seen to 1, b is not counted, and the second
    // a is taken.
    if (View(control_name) != View(name) || seen++ != index) continue;
    // A file control holds only paths the user chose.
    if (IsHtml(control, HTML_ELEMENT_INPUT) && control->GetInputType() == FORM_INPUT_FILE)
      return STATUS_OK;
    FieldValue* value = FieldValue::Of(control);
    if (value == nullptr) return STATUS_OK;
    const Status status = value->SetText(control, text);
    if (status == STATUS_NO_MEMORY) return status;
    // A kind without a text form keeps its value.
    if (status.IsError()) return STATUS_OK;
    FormPageDocument* page = document != nullptr ? document->GetPageDocument() : nullptr;
    return page != nullptr ? page->OnFieldValueChanged(control, false, false) : STATUS_OK;
  }
  return STATUS_OK;
}

SeedDataParser::SeedDataParser(SeedDocument* document, MarkupNode* target) noexcept
    : document_(document), target_(target) {}

SeedDataParser::~SeedDataParser() {
  // The reader holds the builder as its token sink: it goes first.
  reader_.reset();
  builder_.reset();
  DeleteTree();
}

void SeedDataParser::DeleteTree() noexcept {
  if (root_ != nullptr) MarkupNode::DeleteSubtree(root_);
  root_ = nullptr;
}

// Takes ownership of the node and frees the tree held before, so at most one tree is alive.
Status SeedDataParser::Deliver(MarkupNode* node) {
  DeleteTree();
  root_ = node;
  return STATUS_OK;
}

Status SeedDataParser::Start() noexcept {
  Own<XmlTreeBuilder> builder;
  RETURN_IF_ERROR(XmlTreeBuilder::Make(&builder, document_->GetMarkupDocument(), this, u""));
  Own<XmlReader> reader;
  // No router: the reader loads nothing and posts nothing of its own.
  RETURN_IF_ERROR(
      XmlReader::Make(&reader, nullptr, nullptr, builder.get(), XmlUrl(), XmlReaderServices()));
  XmlReaderOptions options;
  // Seed text comes from outside: it names no file or server to read.
  options.external_entities = XmlReaderOptions::EXTERNAL_NEVER;
  reader->SetOptions(options);
  // The members are set only once both objects exist. Feed takes a null reader_ to mean not
  // started, so a failed start leaves no half-built state.
  builder_ = std::move(builder);
  reader_ = std::move(reader);
  return STATUS_OK;
}

int32_t SeedDataParser::Feed(const uni_char* text, int32_t count, bool more) noexcept {
  // Calls after the end return here, so a seed is not applied twice.
  if (finished_) return FEED_FINISHED;
  if (reader_ == nullptr) {
    const Status started = Start();
    if (started.IsError()) return started.Value();
  }
  // A call with no characters is allowed, for example to pass only more as false.
  if (count > 0 && pending_.Append(text, count).IsError()) return STATUS_NO_MEMORY.Value();
  while (!reader_->IsFinished()) {
    int32_t consumed = 0;
    const Status status = reader_->Feed(pending_.CStr(), pending_.Length(), more, &consumed);
    if (status.IsError() || reader_->IsOutOfMemory()) return STATUS_NO_MEMORY.Value();
    // Only what the reader took is dropped. If it takes 7 of 10 characters, the other 3 stay in
    // front of the text of the next call.
    pending_.Delete(0, consumed);
    if (!reader_->NeedsContinue()) break;
  }
  if (!reader_->IsFinished() && more) return 0;
  // Set before applying, so a seed whose application fails is not tried again by a later call.
  finished_ = true;
  // Text that could not be read, or that gave no tree, ends the same way as an applied seed, with
  // the page untouched.
  if (reader_->IsFailed() || root_ == nullptr) return FEED_FINISHED;
  const Status applied = mode_ == MODE_LIST ? ApplyToList() : ApplyToForm();
  return applied.IsError() ? applied.Value() : FEED_FINISHED;
}

Status SeedDataParser::ApplyToForm() {
  if (root_ == nullptr) return STATUS_OK;
  MarkupNode* top = nullptr;
  for (MarkupNode* child = root_->FirstChildNode(); child != nullptr;
       child = child->NextSiblingNode()) {
    // The first child with children of its own is taken as the document element; childless nodes
    // before it, such as comments, are passed over. An empty document element leaves nothing to
    // apply.
    if (child->FirstChildNode() != nullptr) {
      top = child;
      break;
    }
  }
  if (top == nullptr) return STATUS_OK;
  // A full pass over the tree before any control is touched: one unexpected node rejects the whole
  // seed. A field inside another field is such a node, as its parent is not top.
  for (TreeNode* walk = top->Next(); walk != nullptr; walk = walk->Next()) {
    const auto* node = static_cast<const MarkupNode*>(walk);
    if (IsTextOrComment(node)) continue;
    if (IsSeedFieldElement(node, true) && node->ParentNode() == top) continue;
    return STATUS_OK;
  }
  FormAssociationDocument* association = document_->GetAssociation();
  for (MarkupNode* field = top->FirstChildNode(); field != nullptr;
       field = field->NextSiblingNode()) {
    // Passes over text and comments, and also "file" elements, which the check above accepts but
    // which fill nothing.
    if (!IsSeedFieldElement(field, false)) continue;
    const uni_char* name = AttributeByName(field, u"name");
    if (View(name).empty()) continue;
    TextBuffer text;
    RETURN_IF_ERROR(field->AppendTextContent(nullptr, &text));
    // Without an index attribute ReadIndex gives 0, so the field goes to the first control of that
    // name.
    RETURN_IF_ERROR(SeedFieldValue(association, target_, name,
                                   ReadIndex(AttributeByName(field, u"index")), text.CStr()));
  }
  return STATUS_OK;
}

Status SeedDataParser::ApplyToList() {
  if (root_ == nullptr) return STATUS_OK;
  MarkupNode* source = nullptr;
  for (MarkupNode* child = root_->FirstChildNode(); child != nullptr;
       child = child->NextSiblingNode()) {
    // Only direct children of the tree's root are looked at; a list nested deeper is not found.
    if (IsHtml(child, HTML_ELEMENT_SELECT) || IsHtml(child, HTML_ELEMENT_DATALIST)) {
      source = child;
      break;
    }
  }
  if (source == nullptr) return STATUS_OK;
  const DocumentContext& context = document_->GetDocumentContext();
  const uni_char* type = reinterpret_cast<const uni_char*>(
      source->GetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
  // The match is exact, so a missing or differently spelled type clears the target's old children
  // first.
  if (View(type) != u"incremental") RETURN_IF_ERROR(target_->RemoveAllChildrenFromScript(context));
  // Nodes are moved, not copied. Each Detach brings the next sibling to the front, so taking the
  // first child until none is left visits them in order.
  while (MarkupNode* child = source->FirstChildNode()) {
    child->Detach();
    // A node the document could not take is the seed tree's no longer.
    const Status status = child->AppendTo(context, target_, true);
    if (status.IsError()) {
      // A detached node without a parent is out of DeleteTree's reach, so it is freed here; one
      // that did get a parent belongs to the target's tree and must stay.
      if (child->ParentNode() == nullptr) MarkupNode::DeleteSubtree(child);
      return status;
    }
  }
  MarkupNode* focused = document_->GetFocusedElement();
  // An open pop-up may show suggestions from the old options. It is refreshed only if the focused
  // input's list attribute names the target's id.
  if (focused != nullptr && IsTextLikeInput(focused) && document_->IsCompletionPopupShown()) {
    const uni_char* list = reinterpret_cast<const uni_char*>(
        focused->GetAttribute(HTML_ATTRIBUTE_LIST, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
    const uni_char* id = target_->GetIdValue();
    if (list != nullptr && id != nullptr && View(list) == View(id))
      document_->RefreshCompletion(focused);
  }
  return STATUS_OK;
}
