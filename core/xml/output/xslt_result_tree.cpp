/*
 * Builds a linked tree of nodes from result events or parser tokens and answers the tree view's
 * questions about it. Both inputs end in the same Append functions, which add at current_: opening
 * an element moves current_ into it and closing one moves it back to the parent, so starts and
 * ends have to pair. Node handles are plain node addresses and stay valid until the tree is
 * destroyed. Ids are recorded while attributes arrive, which lets an element be found by id
 * without a walk.
 */
#include "core/xml/output/xslt_result_tree.h"

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/xml/views/xml_tree_navigator.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_reader.h"
#include "core/xml/xml_token.h"

namespace {

// The table's record for one id: its own copy of the id text and the handle of the element that
// carries it.
struct IdEntry {
  UniString value;
  XmlTreeNode element = 0;
};

void DeleteIdEntry(void* data) noexcept { delete static_cast<IdEntry*>(data); }

// True for "xmlns:a" and for plain "xmlns", but not for "a:xmlns", since with a prefix only the
// prefix counts. An empty prefix is treated like a null one.
bool IsDeclaration(const XmlPrefixedName& name) noexcept {
  if (name.Prefix() && *name.Prefix()) return UniStrEquals(name.Prefix(), u"xmlns");
  return name.Local() && UniStrEquals(name.Local(), u"xmlns");
}

}  // namespace

// The navigator is made second because it needs the tree's address. If either allocation fails the
// result is null, and a tree already made goes away with its owner.
Own<XsltResultTree> XsltResultTree::Make() noexcept {
  Own<XsltResultTree> tree = MakeOwn<XsltResultTree>();
  if (!tree) return nullptr;
  Own<XmlTreeNavigator> navigator = XmlTreeNavigator::Make(tree.get());
  if (!navigator) return nullptr;
  tree->SetNavigator(std::move(navigator));
  return tree;
}

XsltResultTree::XsltResultTree() noexcept : ids_(true, DeleteIdEntry) {}

XsltResultTree::~XsltResultTree() { FreeNodes(); }

// Clearing first_child on the way down is what ends the walk: when a parent comes up again it
// looks like a leaf and is freed. For a root holding a with children b and c, the order is b, c,
// a.
void XsltResultTree::FreeNodes() noexcept {
  // Depth first, each node freed once its children are: a child taken off
  // is walked before its parent is seen again.
  Node* node = root_.first_child;
  root_.first_child = root_.last_child = nullptr;
  while (node) {
    if (Node* child = node->first_child) {
      node->first_child = nullptr;
      node = child;
      continue;
    }
    Node* next = node->next ? node->next : node->parent;
    // root_ is a member of the tree and not a heap node, so the walk stops before it would be
    // deleted.
    if (next == &root_) next = nullptr;
    for (Attribute* attribute = node->first_attribute; attribute;) {
      Attribute* following = attribute->next;
      // Names are freed by hand before their holder is deleted, here and on the raising paths.
      attribute->name.Free();
      delete attribute;
      attribute = following;
    }
    node->name.Free();
    delete node;
    node = next;
  }
  // current_ may have pointed at a node that is now gone.
  current_ = &root_;
}

// Growing.

void XsltResultTree::Append(Own<Node> node) {
  Node* parent = current_;
  node->parent = parent;
  node->previous = parent->last_child;
  // From here the links own the node, and FreeNodes is what deletes it. Nothing in this function
  // can fail, so a node is either fully linked or not in the tree.
  Node* linked = node.release();
  if (parent->last_child) {
    parent->last_child->next = linked;
  } else {
    parent->first_child = linked;
  }
  parent->last_child = linked;
}

void XsltResultTree::AppendElement(const XmlPrefixedName& name) {
  Own<Node> node = MakeOwn<Node>();
  if (!node) RaiseNoMemory();
  node->kind = XML_TREE_ELEMENT;
  RaiseIfError(node->name.Set(name));
  // The raw pointer is taken now because the move below empties node. The new element then becomes
  // current_, and what follows goes inside it until CloseElement.
  Node* element = node.get();
  auto drop = OnRaise([&node] { node->name.Free(); });
  Append(std::move(node));
  current_ = element;
}

