/*
 * Turns a node into a link record, a pairing of an element with a relation code, and answers later
 * questions from that element's live attributes. CreateFor chooses the element and the text that
 * describes the link, and ParseLinkRelation reduces that text to one code through the kRelations
 * table. The relation is fixed when the record is made, while rel, type, title and URL are read
 * from the element on each call. The element is held by plain pointer, so a record must be dropped
 * before its element is destroyed.
 */
#include "core/doctree/document/link_records.h"

#include <algorithm>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The name must be in upper case: only the looked-up word is folded, so a lower-case letter here
// would keep the entry from matching.
struct RelationName {
  std::u16string_view name;
  int32_t code;
};

// Searched in this order; the first match counts. The entries with a space
// never equal one word and are kept as the table has them.
constexpr RelationName kRelations[] = {
    {u"STYLESHEET", LINK_REL_STYLESHEET},
    {u"ALTERNATE STYLESHEET", LINK_REL_ALTERNATE_STYLESHEET},
    {u"STYLESHEET ALTERNATE", LINK_REL_ALTERNATE_STYLESHEET},
    {u"NEXT", LINK_REL_NEXT},
    {u"PREV", LINK_REL_PREV},
    {u"PREVIOUS", LINK_REL_PREV},
    {u"SHORTCUT ICON", LINK_REL_ICON},
    {u"ICON", LINK_REL_ICON},
    {u"ALTERNATE", LINK_REL_ALTERNATE},
    {u"START", LINK_REL_START},
    {u"HOME", LINK_REL_START},
    {u"TOP", LINK_REL_START},
    {u"CONTENTS", LINK_REL_CONTENTS},
    {u"TOC", LINK_REL_CONTENTS},
    {u"BEGIN", LINK_REL_FIRST},
    {u"FIRST", LINK_REL_FIRST},
    {u"END", LINK_REL_END},
    {u"LAST", LINK_REL_LAST},
    {u"UP", LINK_REL_UP},
    {u"INDEX", LINK_REL_INDEX},
    {u"FIND", LINK_REL_SEARCH},
    {u"SEARCH", LINK_REL_SEARCH},
    {u"GLOSSARY", LINK_REL_GLOSSARY},
    {u"COPYRIGHT", LINK_REL_COPYRIGHT},
    {u"CHAPTER", LINK_REL_CHAPTER},
    {u"SECTION", LINK_REL_SECTION},
    {u"SUBSECTION", LINK_REL_SUBSECTION},
    {u"APPENDIX", LINK_REL_APPENDIX},
    {u"HELP", LINK_REL_HELP},
    {u"AUTHOR", LINK_REL_AUTHOR},
    {u"MADE", LINK_REL_MADE},
    {u"BOOKMARK", LINK_REL_BOOKMARK},
};

constexpr size_t kMaxRelationText = 4095;

