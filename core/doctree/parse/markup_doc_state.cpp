/*
 * Holds what the parse of one document shares with the element and style code: URLs, the charset,
 * the comment in progress, the replacement tree and the elements that play a special part.
 * Elements, the owner and the hosts are borrowed pointers that may be null, while list items, text
 * copies and the comment belong to the state. An element that leaves the document has to pass
 * through ForgetElement before it is deleted, or these pointers would dangle. While a replacement
 * tree is being built, its pending elements are answered in place of the document's, even when
 * they are null.
 */
#include "core/doctree/parse/markup_doc_state.h"

#include <cstring>

#include "core/base/encoding/url_unescape.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/builder/tree_builder.h"
#include "core/doctree/parse/markup_lexer_comment.h"
#include "core/doctree/text/attribute_url.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

// An owner that overrides none of these defaults answers as one without a root or a DTD.
MarkupDocStateOwner::~MarkupDocStateOwner() = default;
MarkupNode* MarkupDocStateOwner::GetRoot() const { return nullptr; }
AttrValueObject* MarkupDocStateOwner::RootValue() const { return nullptr; }
const uni_char* MarkupDocStateOwner::GetDtdAttributeDefault(const uni_char*,
                                                            const uni_char*) const {
  return nullptr;
}
bool MarkupDocStateOwner::GetDtdAttributeDefaultAt(const uni_char*, int32_t, const uni_char**,
                                                   const uni_char**) const {
  // Answering false for n = 0 already ends a walk over the defaults; the out pointers are left
  // untouched.
  return false;
}
DocumentModeHost::~DocumentModeHost() = default;

// No owner is known yet, so only the global preference can be asked here; ParseDoctype later asks
// for the document's host.
MarkupDocState::MarkupDocState() noexcept { ApplyCompatOverride(false); }

MarkupDocState::~MarkupDocState() {
  // The items on these lists belong to the state. The current and next URL holders point into
  // url_holders_ and need no freeing of their own.
  provisional_merges_.DeleteAll();
  script_load_queue_.DeleteAll();
  pending_scripts_.DeleteAll();
  link_records_.DeleteAll();
  url_holders_.DeleteAll();
}

bool MarkupDocState::IsUrlVisited(const UrlHandle& url) noexcept {
  return !url.IsEmpty() && url.GetIntAttribute(URL_INT_VISITED) != 0;
}

bool MarkupDocState::IsOutsideParse(const MarkupNode* element) const noexcept {
  const MarkupNode* current = cascade_node_ ? cascade_node_->Element() : nullptr;
  // A null element, or a parse with no open element, counts as outside.
  return !(element && current && element->IsAncestorOf(current));
}

bool MarkupDocState::HasScriptUrl(const UrlHandle& url) const noexcept {
  for (int32_t i = 0; i < script_urls_.GetCount(); ++i) {
    // URLs are the same when they share a record; their text is not compared.
    if (script_urls_.Get(i)->Record() == url.Record()) return true;
  }
  return false;
}

Status MarkupDocState::AddScriptUrl(const MarkupNode* element) noexcept {
  const UrlHandle* src =
      element ? element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, XML_NS_INDEX_HTML, false, this)
              : nullptr;
  // A missing, empty or already known src is no error. Only a failed copy is reported, and by the
  // status alone: out_of_memory_ is not set here.
  if (!src || src->IsEmpty() || HasScriptUrl(*src)) return STATUS_OK;
  Own<UrlHandle> kept = MakeOwn<UrlHandle>(*src);
  if (!kept) return STATUS_NO_MEMORY;
  return script_urls_.Add(std::move(kept));
}

MarkupDocState::UrlHolder* MarkupDocState::NextUrlHolder() noexcept {
  // The same holder is answered until AdvanceUrlHolder moves on, so GetUrlHolder called twice
  // gives one pointer.
  if (next_url_holder_) return next_url_holder_;
  Own<UrlHolder> holder = MakeOwn<UrlHolder>();
  if (!holder) {
    out_of_memory_ = true;
    return nullptr;
  }
  next_url_holder_ = holder.release();
  next_url_holder_->AppendTo(&url_holders_);
  return next_url_holder_;
}

UrlHandle* MarkupDocState::GetUrlHolder() noexcept {
  UrlHolder* holder = NextUrlHolder();
  return holder ? &holder->url : nullptr;
}

Status MarkupDocState::AdvanceUrlHolder(const UrlHandle& url) noexcept {
  UrlHolder* holder = NextUrlHolder();
  if (!holder) return STATUS_NO_MEMORY;
  holder->url = url;
  current_url_holder_ = holder;
  // For the last holder in the list Next() is null, which makes the following NextUrlHolder call
  // append a new one.
  next_url_holder_ = static_cast<UrlHolder*>(holder->Next());
  return STATUS_OK;
}

UrlHandle* MarkupDocState::CurrentUrlHolder() const noexcept {
  return current_url_holder_ ? &current_url_holder_->url : nullptr;
}

