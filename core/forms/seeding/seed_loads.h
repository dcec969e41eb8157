// The loads behind form seeding: an element's data attribute names seed
// data, which is loaded as an inline resource of the element and applied
// once every pending load is in. Seed data is taken only from data: URLs
// and from the document's own origin, every URL of a redirect chain
// included; anything else is refused with a console message.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/forms/seeding/seed_data_parser.h"

class MarkupDocState;
class MarkupNode;
class UrlHandle;

// The inline-resource kind of seed data, and what a start of one answers.
inline constexpr int32_t INLINE_KIND_SEED_DATA = 8192;
inline constexpr int32_t SEED_LOAD_STARTED = 0;
inline constexpr int32_t SEED_LOAD_READY = 2;
inline constexpr int32_t SEED_LOAD_REFUSED = -4095;
// Load states of a URL.
inline constexpr int32_t SEED_URL_LOADED = 2;
inline constexpr int32_t SEED_URL_LOADING = 3;

// The element's pending seed loads (group 7) and a form's seeded marker
// (group 15).
inline constexpr int32_t ATTR_FORMS_PENDING_SEEDS = 8;
inline constexpr int32_t ATTR_FORM_PRIVATE_SEEDED = 13;

// What the seed loads ask of the page document beyond applying seeds.
class SeedLoadDocument : public SeedDocument {
 public:
  virtual const MarkupDocState* GetDocState() = 0;
  // Same scheme, host and port as the document.
  virtual bool IsSameOrigin(const UrlHandle& url) = 0;
  // The URL's own redirect target; empty at the end of its chain.
  virtual UrlHandle GetRedirectTarget(const UrlHandle& url) = 0;
  // SEED_URL_LOADED when its data is in (redirects followed),
  // SEED_URL_LOADING while it comes, else another number.
  virtual int32_t GetLoadState(const UrlHandle& url) = 0;
  // An inline load of seed data for the element: an INLINE_LOAD_* answer,
  // or STATUS_NO_MEMORY's value.
  virtual int32_t LoadInline(const UrlHandle& url, MarkupNode* element) = 0;
  virtual void PostConsoleMessage(std::u16string_view message) = 0;
  // The document's seeding-pending flag: loaded seeds wait while it is set.
  virtual bool IsSeedingPending() = 0;
  virtual void SetSeedingPending(bool pending) = 0;
  virtual bool HasFinishedInlineLoading() = 0;
  virtual bool IsRootReady() = 0;
  // The URL's loaded text, decoded, to the parser piece by piece until the
  // text ends or the parser answers other than 0; STATUS_NO_MEMORY.
  [[nodiscard]] virtual Status FeedLoadedText(const UrlHandle& url, SeedDataParser* parser) = 0;
};

// A form carries the marker of being seeded from its current data; a new
// load of its data takes the marker away.
bool IsFormSeeded(const MarkupNode* form);
void ClearFormSeeded(MarkupNode* form);

// A data: URL, or one of the document's origin.
bool IsAcceptableSeedUrl(SeedLoadDocument* document, const UrlHandle& url);
// Every URL of the redirect chain from url is acceptable; else *refused
// is the first that is not.
bool IsAcceptableSeedChain(SeedLoadDocument* document, const UrlHandle& url, UrlHandle* refused);

// The element's data attribute, when it resolves, becomes a pending seed
// load; a form's loads start at once. STATUS_NO_MEMORY.
[[nodiscard]] Status RegisterDataAttribute(SeedLoadDocument* document, MarkupNode* element);
// The element's pending loads not started yet start, foreign ones refused.
[[nodiscard]] Status StartSeedLoads(SeedLoadDocument* document, MarkupNode* element);
// The document's inline loads are in: lists take their seeds, forms their
// data, and the seeding-pending flag clears once nothing waits.
[[nodiscard]] Status OnSeedLoadsDone(SeedLoadDocument* document);
// The element's loaded seeds, in order, up to the first that is not in.
[[nodiscard]] Status FinishPendingSeeds(SeedLoadDocument* document, MarkupNode* element,
                                        bool* done);
// The URL's loaded data applied to the element: once per load for a form,
// from an acceptable chain, an HTTP answer of 200 or 304, and XML.
[[nodiscard]] Status ApplySeedData(SeedLoadDocument* document, MarkupNode* element,
                                   const UrlHandle& url);
// ApplySeedData once the URL is in, the root is ready and no seeding is
// pending.
[[nodiscard]] Status ApplySeedDataWhenLoaded(SeedLoadDocument* document, const UrlHandle& url,
                                             MarkupNode* element);