void XsltResultTree::AppendAttribute(const XmlPrefixedName& name, const uni_char* value, int32_t length, bool is_id) {
  Own<Attribute> attribute = MakeOwn<Attribute>();
  if (!attribute) RaiseNoMemory();
  auto drop = OnRaise([&attribute] { attribute->name.Free(); });
  RaiseIfError(attribute->name.Set(name));
  RaiseIfError(attribute->value.Set(value ? value : u"", value ? length : 0));
  attribute->id = is_id;
  // The first element with a given id keeps it: a later duplicate is still stored as an attribute
  // but doesn't change the table.
  if (is_id && !ids_.Contains(attribute->value.CStr())) {
    Own<IdEntry> entry = MakeOwn<IdEntry>();
    if (!entry) RaiseNoMemory();
    RaiseIfError(entry->value.Set(attribute->value.CStr()));
    entry->element = Handle(current_);
    RaiseIfError(ids_.Add(entry->value.CStr(), entry.get()));
    (void)entry.release();
  }
  // Linking comes after the steps that can raise, so a failure leaves the element's attribute list
  // as it was.
  Attribute* linked = attribute.release();
  if (current_->last_attribute) {
    current_->last_attribute->next = linked;
  } else {
    current_->first_attribute = linked;
  }
  current_->last_attribute = linked;
}

void XsltResultTree::AppendText(const uni_char* text, int32_t length) {
  // Empty text makes no node, so an element that got only "" still counts as having no content
  // when AddAttribute checks.
  if (length == 0) return;
  Node* last = current_->last_child;
  if (last && last->kind == XML_TREE_TEXT) {
    RaiseIfError(last->text.Append(text, length));
    return;
  }
  AppendLeaf(XML_TREE_TEXT, text, length, nullptr);
}

// Makes a node without children and leaves current_ alone, so the next node becomes its sibling. A
// null text is stored as an empty string, whatever the length says.
void XsltResultTree::AppendLeaf(int32_t kind, const uni_char* text, int32_t length, const uni_char* target) {
  Own<Node> node = MakeOwn<Node>();
  if (!node) RaiseNoMemory();
  node->kind = kind;
  RaiseIfError(node->text.Set(text ? text : u"", text ? length : 0));
  if (target) RaiseIfError(node->target.Set(target));
  Append(std::move(node));
}

void XsltResultTree::CloseElement() noexcept {
  // At the root this does nothing, so a surplus end can't move current_ to null.
  if (current_ != &root_) current_ = current_->parent;
}

// Output sink.

void XsltResultTree::StartElement(const XmlPrefixedName& name) { AppendElement(name); }

// An attribute that comes at the top level or after the first child is dropped silently, with no
// error to the caller.
void XsltResultTree::AddAttribute(const XmlPrefixedName& name, const uni_char* value, bool is_id, bool) {
  // Only a start tag without content yet takes attributes.
  if (current_ == &root_ || current_->first_child) return;
  AppendAttribute(name, value, value ? static_cast<int32_t>(UniStrLen(value)) : 0, is_id);
}

bool XsltResultTree::Characters(const uni_char* text, bool disable_output_escaping) {
  // Refused even when the text is null, as this test comes first.
  if (disable_output_escaping) return false;
  if (text) AppendText(text, static_cast<int32_t>(UniStrLen(text)));
  return true;
}

void XsltResultTree::Comment(const uni_char* text) {
  AppendLeaf(XML_TREE_COMMENT, text, text ? static_cast<int32_t>(UniStrLen(text)) : 0, nullptr);
}

void XsltResultTree::ProcessingInstruction(const uni_char* target, const uni_char* data) {
  AppendLeaf(XML_TREE_PROCESSING_INSTRUCTION, data, data ? static_cast<int32_t>(UniStrLen(data)) : 0,
             target ? target : u"");
}

void XsltResultTree::EndElement(const XmlPrefixedName&) { CloseElement(); }

// Token sink.

XmlTokenSink::Result XsltResultTree::HandleToken(XmlToken* token) {
  // The frame turns a raise into a result for the parser, so no raise leaves this function. A
  // status other than STATUS_OK and STATUS_NO_MEMORY becomes RESULT_ERROR.
  const Status status = RecoveryFrame::Run([&] { HandleTokenOrRaise(token); });
  return status == STATUS_OK ? RESULT_CONTINUE : status == STATUS_NO_MEMORY ? RESULT_NO_MEMORY : RESULT_ERROR;
}