MarkupComment* MarkupDocState::StartComment() noexcept {
  // The mark set on the new record is fixed when the comment starts; FreePageComment later decides
  // by it. Without a builder host the comment counts as page text.
  comment_ = MakeOwn<MarkupComment>();
  if (!comment_)
    out_of_memory_ = true;
  else
    comment_->written = builder_host_ && builder_host_->IsParsingScriptOutput();
  return comment_.get();
}

void MarkupDocState::FreeComment() noexcept { comment_.reset(); }

void MarkupDocState::FreePageComment() noexcept {
  if (comment_ && !comment_->written) comment_.reset();
}

Status MarkupDocState::SetDescription(std::u16string_view text) noexcept {
  return StoreText(&description_, text.data(), static_cast<int32_t>(text.size()))
             ? STATUS_OK
             : STATUS_NO_MEMORY;
}

void MarkupDocState::AddModeFlags(int32_t bits) noexcept {
  // Bits that are all present already cause no reformatting: with flags 8, adding 8 returns here,
  // while adding 9 gives 9 and goes on.
  if ((media_flags_ | bits) == media_flags_) return;
  media_flags_ |= bits;
  if (shown_ && mode_host_) mode_host_->Reformat();
}

Status MarkupDocState::SetCharacterSet(std::string_view name) {
  // The view need not end in a null character, so room is made for one and it is written after the
  // copy.
  Own<char[]> copy = MakeOwnArray<char>(name.size() + 1);
  if (!copy) {
    out_of_memory_ = true;
    return STATUS_NO_MEMORY;
  }
  if (!name.empty()) memcpy(copy.get(), name.data(), name.size());
  copy[name.size()] = 0;
  charset_ = std::move(copy);
  SetScriptFamily(charset_.get());
  if (name == "iso-8859-8" && environment_) environment_->ClearPageLayoutFlag();
  return STATUS_OK;
}

void MarkupDocState::SetScriptFamily(const char* charset) noexcept {
  // The classifier's "other" is the family a charset without one gets.
  ::ScriptFamily family = CharsetToScriptFamily(charset);
  // A charset without a family of its own keeps the family set before it.
  if (family != SCRIPT_FAMILY_OTHER) script_family_ = family;
}

namespace {

// The network group's "UTF8 Escape URLs".
constexpr int32_t NETWORK_UTF8_ESCAPE_URLS = 38;

}  // namespace

int32_t ReadHostPrefInt(int32_t group, int32_t index, const UrlHandle* url,
                        int32_t fallback) noexcept {
  PrefModule* prefs = PrefModule::Current();
  PrefGroup* values = prefs && prefs->Store() ? prefs->Store()->Group(group) : nullptr;
  if (!values) return fallback;
  UniString host;
  // A host that cannot be copied gives the fallback, whereas a URL with an empty host reads the
  // global value.
  if (url && !url->IsEmpty() && url->CopyUniStringAttribute(URL_USTR_HOST, &host) != STATUS_OK)
    return fallback;
  return values->GetInt(index, host.Length() ? host.CStr() : nullptr);
}

void MarkupDocState::FillAttributeUrlDocument(AttributeUrlDocument* document) const noexcept {
  const UrlHandle& url = GetDocumentUrl();
  document->charset = charset_ ? charset_.get() : "UTF-8";
  document->url_is_file = url.Type() == URL_TYPE_FILE;
  // The core-wide flag stands in without a preference store.
  document->utf8_escape_urls =
      ReadHostPrefInt(PREF_GROUP_NETWORK, NETWORK_UTF8_ESCAPE_URLS, &url, Utf8EscapeUrls()) != 0;
}

namespace {

bool IsHtmlOfType(const MarkupNode* node, int32_t type) noexcept {
  return node && node->IsType(type, XML_NS_TYPE_HTML);
}

}  // namespace

void MarkupDocState::SetReplacementTree(MarkupNode* root, MarkupNode* html, MarkupNode* head,
                                        MarkupNode* body, MarkupNode* first) noexcept {
  // A null root resets the whole block, whatever the other arguments are. With a root, building is
  // on even if the rest are null.
  replacement_ = root ? ReplacementTree{true, root, html, head, body, first} : ReplacementTree{};
}

bool MarkupDocState::NeedsReplacementHtml() const noexcept {
  return replacement_.building && replacement_.root && !replacement_.html &&
         (!replacement_.first || replacement_.first->Type() == NODE_TYPE_ROOT);
}

bool MarkupDocState::NeedsReplacementHeadOrBody() const noexcept {
  return replacement_.building && replacement_.html && !replacement_.head && !replacement_.body;
}