// Folds a to z in word only; upper must already be folded. Other letters compare exactly, so
// U+017F does not pass for S.
bool EqualsUpper(std::u16string_view word, std::u16string_view upper) noexcept {
  if (word.size() != upper.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char16_t c = word[i] >= 'a' && word[i] <= 'z' ? static_cast<char16_t>(word[i] - 32) : word[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// An unknown word gives -1, not 0, because 0 is LINK_REL_ALTERNATE.
int32_t LookUpRelation(std::u16string_view word) noexcept {
  for (const RelationName& entry : kRelations)
    if (EqualsUpper(word, entry.name)) return entry.code;
  return -1;
}

bool IsHtml(const MarkupNode* node, int32_t type) noexcept { return node->IsType(type, XML_NS_TYPE_HTML); }

const uni_char* HtmlAttribute(const MarkupNode* node, int32_t code, TextBuffer* buffer) noexcept {
  return node->GetAttributeAsString(code, 0, false, false, buffer);
}

bool HasHtmlAttribute(const MarkupNode* node, int32_t code) noexcept { return node->HasAttribute(code, 0, false); }

// A string view must not be built from a null pointer, so an absent attribute becomes empty text,
// which parses to LINK_REL_NONE.
std::u16string_view View(const uni_char* text) noexcept {
  return text ? std::u16string_view(text) : std::u16string_view();
}

}  // namespace

int32_t ParseLinkRelation(std::u16string_view text) noexcept {
  // Link text comes through here too, so the cut bounds the work for a long text node. A word that
  // straddles the limit is looked up by what is left of it.
  text = text.substr(0, std::min(text.size(), kMaxRelationText));
  int32_t result = LINK_REL_NONE;
  bool matched = false;
  bool alternate = false;
  bool any_word = false;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = text.find(u' ', i);
    if (end == std::u16string_view::npos) end = text.size();
    any_word = true;
    const int32_t code = LookUpRelation(text.substr(i, end - i));
    // The first known word decides and unknown ones are passed over: "shortcut icon" gives -1,
    // then LINK_REL_ICON (15).
    if (code >= 0 && !matched) {
      result = code;
      matched = true;
    }
    // A style sheet wins over an earlier match: "next stylesheet" gives 3, then 1.
    if (code == LINK_REL_STYLESHEET) result = LINK_REL_STYLESHEET;
    if (code == LINK_REL_ALTERNATE) alternate = true;
    i = end;
  }
  if (!any_word) return LINK_REL_NONE;
  // Decided after the loop so that word order does not matter: "alternate stylesheet" and
  // "stylesheet alternate" both end as 23.
  if (result == LINK_REL_STYLESHEET && alternate) return LINK_REL_ALTERNATE_STYLESHEET;
  return result;
}

// The fixed charge is paired with the destructor's decrease; both must use the same amount or the
// budget drifts.
LinkRecord::LinkRecord(MarkupNode* element, int32_t relation) noexcept : element_(element), relation_(relation) {
  DocMemoryBudget::IncreaseUsed(CHARGE, false);
}

LinkRecord::~LinkRecord() { DocMemoryBudget::DecreaseUsed(CHARGE); }

// STATUS_OK does not promise a record, so callers must test *out as well. A record may also carry
// LINK_REL_NONE, as when no word of the rel is known.
Status LinkRecord::CreateFor(MarkupNode* node, Own<LinkRecord>* out) noexcept {
  out->reset();
  MarkupNode* element = nullptr;
  int32_t relation = LINK_REL_NONE;
  // Declared outside the branches because the text taken from an attribute may lie in this buffer
  // and is still read in the ancestor loop.
  TextBuffer buffer;
  if (node->Type() == NODE_TYPE_PROCESSING_INSTRUCTION) {
    const bool alternate = node->HasAttribute(ATTR_PRIVATE_ALTERNATE_STYLESHEET, ATTR_GROUP_MARKUP, true);
    element = node;
    relation = ParseLinkRelation(alternate ? u"alternate stylesheet" : u"stylesheet");
  } else if (IsHtml(node, HTML_ELEMENT_A) || IsHtml(node, HTML_ELEMENT_LINK)) {
    if (!HasHtmlAttribute(node, HTML_ATTRIBUTE_REL) || !HasHtmlAttribute(node, HTML_ATTRIBUTE_HREF))
      return STATUS_OK;
    element = node;
    relation = ParseLinkRelation(View(HtmlAttribute(node, HTML_ATTRIBUTE_REL, &buffer)));
  } else if (node->IsText() || IsHtml(node, HTML_ELEMENT_IMG)) {
    const std::u16string_view text =
        node->IsText() ? std::u16string_view(node->GetTextData() ? node->GetTextData() : u"",
                                              static_cast<size_t>(node->GetOwnTextLength()))
                       : View(HtmlAttribute(node, HTML_ATTRIBUTE_ALT, &buffer));
    // Up to and including the nearest a element.
    for (MarkupNode* at = node; at; at = at->ParentNode()) {
      // The href test comes before the a test below, so an a with an href is accepted and one
      // without ends the search. For the text "Next page" inside such an a, the record names the
      // a, not the text node, with LINK_REL_NEXT.
      if (at->IsElement() && HasHtmlAttribute(at, HTML_ATTRIBUTE_HREF)) {
        // An explicit rel takes precedence over the link's text.
        if (HasHtmlAttribute(at, HTML_ATTRIBUTE_REL)) return STATUS_OK;
        element = at;
        relation = ParseLinkRelation(text);
        break;
      }
      if (IsHtml(at, HTML_ELEMENT_A)) return STATUS_OK;
    }
    if (!element) return STATUS_OK;
  } else {
    return STATUS_OK;
  }
  *out = MakeOwn<LinkRecord>(element, relation);
  return *out ? STATUS_OK : STATUS_NO_MEMORY;
}

// May be null although Relation() is set, since a record made from link text belongs to an element
// that had no rel.
const uni_char* LinkRecord::GetRel(TextBuffer* buffer) const noexcept {
  return HtmlAttribute(element_, HTML_ATTRIBUTE_REL, buffer);
}

const uni_char* LinkRecord::GetType(TextBuffer* buffer) const noexcept {
  return HtmlAttribute(element_, HTML_ATTRIBUTE_TYPE, buffer);
}

const uni_char* LinkRecord::GetTitle(TextBuffer* buffer) const noexcept {
  // An instruction's pseudo-attributes are kept by name.
  if (element_->Type() == NODE_TYPE_PROCESSING_INSTRUCTION)
    return element_->GetAttributeByName(u"title", NAMESPACE_ANY, false, buffer);
  return HtmlAttribute(element_, HTML_ATTRIBUTE_TITLE, buffer);
}

// The caller gets its own copy of the resolved URL and must tell null from an empty handle.
Own<UrlHandle> LinkRecord::GetUrl(const MarkupDocState* state) const noexcept {
  if (!HasHtmlAttribute(element_, HTML_ATTRIBUTE_HREF)) return MakeOwn<UrlHandle>();
  const UrlHandle* url = element_->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, state);
  return url ? MakeOwn<UrlHandle>(*url) : nullptr;
}

// For an alternate sheet only a null title fails the test; the title's text is not examined.
bool LinkRecord::IsStyleSheet(const LinkRecord& record) noexcept {
  if (record.relation_ == LINK_REL_STYLESHEET) return true;
  if (record.relation_ != LINK_REL_ALTERNATE_STYLESHEET) return false;
  TextBuffer buffer;
  return record.GetTitle(&buffer) != nullptr;
}