void XsltResultTree::HandleTokenOrRaise(XmlToken* token) {
  switch (token->Kind()) {
    case XML_TOKEN_PI: {
      XmlPrefixedName target;
      RaiseIfError(target.SetFromSpan(token->Name()));
      auto drop = OnRaise([&target] { target.Free(); });
      // The node keeps its target as one string, so a split name is joined again: prefix "a" and
      // local "b" give "a:b".
      TextBuffer qualified;
      if (target.Prefix() && *target.Prefix()) {
        qualified.AppendOrRaise(target.Prefix());
        qualified.AppendCharOrRaise(u':');
      }
      qualified.AppendOrRaise(target.Local() ? target.Local() : u"");
      target.Free();
      AppendLeaf(XML_TREE_PROCESSING_INSTRUCTION, token->Data() ? token->Data() : u"", token->DataLength(),
                 qualified.CStr());
      break;
    }
    case XML_TOKEN_COMMENT:
      XmlUseTokenText(*token, [this](std::u16string_view text) {
        AppendLeaf(XML_TREE_COMMENT, text.data(), static_cast<int32_t>(text.size()), nullptr);
      });
      break;
    case XML_TOKEN_TEXT:
    case XML_TOKEN_CDATA:
      // CDATA sections and plain text take the same path, so "x" followed by a CDATA section "y"
      // ends as one text node "xy".
      XmlUseTokenText(*token, [this](std::u16string_view text) {
        AppendText(text.data(), static_cast<int32_t>(text.size()));
      });
      break;
    case XML_TOKEN_START_TAG:
    case XML_TOKEN_EMPTY_TAG: {
      XmlPrefixedName name;
      RaiseIfError(name.SetFromSpan(token->Name()));
      {
        // The guard has its own block so that it is gone before the normal Free below. The node
        // holds its own copy of the name by then.
        auto drop = OnRaise([&name] { name.Free(); });
        AppendElement(name);
      }
      name.Free();
      for (int32_t i = 0; i < token->AttributeCount(); ++i) {
        const XmlTokenAttribute* attribute = token->Attribute(i);
        XmlPrefixedName attribute_name;
        attribute_name.SetShallow(nullptr, nullptr, nullptr);
        RaiseIfError(attribute_name.SetFromSpan(attribute->name));
        auto drop = OnRaise([&attribute_name] { attribute_name.Free(); });
        AppendAttribute(attribute_name, attribute->value, attribute->value_length,
                        (attribute->flags & XmlTokenAttribute::FLAG_ID) != 0);
        attribute_name.Free();
      }
      // Closed only after the attributes are in, because AppendAttribute adds to current_.
      if (token->Kind() == XML_TOKEN_EMPTY_TAG) CloseElement();
      break;
    }
    case XML_TOKEN_END_TAG: CloseElement(); break;
    case XML_TOKEN_END:
      if (XmlReader* reader = token->Reader()) {
        // Taken at the end of the input. The flag is set only once the copy worked, so
        // GetDocumentInfo answers null for a tree built from events.
        url_ = reader->GetUrl();
        RaiseIfError(info_.Copy(reader->GetDeclInfo()));
        has_info_ = true;
      }
      break;
    default: break;
  }
}

// Tree view.

XmlTreeNode XsltResultTree::Passing(Node* node) noexcept {
  // Looks from the given node onwards, itself included, for the first one that Matches accepts.
  // GetFirstChild and GetNextSibling share it; the backward walks have their own loops.
  for (; node; node = node->next)
    if (Matches(Handle(node))) return Handle(node);
  return 0;
}

int32_t XsltResultTree::GetNodeType(XmlTreeNode node) noexcept { return node ? As(node)->kind : -1; }

XmlTreeNode XsltResultTree::GetRoot(XmlTreeNode) noexcept { return Handle(&root_); }

XmlTreeNode XsltResultTree::GetParent(XmlTreeNode node) noexcept {
  Node* parent = node ? As(node)->parent : nullptr;
  // A parent that doesn't match gives 0; the search doesn't go on to higher ancestors.
  return parent && Matches(Handle(parent)) ? Handle(parent) : 0;
}

XmlTreeNode XsltResultTree::GetFirstChild(XmlTreeNode node) noexcept {
  return node ? Passing(As(node)->first_child) : 0;
}

XmlTreeNode XsltResultTree::GetLastChild(XmlTreeNode node) noexcept {
  for (Node* child = node ? As(node)->last_child : nullptr; child; child = child->previous)
    if (Matches(Handle(child))) return Handle(child);
  return 0;
}

XmlTreeNode XsltResultTree::GetNextSibling(XmlTreeNode node) noexcept { return node ? Passing(As(node)->next) : 0; }

