/*
 * Loads the seed data named by an element's data attribute and feeds it to a SeedDataParser once
 * it is in. RegisterDataAttribute keeps the resolved URL in a list stored as an attribute on the
 * element, and StartSeedLoads asks the document to load it. OnSeedLoadsDone then seeds select and
 * datalist elements first and forms second, both through ApplySeedData, which checks the redirect
 * chain, HTTP status and content type before parsing. Two pieces of state steer this: the
 * document's seeding-pending flag, set when loads start and cleared when no form waits, and a
 * form's seeded marker, which stops one load from being applied twice.
 */
#include "core/forms/seeding/seed_loads.h"

#include <new>

#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/association/form_association_document.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The number PendingSeeds answers to in IsType; PendingOf tests it before it casts the attribute's
// object.
constexpr int32_t ATTR_VALUE_TYPE_PENDING_SEEDS = 5;
// A chain longer than this is refused rather than followed for ever.
constexpr int32_t MAX_SEED_REDIRECTS = 32;

// The three texts stop just before the URL, which PostNaming appends. This one is for a URL
// refused as its load starts, the next for a redirect found once the loads are in, the third for
// data refused while it is being applied.
constexpr char16_t kForeignLoad[] =
    u"Will not load form seed data from other domains.\n\nDocument wanted to load ";
constexpr char16_t kForeignRedirect[] =
    u"Will not load form seed data from other domains.\n\nDocument wanted to load a resource that "
    u"was redirected to ";
constexpr char16_t kForeignValues[] =
    u"Will not replace form values with data from another domain.\n\nDocument wanted to get form "
    u"values from ";

// A load stays on record until it is applied, refused or dropped with its list. The started flag
// keeps a second StartSeedLoads from asking for the same record again.
struct SeedRecord {
  UrlHandle url;
  bool started = false;
};

