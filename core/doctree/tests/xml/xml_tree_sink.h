// A small tree maker behind the XML reader for tests of what reads the
// tree: elements with their namespaces and attributes (declarations kept
// as the document tree keeps them), text, CDATA sections, comments and
// processing instructions, all under the document's root, laid out in
// blocks of their own as the document's builder lays its trees.
#pragma once

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/nodes/node_blocks.h"
#include "core/xml/xml_names.h"
#include "core/xml/xml_ns_registry.h"
#include "core/xml/xml_reader_io.h"
#include "core/xml/xml_token.h"

namespace doctree_xml_test {

// Each token makes at most one node, placed under the innermost open element or, with none open,
// under the document's root. Errors come only from a missing root or a node that could not be
// made. Tokens that are skipped still answer RESULT_CONTINUE.
class XmlTreeSink : public XmlTokenSink {
 public:
  explicit XmlTreeSink(MarkupDocument* document) : document_(document) {}

  Result HandleToken(XmlToken* token) override {
    MarkupNode* parent = open_.empty() ? document_->Root() : open_.back();
    if (!parent) return RESULT_ERROR;
    MarkupNode* made = nullptr;
    switch (token->Kind()) {
      case XML_TOKEN_START_TAG:
      case XML_TOKEN_EMPTY_TAG:
        made = MakeElement(*token);
        if (made && token->Kind() == XML_TOKEN_START_TAG) {
          // The element is linked before its content arrives and then pushed, so the tokens that
          // follow find it as their parent. An empty tag skips the push, since no end tag comes to
          // pop it.
          made->TreeNode::AppendTo(parent);
          open_.push_back(made);
          return RESULT_CONTINUE;
        }
        break;
      case XML_TOKEN_END_TAG:
        if (!open_.empty()) open_.pop_back();
        return RESULT_CONTINUE;
      case XML_TOKEN_TEXT:
      case XML_TOKEN_CDATA: {
        // Text outside the document element, such as line breaks in the prolog, makes no node.
        if (open_.empty()) return RESULT_CONTINUE;
        const std::u16string text = Text(*token);
        const bool cdata = token->Kind() == XML_TOKEN_CDATA;
        const auto length = static_cast<int32_t>(text.size());
        // Lengths from 1 to MAX_LENGTH go to CreateTextNode. An empty text, or one above the
        // limit, takes the longer way below: a bare node that InitText fills.
        if (length > 0 && length <= TextNodeText::MAX_LENGTH) {
          made = MarkupNode::CreateTextNode(&blocks_, nullptr, text.c_str(), length, false, cdata,
                                            false);
          break;
        }
        made = MarkupNode::Create(&blocks_);
        if (made && made->InitText(text.c_str(), static_cast<int32_t>(text.size()), false,
                                   token->Kind() == XML_TOKEN_CDATA) != STATUS_OK) {
          MarkupNode::DeleteSubtree(made);
          made = nullptr;
        }
        break;
      }
      case XML_TOKEN_COMMENT: {
        const std::u16string text = Text(*token);
        // Construct gets no count, so the second entry, left at its defaults, closes the list. The
        // first points into text, which must live until Construct returns.
        TokenAttribute tokens[2];
        tokens[0].code = HTML_ATTRIBUTE_CONTENT;
        tokens[0].value = text.c_str();
        tokens[0].value_length = static_cast<int32_t>(text.size());
        made = MarkupNode::Create(&blocks_);
        if (made && made->Construct(document_->State(), XML_NS_INDEX_HTML, NODE_TYPE_COMMENT,
                                    tokens, NODE_ORIGIN_SOURCE, false) != STATUS_OK) {
          MarkupNode::DeleteSubtree(made);
          made = nullptr;
        }
        break;
      }
      case XML_TOKEN_PI: {
        const XmlQName& name = token->Name();
        // The call below takes bare pointers without lengths, so both parts are first copied into
        // strings that end in a null.
        const std::u16string target(name.local, static_cast<size_t>(name.local_length));
        const std::u16string data(token->Data() ? token->Data() : u"",
                                  static_cast<size_t>(token->DataLength()));
        if (MarkupNode::CreateProcessingInstruction(&made, document_->State(), target.c_str(),
                                                    data.c_str()) != STATUS_OK)
          made = nullptr;
        break;
      }
      default:
        return RESULT_CONTINUE;
    }
    // Whatever the cause, a node that was not made is reported as lack of memory. Nothing was
    // linked, so the tree keeps its last whole state.
    if (!made) return RESULT_NO_MEMORY;
    made->TreeNode::AppendTo(parent);
    return RESULT_CONTINUE;
  }

 private:
  static std::u16string Text(const XmlToken& token) {
    // The copy belongs to the caller, hence the CoreFree once the string holds its own units.
    uni_char* copy = token.CopyText();
    if (!copy) return u"";
    std::u16string text(copy, static_cast<size_t>(token.GetTextLength()));
    CoreFree(copy);
    return text;
  }

  static int32_t NamespaceOf(const XmlQName& name) {
    // Index 0 stands for no namespace. Other URIs are added to the current registry on first
    // sight, so later tokens with the same URI find the entry.
    if (!name.uri || name.uri_length == 0) return 0;
    return XmlNsRegistry::Current()->FindOrAdd(name.uri, name.uri_length, name.prefix,
                                               name.prefix_length);
  }

