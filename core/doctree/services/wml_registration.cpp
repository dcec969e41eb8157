// A deck's elements registered with the navigation's WML context as the
// builder inserts them.
#include <string_view>

#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/wml_navigation.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/names/markup_names.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/wml/wml_context.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

WmlNavigation::~WmlNavigation() = default;

namespace {

// Callers test the result for null before reading it; AccessAllowed treats an absent domain and an
// empty one differently.
const uni_char* WmlText(const MarkupNode* node, int32_t code) noexcept {
  return reinterpret_cast<const uni_char*>(
      node->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_WML, false));
}

// Folds A to Z alone, so other letters must match exactly.
uni_char Folded(uni_char c) noexcept {
  return c >= u'A' && c <= u'Z' ? static_cast<uni_char>(c - u'A' + u'a') : c;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Folded(a[i]) != Folded(b[i])) return false;
  return true;
}

// The host is the domain or lies inside it, by whole labels.
bool HostInDomain(std::u16string_view host, std::u16string_view domain) noexcept {
  // Keeps the subtraction below from wrapping around. An empty domain admits no host.
  if (domain.empty() || host.size() < domain.size()) return false;
  if (host.size() == domain.size()) return EqualIgnoringCase(host, domain);
  const size_t at = host.size() - domain.size();
  return host[at - 1] == u'.' && EqualIgnoringCase(host.substr(at), domain);
}

// The path is the access path's whole segments, or lies under it.
bool PathUnder(std::u16string_view path, std::u16string_view prefix) noexcept {
  if (path.substr(0, prefix.size()) != prefix) return false;
  // The prefix /a takes /a and /a/b but not /ab; with /a/ the prefix's own closing slash marks the
  // boundary. The size test comes first so that the index stays inside the path. The prefix must
  // not be empty, since back() reads its last character; AccessAllowed returns before passing one.
  return path.size() == prefix.size() || path[prefix.size()] == u'/' || prefix.back() == u'/';
}

// Both conditions must hold. An absent domain or path restricts nothing, but once a domain is
// given, a missing URL or an empty host is refused.
bool AccessAllowed(const MarkupNode* access, const UrlHandle* url) noexcept {
  const uni_char* domain = WmlText(access, WML_ATTRIBUTE_DOMAIN);
  const uni_char* path = WmlText(access, WML_ATTRIBUTE_PATH);
  if (domain) {
    UniString host;
    if (url) url->GetUniStringAttribute(URL_USTR_HOST, &host);
    if (!host.CStr() || !*host.CStr() || !HostInDomain(host.CStr(), domain)) return false;
  }
  if (!path || !*path) return true;
  UniString current;
  if (url) url->GetUniStringAttribute(URL_USTR_PATH, &current);
  // A view cannot be built from a null text, so a missing path is compared as the empty one, which
  // lies under no access path.
  return PathUnder(current.CStr() ? current.CStr() : u"", path);
}

bool IsWml(const MarkupNode* node, int32_t type) noexcept {
  return node && node->IsType(type, XML_NS_TYPE_WML);
}

// A new handler of the element for the event's slot; STATUS_NO_MEMORY.
Status NewEventTask(WmlContext* context, MarkupNode* element, int32_t event) noexcept {
  WmlEventHandler* handler = context->RegisterHandler(element);
  if (!handler) return STATUS_NO_MEMORY;
  context->SetEventTask(event, handler);
  return STATUS_OK;
}

// The handler is registered for the holder, and its task is bound to the other element. The two
// differ for an onevent inside an option, where the option is bound.
Status NewBoundTask(WmlContext* context, MarkupNode* holder, MarkupNode* bound) noexcept {
  WmlEventHandler* handler = context->RegisterHandler(holder);
  if (!handler) return STATUS_NO_MEMORY;
  return context->BindTask(handler, bound);
}

// For cards and templates, where every listed attribute with text is registered. RegisterHtml
// keeps its own list because its order decides which one wins.
constexpr struct {
  int32_t code;
  int32_t event;
} kEventAttributes[] = {
    {WML_ATTRIBUTE_ONENTERFORWARD, WML_EVENT_ONENTERFORWARD},
    {WML_ATTRIBUTE_ONENTERBACKWARD, WML_EVENT_ONENTERBACKWARD},
    {WML_ATTRIBUTE_ONTIMER, WML_EVENT_ONTIMER},
};