// The element's pending seed loads in order.
class PendingSeeds : public AttrValueObject {
 public:
  // The vector holds bare pointers, so the list deletes its records itself. Code that takes a
  // record out must delete it.
  ~PendingSeeds() override {
    for (int32_t i = 0; i < records.GetCount(); ++i) delete records.Get(i);
  }
  bool IsType(int32_t type) const noexcept override {
    return type == ATTR_VALUE_TYPE_PENDING_SEEDS;
  }
  // A copied element has loads of its own to start.
  Status Copy(Own<AttrValueObject>* out) const noexcept override {
    *out = MakeOwn<PendingSeeds>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  // Duplicates are not looked for: registering the same URL twice gives two records.
  Status Add(const UrlHandle& url) {
    Own<SeedRecord> record(new (std::nothrow) SeedRecord());
    if (record == nullptr) return STATUS_NO_MEMORY;
    record->url = url;
    RETURN_IF_ERROR(records.Add(record.get()));
    // Released only once the vector holds the pointer; if Add fails, the return above still frees
    // the record.
    record.release();
    return STATUS_OK;
  }
  // Needs a list that is not empty; FinishPendingSeeds tests the count first. The record's url
  // dies here, so copy it beforehand if it is still wanted.
  void RemoveFirst() { delete static_cast<SeedRecord*>(records.Remove(0)); }

  PtrVector<SeedRecord> records;
};

// Answers null both when the element has no list and when the attribute holds an object of another
// type. The list still belongs to the element.
PendingSeeds* PendingOf(const MarkupNode* element) {
  auto* object = reinterpret_cast<AttrValueObject*>(element->GetAttribute(
      ATTR_FORMS_PENDING_SEEDS, ATTR_VALUE_OBJECT, 0, ATTR_GROUP_FORMS, true));
  return object != nullptr && object->IsType(ATTR_VALUE_TYPE_PENDING_SEEDS)
             ? static_cast<PendingSeeds*>(object)
             : nullptr;
}

void DropPending(MarkupNode* element) {
  (void)element->RemoveAttribute(ATTR_FORMS_PENDING_SEEDS, ATTR_GROUP_FORMS, true);
}

// Takes the list off the element without deleting it.
Own<PendingSeeds> TakePending(MarkupNode* element) {
  PendingSeeds* pending = PendingOf(element);
  if (pending == nullptr) return nullptr;
  const int32_t index = element->FindAttributeIndex(ATTR_FORMS_PENDING_SEEDS, nullptr,
                                                    ATTR_GROUP_FORMS, false, true, false);
  // The slot lets go of the list before it goes.
  element->SetAttributeAtNoCopy(index, ATTR_FORMS_PENDING_SEEDS, ATTR_NUMBER, 0, ATTR_GROUP_FORMS,
                                false, true, false, false, false);
  (void)element->RemoveAttribute(ATTR_FORMS_PENDING_SEEDS, ATTR_GROUP_FORMS, true);
  // From here the caller owns the list, and the element reads as having nothing pending until
  // PutPending gives it back.
  return Own<PendingSeeds>(pending);
}

// Ownership passes to the attribute only on success: a negative answer from SetAttribute returns
// before release(), leaving the list with the Own.
Status PutPending(MarkupNode* element, Own<PendingSeeds> pending) {
  if (element->SetAttribute(ATTR_FORMS_PENDING_SEEDS, ATTR_VALUE_OBJECT,
                            reinterpret_cast<uintptr_t>(pending.get()), true, ATTR_GROUP_FORMS,
                            true, false, false, false, false) < 0) {
    return STATUS_NO_MEMORY;
  }
  pending.release();
  return STATUS_OK;
}

bool IsSeeded(const MarkupNode* element) {
  return element->HasAttribute(ATTR_FORM_PRIVATE_SEEDED, ATTR_GROUP_FORM_STATE, true);
}

Status SetSeeded(MarkupNode* element) {
  return element->SetAttribute(ATTR_FORM_PRIVATE_SEEDED, ATTR_NUMBER, 1, false,
                               ATTR_GROUP_FORM_STATE, true, false, false, false, false) < 0
             ? STATUS_NO_MEMORY
             : STATUS_OK;
}

void ClearSeeded(MarkupNode* element) {
  (void)element->RemoveAttribute(ATTR_FORM_PRIVATE_SEEDED, ATTR_GROUP_FORM_STATE, true);
}

// The message is built in full before it is posted, so a failed copy or append returns its error
// and nothing reaches the console.
Status PostNaming(SeedLoadDocument* document, const char16_t* text, const UrlHandle& url) {
  UniString message;
  RETURN_IF_ERROR(message.Set(text));
  UniString name;
  RETURN_IF_ERROR(url.CopyUniStringAttribute(URL_USTR_FULL, &name));
  RETURN_IF_ERROR(message.Append(name.CStr()));
  document->PostConsoleMessage(
      std::u16string_view(message.CStr(), static_cast<size_t>(message.Length())));
  return STATUS_OK;
}

bool IsHtml(const MarkupNode* node, int32_t type) { return node->IsType(type, XML_NS_TYPE_HTML); }

// A missing attribute and one that resolves to an empty URL both give null, so callers have one
// case to test.
const UrlHandle* DataUrlOf(SeedLoadDocument* document, const MarkupNode* element) {
  const UrlHandle* url = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, XML_NS_INDEX_HTML,
                                                          false, document->GetDocState());
  return url != nullptr && !url->IsEmpty() ? url : nullptr;
}

}  // namespace

bool IsFormSeeded(const MarkupNode* form) { return IsSeeded(form); }

void ClearFormSeeded(MarkupNode* form) { ClearSeeded(form); }

bool IsAcceptableSeedUrl(SeedLoadDocument* document, const UrlHandle& url) {
  return url.Type() == URL_TYPE_DATA || document->IsSameOrigin(url);
}