  static bool IsDeclaration(const XmlQName& name) {
    // Both spellings count: xmlns:a has the prefix xmlns, while a plain xmlns has no prefix and is
    // the local name itself. The length is tested first so that a shorter prefix is not read past
    // its end.
    if (name.prefix_length == 5 && std::u16string_view(name.prefix, 5) == u"xmlns") return true;
    return name.prefix_length == 0 &&
           std::u16string_view(name.local, static_cast<size_t>(name.local_length)) == u"xmlns";
  }

  MarkupNode* MakeElement(const XmlToken& token) {
    const XmlQName& name = token.Name();
    const int32_t index = NamespaceOf(name);
    const std::u16string local(name.local, static_cast<size_t>(name.local_length));
    int32_t type = LookupTagCodeInNamespace(local, XmlNsRegistry::Current()->GetType(index), true);
    // Lookup results below the unknown code are folded into it, so the test below catches every
    // name without a code of its own.
    if (type < NODE_TYPE_UNKNOWN_ELEMENT) type = NODE_TYPE_UNKNOWN_ELEMENT;
    std::vector<TokenAttribute> tokens;
    // An element without a code carries its name as a private attribute, so "foo" is stored as
    // "<:foo". The string is declared outside the if because the entry only points at it and
    // Construct reads it later.
    const std::u16string written = u"<:" + local;
    if (type == NODE_TYPE_UNKNOWN_ELEMENT) {
      TokenAttribute entry;
      entry.code = ATTR_PRIVATE_ELEMENT_NAME;
      entry.namespace_index = ATTR_GROUP_MARKUP;
      entry.special = 1;
      entry.specified = 0;
      entry.value = written.c_str();
      entry.value_length = static_cast<int32_t>(written.size());
      tokens.push_back(entry);
    }
    std::vector<std::u16string> declarations;
    for (int32_t i = 0; i < token.AttributeCount(); ++i) {
      const XmlTokenAttribute* attribute = token.Attribute(i);
      if (IsDeclaration(attribute->name)) {
        const bool prefixed = attribute->name.prefix_length > 0;
        std::u16string stored =
            prefixed ? std::u16string(attribute->name.local,
                                      static_cast<size_t>(attribute->name.local_length))
                     : u"";
        // The prefix and the URI share one string with a null between them: xmlns:a='u' is kept as
        // a, null, u, and xmlns='u' as null, u. Declarations are set aside here and put on the
        // element after Construct.
        stored.push_back(0);
        stored.append(attribute->value, static_cast<size_t>(attribute->value_length));
        declarations.push_back(stored);
        continue;
      }
      TokenAttribute entry;
      entry.code = 1;
      entry.namespace_index = NamespaceOf(attribute->name);
      // Either the reader's flag or the attribute's name on this element is enough to make it an
      // ID.
      entry.id = ((attribute->flags & XmlTokenAttribute::FLAG_ID) ||
                  XmlQName::IsIdAttribute(attribute->name, name))
                     ? 1
                     : 0;
      entry.specified = (attribute->flags & XmlTokenAttribute::FLAG_SPECIFIED) ? 1 : 0;
      entry.name = attribute->name.local;
      entry.name_length = attribute->name.local_length;
      entry.value = attribute->value;
      entry.value_length = attribute->value_length;
      tokens.push_back(entry);
    }
    // A default entry ends the list, as Construct takes no count.
    tokens.push_back(TokenAttribute{});
    MarkupNode* element = MarkupNode::Create(&blocks_);
    if (!element) return nullptr;
    // The scope lasts to the end of the function. It covers Construct and the attributes set
    // below, but not the element itself, which was already made in blocks_.
    NodeBlocks::Scope beside(&parts_);
    if (element->Construct(document_->State(), index, type, tokens.data(), NODE_ORIGIN_SOURCE,
                           false) != STATUS_OK) {
      MarkupNode::DeleteSubtree(element);
      return nullptr;
    }
    // Ordinary attributes all use code 1. Declarations count up from 2, so several on one element
    // keep different codes.
    int32_t code = 2;
    for (const std::u16string& stored : declarations) {
      auto* copy = static_cast<uni_char*>(CoreAlloc((stored.size() + 1) * sizeof(uni_char)));
      if (!copy) return element;
      std::copy(stored.begin(), stored.end(), copy);
      copy[stored.size()] = 0;
      // A leading null means there was no prefix, which marks the default namespace's declaration.
      const int32_t kind = stored[0] == 0 ? XML_NS_INDEX_XMLNS : XML_NS_INDEX_XMLNS_PREFIX;
      // A negative answer means the element did not take the copy, so it is freed here. Otherwise
      // the element keeps it.
      if (element->SetAttribute(code++, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true, kind,
                                false, true, false, true, false) < 0)
        CoreFree(copy);
    }
    // Set as soon as the element is made, before its children arrive. The end tag only pops the
    // stack.
    element->SetClosed(true);
    return element;
  }

  MarkupDocument* document_;
  // Elements whose end tag has not come yet, outermost first. The pointers do not own the nodes.
  std::vector<MarkupNode*> open_;
  NodeBlocks blocks_;
  NodeBlocks parts_;
};

}  // namespace doctree_xml_test