void MarkupDocState::NoteReplacementElement(MarkupNode* element) noexcept {
  if (!replacement_.building || !replacement_.root || !element ||
      !replacement_.root->IsAncestorOf(element))
    return;
  // The html has to be known before a head or body can count, and those only as its direct
  // children; a frameset takes the body's slot. Filled slots are not replaced.
  if (!replacement_.html && IsHtmlOfType(element, HTML_ELEMENT_HTML)) {
    replacement_.html = element;
  } else if (replacement_.html && element->ParentNode() == replacement_.html) {
    if (!replacement_.head && IsHtmlOfType(element, HTML_ELEMENT_HEAD)) replacement_.head = element;
    if (!replacement_.body &&
        (IsHtmlOfType(element, HTML_ELEMENT_BODY) || IsHtmlOfType(element, HTML_ELEMENT_FRAMESET)))
      replacement_.body = element;
  }
}

void MarkupDocState::ForgetReplacementElementsIn(const MarkupNode* subtree) noexcept {
  if (!replacement_.building || !subtree) return;
  for (MarkupNode** slot :
       {&replacement_.html, &replacement_.head, &replacement_.body, &replacement_.first}) {
    if (subtree->IsAncestorOf(*slot)) *slot = nullptr;
  }
  // Losing the html, head or body leaves the building on, so a new one can be noted; losing the
  // root ends it.
  if (subtree->IsAncestorOf(replacement_.root))
    SetReplacementTree(nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MarkupDocState::ForgetElement(const MarkupNode* element) noexcept {
  if (!element) return;
  // A subtree the builder moves within the tree stays open where it goes.
  CascadeNode* open = nullptr;
  // The walk goes outwards from the innermost open element without stopping at a match, so the
  // outermost entry for the element is the one cut.
  for (CascadeNode* node = moving_subtree_ ? nullptr : cascade_node_; node && node->Element();
       node = node->Previous())
    if (node->Element() == element) open = node;
  if (open) {
    // The parent is fetched before the chain is cut because the parse goes on there. An entry
    // without an element is no place to go on from, so the position becomes null.
    CascadeNode* parent = open->Previous();
    open->ClearFollowing(true);
    cascade_node_ = parent && parent->Element() ? parent : nullptr;
  }
  ForgetForm(element);
  for (MarkupNode** slot : {&document_element_, &body_element_, &current_card_, &background_sound_,
                            &p_conversion_, &fragment_context_})
    if (*slot == element) *slot = nullptr;
  // The parse still ends its call where it was asked to, at no element.
  if (stop_element_ == element) stop_element_ = nullptr;
  for (MarkupNode** slot :
       {&replacement_.html, &replacement_.head, &replacement_.body, &replacement_.first})
    if (*slot == element) *slot = nullptr;
  if (replacement_.root == element) SetReplacementTree(nullptr, nullptr, nullptr, nullptr, nullptr);
  // A subtree that is only being moved keeps its provisional records, since they may still have to
  // be undone at its new place.
  if (moving_subtree_) return;
  for (auto* merge = static_cast<ProvisionalMerge*>(provisional_merges_.First()); merge;) {
    // The next record is read first because this one may be deleted in the loop.
    auto* next = static_cast<ProvisionalMerge*>(merge->Next());
    if (merge->element == element) {
      delete merge;
    } else if (merge->owner == element) {
      // When just the owning script goes, the record stays without an owner, as the merge into the
      // element still exists.
      merge->owner = nullptr;
      merge->past_owner = nullptr;
    }
    merge = next;
  }
  if (provisional_body_.body == element) provisional_body_ = {};
  if (provisional_body_.owner == element) provisional_body_.owner = nullptr;
  if (provisional_body_.moved == element) provisional_body_.moved = nullptr;
}

MarkupNode* MarkupDocState::GetRootElement() const noexcept {
  if (replacement_.building) return replacement_.root;
  return document_ ? document_->GetRoot() : nullptr;
}

MarkupNode* MarkupDocState::GetHeadElement() const noexcept {
  if (replacement_.building) return replacement_.head;
  // A document element that is not an html has no head to offer, even if it has a child of that
  // kind.
  if (!IsHtmlOfType(document_element_, HTML_ELEMENT_HTML)) return nullptr;
  for (MarkupNode* child = document_element_->FirstChildNode(); child;
       child = child->NextSiblingNode()) {
    if (IsHtmlOfType(child, HTML_ELEMENT_HEAD)) return child;
  }
  return nullptr;
}

void MarkupDocState::SetLayoutMode(int32_t mode) noexcept {
  if (mode == layout_mode_) return;
  layout_mode_ = mode;
  // Without a root the mode is still kept; there is just nothing to mark.
  if (MarkupNode* root = GetRootElement()) root->MarkPropsDirty(page_view_, 0, false);
}

void MarkupDocState::SetCurrentCard(MarkupNode* card) noexcept {
  constexpr uint32_t MARKS = MarkupNode::STATE_STRUCTURE_DIRTY | MarkupNode::STATE_STYLE_STALE;
  // Both cards are marked, as the old one has to lose its boxes and the new one gain them. A null
  // card only ends the old one's turn.
  if (current_card_) current_card_->SetState(MARKS, true);
  if (card) card->SetState(MARKS, true);
  current_card_ = card;
}