bool IsAcceptableSeedChain(SeedLoadDocument* document, const UrlHandle& url, UrlHandle* refused) {
  UrlHandle hop = url;
  // An empty URL has no hops and is accepted; *refused is written only on failure.
  for (int32_t hops = 0; !hop.IsEmpty(); ++hops) {
    // The first URL is hop 0, so 32 redirects are followed and a 33rd is refused, even if it is of
    // the same origin. That ends a chain that loops, with *refused naming the hop where counting
    // stopped.
    if (hops > MAX_SEED_REDIRECTS || !IsAcceptableSeedUrl(document, hop)) {
      *refused = hop;
      return false;
    }
    hop = document->GetRedirectTarget(hop);
  }
  return true;
}

Status RegisterDataAttribute(SeedLoadDocument* document, MarkupNode* element) {
  const UrlHandle* url = DataUrlOf(document, element);
  if (url == nullptr) return STATUS_OK;
  PendingSeeds* pending = PendingOf(element);
  if (pending == nullptr) {
    Own<PendingSeeds> made = MakeOwn<PendingSeeds>();
    if (made == nullptr) return STATUS_NO_MEMORY;
    pending = made.get();
    // The element owns the list after this, and the bare pointer taken above stays usable for the
    // Add below.
    RETURN_IF_ERROR(PutPending(element, std::move(made)));
  }
  RETURN_IF_ERROR(pending->Add(*url));
  // A select or datalist only queues its URL here and needs a separate StartSeedLoads call.
  return IsHtml(element, HTML_ELEMENT_FORM) ? StartSeedLoads(document, element) : STATUS_OK;
}