int32_t RegisterHtml(MarkupNode* element, WmlContext* context) noexcept {
  if (element->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML) ||
      element->IsType(HTML_ELEMENT_HTML, XML_NS_TYPE_HTML)) {
    // Only the first of these the element carries counts.
    for (const auto& [code, event] :
         {std::pair{WML_ATTRIBUTE_ONTIMER, WML_EVENT_ONTIMER},
          std::pair{WML_ATTRIBUTE_ONENTERFORWARD, WML_EVENT_ONENTERFORWARD},
          std::pair{WML_ATTRIBUTE_ONENTERBACKWARD, WML_EVENT_ONENTERBACKWARD}}) {
      // Presence is enough here, even with an empty value. A body with both ontimer and
      // onenterforward registers the timer event alone, as the list is tried in that order.
      if (element->HasAttribute(code, XML_NS_INDEX_WML, false))
        return NewEventTask(context, element, event) == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
    }
    return 0;
  }
  if (element->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) &&
      element->HasAttribute(WML_ATTRIBUTE_ONPICK, XML_NS_INDEX_WML, false))
    return NewBoundTask(context, element, element) == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
  return 0;
}

}  // namespace

// A parent has to be registered before its children, because a go or prev looks up the handler its
// parent got here. An element with nothing to register gives 0, just as a registered one does.
int32_t MarkupNode::RegisterWmlElement(WmlNavigation* navigation) noexcept {
  if (!navigation || !IsElement()) return 0;
  WmlContext* context = navigation->GetWmlContext();
  if (!context) {
    // Creating the context returns only a status, so the pointer is fetched again and checked.
    if (navigation->CreateWmlContext() != STATUS_OK || !(context = navigation->GetWmlContext()))
      return STATUS_NO_MEMORY.Value();
  }
  // HTML elements are dealt with before the card flags are read, so they register whether or not a
  // card is being shown.
  if (GetNamespaceType() == XML_NS_TYPE_HTML) return RegisterHtml(this, context);
  if (GetNamespaceType() != XML_NS_TYPE_WML) return 0;
  WmlState* state = context->CurrentState();
  if (!state) return STATUS_NO_MEMORY.Value();
  // Both flags are read before a card can change them; the tests below see the state as this
  // element found it.
  const bool waiting = state->Flags() & WML_STATE_NEW_CARD;
  const bool in_shown = state->Flags() & WML_STATE_IN_SHOWN_CARD;
  if (Type() == WML_ELEMENT_CARD) {
    const UrlHandle* url = navigation->CurrentUrl();
    const uni_char* fragment = url ? url->GetUniAnchor() : nullptr;
    const uni_char* id = GetIdValue();
    // With a fragment, the card whose id equals it is shown; without one, a card met while a new
    // card is awaited. For the fragment c2, a card c1 met while waiting is kept aside, and c2 then
    // takes its place.
    const bool shown = fragment && *fragment ? id && std::u16string_view(id) == fragment : waiting;
    if (shown) {
      // What the cards before it registered goes.
      if (context->CardElement()) context->AbandonCard();
      // Abandoning a card may change which state is current, so the pointer is fetched again
      // before it is used here and in the switch below.
      if (!(state = context->CurrentState())) return STATUS_NO_MEMORY.Value();
      state->SetFlags(WML_STATE_IN_SHOWN_CARD, true);
    } else if (waiting) {
      // Kept aside, so that what this card registers can be dropped.
      if (context->SaveSnapshot() != STATUS_OK) return STATUS_NO_MEMORY.Value();
    } else {
      return 0;
    }
    // Set for a card kept aside as well, which is how a later shown card knows there is something
    // to abandon.
    context->SetCardElement(this);
  } else if (!waiting && !in_shown) {
    return 0;
  }
  MarkupNode* parent = ParentNode();
  switch (Type()) {
    case WML_ELEMENT_DO:
    case WML_ELEMENT_ANCHOR:
      return NewBoundTask(context, this, this) == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
    case WML_ELEMENT_GO:
    case WML_ELEMENT_NOOP:
    case WML_ELEMENT_PREV:
    case WML_ELEMENT_REFRESH:
      if (IsWml(parent, WML_ELEMENT_DO) || IsWml(parent, WML_ELEMENT_ANCHOR) ||
          IsWml(parent, WML_ELEMENT_ONEVENT)) {
        // Without a handler the parent was itself passed over, as an onevent of an unsupported
        // type is, and its task is passed over too.
        if (WmlEventHandler* handler = context->FindHandlerOfElement(parent))
          return context->BindTask(handler, this) == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
      }
      return 0;
    case WML_ELEMENT_CARD:
    case WML_ELEMENT_TEMPLATE:
      if (Type() == WML_ELEMENT_CARD) {
        const uni_char* fresh = WmlText(this, WML_ATTRIBUTE_NEWCONTEXT);
        if (fresh && EqualIgnoringCase(fresh, u"true"))
          state->SetFlags(WML_STATE_NEW_CONTEXT, true);
      }
      for (const auto& [code, event] : kEventAttributes) {
        const uni_char* text = WmlText(this, code);
        if (text && *text && NewEventTask(context, this, event) != STATUS_OK)
          return STATUS_NO_MEMORY.Value();
      }
      return 0;
    case WML_ELEMENT_TIMER:
      // A timer without a value sets nothing; otherwise the result of SetTimer goes to the caller
      // unchanged.
      if (const uni_char* value = GetValueText()) return context->SetTimer(GetNameText(), value);
      return 0;
    case WML_ELEMENT_ACCESS:
      // A refusal is only noted in the state, and the element still counts as registered. One
      // refusing access element is enough, as a later one that allows the URL does not clear the
      // flag here.
      if (!AccessAllowed(this, navigation->CurrentUrl()))
        state->SetFlags(WML_STATE_ACCESS_REFUSED, true);
      return 0;
    case WML_ELEMENT_ONEVENT: {
      const uni_char* type = WmlText(this, WML_ATTRIBUTE_TYPE);
      const int32_t event = type ? WmlEventFromName(type) : WML_EVENT_NONE;
      if (event == WML_EVENT_ONPICK) {
        // An option with an onpick attribute got its handler in RegisterHtml when it was inserted,
        // so the attribute wins over an onevent inside the option.
        if (parent && parent->IsType(HTML_ELEMENT_OPTION, XML_NS_TYPE_HTML) &&
            !context->FindHandlerOfElement(parent))
          return NewBoundTask(context, this, parent) == STATUS_OK ? 0 : STATUS_NO_MEMORY.Value();
        return 0;
      }
      if (event != WML_EVENT_ONTIMER && event != WML_EVENT_ONENTERFORWARD &&
          event != WML_EVENT_ONENTERBACKWARD)
        return 0;
      if (!IsWml(parent, WML_ELEMENT_CARD) && !IsWml(parent, WML_ELEMENT_TEMPLATE) &&
          !(parent && parent->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML)))
        return 0;
      // Registered for the onevent itself, so that a go or prev inserted under it finds the
      // handler. The event's slot is set only once the binding has succeeded.
      WmlEventHandler* handler = context->RegisterHandler(this);
      if (!handler || context->BindTask(handler, this) != STATUS_OK)
        return STATUS_NO_MEMORY.Value();
      context->SetEventTask(event, handler);
      return 0;
    }
    default:
      return 0;
  }
}

// Without a given select, the nearest one at or above the clicked node is used. When there is no
// select or no selected option, the result is 0 and no task runs.
int32_t MarkupNode::RunWmlSelectTask(MarkupNode* select, MarkupNode* clicked,
                                     WmlWindow* window) noexcept {
  if (!window || !window->HasWmlContext()) return 0;
  for (MarkupNode* up = clicked; !select && up; up = up->ParentNode())
    if (up->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML)) select = up;
  if (!select) return 0;
  MarkupNode* option = window->SelectedOption(select);
  if (!option) return 0;
  // The select's values are stored before the pick task runs, and a failure to store them skips
  // the task.
  Status status = window->StoreSelectValues(select, false);
  bool not_handled = true;
  if (status == STATUS_OK) status = window->RunPickTask(option, &not_handled);
  // Running out of memory is raised with the window; other statuses go straight back to the
  // caller.
  if (status == STATUS_NO_MEMORY) return window->RaiseErrorStatus(status).Value();
  return status.Value();
}