XmlTreeNode XsltResultTree::GetPreviousSibling(XmlTreeNode node) noexcept {
  for (Node* sibling = node ? As(node)->previous : nullptr; sibling; sibling = sibling->previous)
    if (Matches(Handle(sibling))) return Handle(sibling);
  return 0;
}

bool XsltResultTree::IsEmptyText(XmlTreeNode node) noexcept {
  return node && As(node)->kind == XML_TREE_TEXT && As(node)->text.IsEmpty();
}

bool XsltResultTree::IsWhitespaceText(XmlTreeNode node) noexcept {
  if (!node || As(node)->kind != XML_TREE_TEXT) return false;
  // Empty text passes as whitespace too, since the loop then has nothing to reject.
  for (const uni_char* at = As(node)->text.CStr(); *at; ++at)
    if (!XmlIsWhitespace(*at)) return false;
  return true;
}

void XsltResultTree::GetNameInto(XmlPrefixedName* name, XmlTreeNode node) noexcept {
  if (!node) return;
  const Node* at = As(node);
  // The name is lent from the node, so it must not outlive the tree. For other kinds of node the
  // caller's name stays unchanged.
  if (at->kind == XML_TREE_ELEMENT) name->AssignShallow(at->name);
  if (at->kind == XML_TREE_PROCESSING_INSTRUCTION) name->SetShallow(nullptr, nullptr, at->target.CStr());
}

const uni_char* XsltResultTree::GetPiTarget(XmlTreeNode node) noexcept {
  return node && As(node)->kind == XML_TREE_PROCESSING_INSTRUCTION ? As(node)->target.CStr() : nullptr;
}

XmlTreeAttributeList* XsltResultTree::GetAttributesInto(XmlTreeAttributeList** list, XmlTreeNode element, bool,
                                                        bool without_declarations) noexcept {
  // The tree has a single list object, so a second call redirects the list an earlier caller may
  // still hold. A null handle or a node that is not an element gives an empty list.
  attributes_.element = element && As(element)->kind == XML_TREE_ELEMENT ? As(element) : nullptr;
  attributes_.without_declarations = without_declarations;
  *list = &attributes_;
  return &attributes_;
}

int32_t XsltResultTree::AttributeList::Count() const noexcept {
  int32_t count = 0;
  for (const Attribute* at = element ? element->first_attribute : nullptr; at; at = at->next)
    if (!without_declarations || !IsDeclaration(at->name)) ++count;
  return count;
}

Status XsltResultTree::AttributeList::Get(int32_t index, XmlPrefixedName* name, const uni_char** value, bool* id,
                                          bool* specified, TextBuffer*) noexcept {
  for (const Attribute* at = element ? element->first_attribute : nullptr; at; at = at->next) {
    if (without_declarations && IsDeclaration(at->name)) continue;
    // The index counts only attributes that pass the filter. With xmlns:a, id and class,
    // declarations left out and index 1, xmlns:a is skipped, id brings the index to 0 and class is
    // returned.
    if (index-- > 0) continue;
    name->AssignShallow(at->name);
    *value = at->value.CStr();
    *id = at->id;
    *specified = true;
    return STATUS_OK;
  }
  // Past the end the output arguments are left untouched.
  return STATUS_ERROR;
}

Status XsltResultTree::GetText(const uni_char** text, XmlTreeNode node, TextBuffer*) noexcept {
  *text = nullptr;
  if (!node) return STATUS_OK;
  const int32_t kind = As(node)->kind;
  // Elements and the root answer a null text with STATUS_OK; their descendants' text is not
  // gathered here.
  if (kind == XML_TREE_TEXT || kind == XML_TREE_COMMENT || kind == XML_TREE_PROCESSING_INSTRUCTION)
    *text = As(node)->text.CStr();
  return STATUS_OK;
}

Status XsltResultTree::GetElementById(XmlTreeNode* node, const uni_char* id) noexcept {
  *node = 0;
  IdEntry* entry = nullptr;
  // An unknown or null id is no error: the node is 0 and the status is still STATUS_OK.
  if (id && ids_.GetData(id, &entry) == STATUS_OK) *node = entry->element;
  return STATUS_OK;
}

Status XsltResultTree::GetDocumentUrl(UrlHandle*) noexcept { return STATUS_OK; }

const XmlDeclInfo* XsltResultTree::GetDocumentInfo() noexcept { return has_info_ ? &info_ : nullptr; }