Status StartSeedLoads(SeedLoadDocument* document, MarkupNode* element) {
  PendingSeeds* pending = PendingOf(element);
  if (pending == nullptr) return STATUS_OK;
  document->SetSeedingPending(true);
  // Collected first: a load may answer at once and change the list.
  PtrVector<SeedRecord> starting;
  for (SeedRecord* record : pending->records) {
    if (record->started) continue;
    RETURN_IF_ERROR(starting.Add(record));
    record->started = true;
  }
  bool ready = false;
  for (SeedRecord* record : starting) {
    // A copy, because a refused record is deleted below before its URL is put into the message.
    const UrlHandle url = record->url;
    bool refused = !IsAcceptableSeedUrl(document, url);
    if (!refused) {
      // The marker goes before the load state is looked at, so that data already loaded can seed
      // the form again too.
      ClearSeeded(element);
      if (document->GetLoadState(url) == SEED_URL_LOADED) {
        ready = true;
      } else {
        const int32_t answer = document->LoadInline(url, element);
        if (answer == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
        ready = ready || answer == SEED_LOAD_READY;
        refused = answer == SEED_LOAD_REFUSED;
      }
    }
    if (refused) {
      // A refused load never comes: it waits no longer, and is not told
      // again as a redirect once the other loads are in.
      (void)pending->records.RemoveByItem(record);
      delete record;
      RETURN_IF_ERROR(PostNaming(document, kForeignLoad, url));
    }
  }
  if (pending->records.GetCount() == 0) DropPending(element);
  // Data that was already there is applied from here if the document has no inline loads left;
  // otherwise it waits for the next OnSeedLoadsDone.
  if (ready && document->HasFinishedInlineLoading()) return OnSeedLoadsDone(document);
  return STATUS_OK;
}

Status FinishPendingSeeds(SeedLoadDocument* document, MarkupNode* element, bool* done) {
  *done = true;
  Own<PendingSeeds> pending = TakePending(element);
  if (pending == nullptr) return STATUS_OK;
  Status status = STATUS_OK;
  while (pending->records.GetCount() > 0) {
    SeedRecord* first = pending->records.Get(0);
    // Seeds are applied strictly in order. With A loaded, B still loading and C loaded, A is
    // applied, the loop stops at B, and C waits behind it. A record not started yet holds the
    // queue back in the same way.
    if (!first->started || document->GetLoadState(first->url) != SEED_URL_LOADED) break;
    const UrlHandle url = first->url;
    pending->RemoveFirst();
    status = ApplySeedData(document, element, url);
    if (status == STATUS_NO_MEMORY) break;
    // Only lack of memory ends the loop. Another error, such as data that is not XML, is forgotten
    // and the next seed gets its turn.
    status = STATUS_OK;
  }
  if (pending->records.GetCount() == 0) return status;
  *done = false;
  RETURN_IF_ERROR(PutPending(element, std::move(pending)));
  return status;
}

Status OnSeedLoadsDone(SeedLoadDocument* document) {
  MarkupNode* root = document->GetAssociation()->GetRoot();
  if (root == nullptr) return STATUS_OK;
  for (TreeNode* walk = root; walk != nullptr; walk = walk->Next()) {
    auto* element = static_cast<MarkupNode*>(walk);
    if (!IsHtml(element, HTML_ELEMENT_SELECT) && !IsHtml(element, HTML_ELEMENT_DATALIST)) continue;
    bool done = true;
    RETURN_IF_ERROR(FinishPendingSeeds(document, element, &done));
    // One list still waiting ends the whole pass: no form is seeded and the pending flag stays set
    // until a later call gets through.
    if (!done) return STATUS_OK;
  }
  bool waiting = false;
  for (TreeNode* walk = root; walk != nullptr; walk = walk->Next()) {
    auto* form = static_cast<MarkupNode*>(walk);
    if (!IsHtml(form, HTML_ELEMENT_FORM) || PendingOf(form) == nullptr) continue;
    // The URL is read from the attribute as it stands now, not from the record, so a form whose
    // data attribute has changed since is judged by the new value.
    const UrlHandle* data = DataUrlOf(document, form);
    if (data == nullptr) continue;
    const UrlHandle url = *data;
    UrlHandle refused;
    // StartSeedLoads looked only at the form's own URL; the redirects behind it are checked here.
    if (!IsAcceptableSeedChain(document, url, &refused)) {
      DropPending(form);
      RETURN_IF_ERROR(PostNaming(document, kForeignRedirect, refused));
    } else if (document->GetLoadState(url) == SEED_URL_LOADED) {
      DropPending(form);
      // Data that seeds nothing is no failure of the walk.
      if (ApplySeedData(document, form, url) == STATUS_NO_MEMORY) return STATUS_NO_MEMORY;
    } else {
      waiting = true;
    }
  }
  if (!waiting) document->SetSeedingPending(false);
  return STATUS_OK;
}

Status ApplySeedData(SeedLoadDocument* document, MarkupNode* element, const UrlHandle& url) {
  const bool form = IsHtml(element, HTML_ELEMENT_FORM);
  if (form) {
    if (IsSeeded(element)) return STATUS_OK;
    // Marked before the checks below, so data that is refused or of the wrong type also counts as
    // this load's one attempt. ClearSeeded opens the way for another.
    RETURN_IF_ERROR(SetSeeded(element));
  }
  if (url.Type() == URL_TYPE_NONE) return STATUS_OK;
  UrlHandle refused;
  if (!IsAcceptableSeedChain(document, url, &refused))
    return PostNaming(document, kForeignValues, refused);
  if (url.Type() == URL_TYPE_HTTP || url.Type() == URL_TYPE_HTTPS) {
    const int32_t http_status = url.GetIntAttribute(URL_INT_HTTP_STATUS);
    if (http_status != 200 && http_status != 304) return STATUS_OK;
  }
  // Callers that walk the elements pass over this error; ApplySeedDataWhenLoaded hands it to its
  // own caller.
  if (url.GetIntAttribute(URL_INT_CONTENT_CODE, true) != CONTENT_XML) return STATUS_ERROR;
  SeedDataParser parser(document, element);
  parser.SetMode(form ? SeedDataParser::MODE_FORM : SeedDataParser::MODE_LIST);
  return document->FeedLoadedText(url, &parser);
}

// STATUS_OK also covers the case where nothing was applied. Nothing is queued for later, so the
// caller must ask again.
Status ApplySeedDataWhenLoaded(SeedLoadDocument* document, const UrlHandle& url,
                               MarkupNode* element) {
  if (document->GetLoadState(url) == SEED_URL_LOADING || !document->IsRootReady() ||
      document->IsSeedingPending()) {
    return STATUS_OK;
  }
  return ApplySeedData(document, element, url);
}
