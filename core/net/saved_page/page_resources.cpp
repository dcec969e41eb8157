/*
 * Walks the markup of a loaded page once and hands the resources it names to a
 * PageResourceCollector. CollectPageResources puts a recovery frame around Collect, which checks
 * the page and reads its text; PageWalk::Run then pulls tokens and passes each start tag to Tag.
 * Single references end in Add, style text in StyleSource, which delivers a whole list. The base
 * URL is shared by these steps and changes as base elements are met, so a base affects only what
 * comes after it. A walk maker has to be installed before the first collection.
 */
#include "core/net/saved_page/page_resources.h"

#include <cstring>

#include "core/base/status/raise.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"

namespace {

PageMarkupWalkMaker g_markup_walk_maker = nullptr;

// The lengths are compared first, so "links" does not match "link" and the comparison stays inside
// the view, which need not end in a NUL.
bool Is(std::u16string_view text, const char* word) noexcept {
  const size_t n = std::strlen(word);
  return text.size() == n && UniStrNCompareNoCase8(text.data(), word, n) == 0;
}

bool IsSpace(char16_t c) noexcept {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

std::u16string_view Trimmed(std::u16string_view text) noexcept {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A missing preference group or entry gives index -1, which counts as frames being on.
bool FramesOn() {
  const PrefGroup* display = CurrentPrefGroup(PREF_GROUP_DISPLAY);
  const int32_t index = display ? display->FindInt("Extensions", "Frames") : -1;
  return index < 0 || display->GetInt(index) != 0;
}

// The first of several attributes with the same name wins. A missing attribute and one with an
// empty value can both give an empty view; Has tells them apart.
std::u16string_view Find(const SavedPageMarkupToken& token, const char* name) noexcept {
  for (int32_t i = 0; i < token.attribute_count; ++i) {
    if (Is(token.attributes[i].name, name)) return token.attributes[i].value;
  }
  return {};
}

bool Has(const SavedPageMarkupToken& token, const char* name) noexcept {
  for (int32_t i = 0; i < token.attribute_count; ++i) {
    if (Is(token.attributes[i].name, name)) return true;
  }
  return false;
}

// The whole trimmed value has to equal one of the five forms, so " Shortcut Icon " matches while
// "icon shortcut" does not.
bool NamesStyleSheetOrIcon(std::u16string_view rel) noexcept {
  rel = Trimmed(rel);
  return Is(rel, "stylesheet") || Is(rel, "alternate stylesheet") ||
         Is(rel, "stylesheet alternate") || Is(rel, "shortcut icon") || Is(rel, "icon");
}

class PageWalk {
 public:
  PageWalk(UrlService* service, const UrlHandle& page, PageResourceCollector* collector,
           bool filter) noexcept
      : service_(service), collector_(collector), filter_(filter), page_(page), base_(page) {}

  Status Run(std::u16string_view source) {
    Own<PageMarkupWalk> walk = MakePageMarkupWalk(source);
    // A walk maker that was never installed also gives null here and is reported as short memory.
    if (!walk) return STATUS_NO_MEMORY;
    // Read once, so one setting holds for the whole page.
    const bool frames = FramesOn();
    SavedPageMarkupToken token;
    while (walk->Next(&token)) {
      if (token.kind == SavedPageMarkupToken::PROCESSING_INSTRUCTION) {
        if (Is(token.name, "xml-stylesheet"))
          RETURN_IF_ERROR(Add(u"xml-stylesheet", base_, Find(token, "href")));
        continue;
      }
      if (token.kind != SavedPageMarkupToken::START_TAG) continue;
      // Tag has to run before RawTextUntilEndTag, because the token's attributes live only until
      // the next call on the walk. This way the src of a script is collected before its text is
      // passed over.
      RETURN_IF_ERROR(Tag(token, frames));
      if (Is(token.name, "style")) {
        RETURN_IF_ERROR(StyleSource(walk->RawTextUntilEndTag()));
      } else if (Is(token.name, "script") || (Is(token.name, "noframes") && !frames)) {
        // The call is made only to move past the text: an "<img src=a.gif>" inside a script string
        // must not be read as a tag.
        walk->RawTextUntilEndTag();
      }
    }
    // Next answers false both at the end and when memory ran short, so the walk is asked which it
    // was. URLs found up to then have already gone to the collector.
    return walk->OutOfMemory() ? Status(STATUS_NO_MEMORY) : Status(STATUS_OK);
  }

 private:
  Status Tag(const SavedPageMarkupToken& token, bool frames) {
    const std::u16string_view name = token.name;
    // This comes before the base branch, so a style attribute on a base element still resolves
    // against the base in force before it.
    if (Has(token, "style")) RETURN_IF_ERROR(StyleSource(Find(token, "style")));
    if (Is(name, "base")) {
      // Against the page itself, not an earlier base.
      if (!Has(token, "href")) return STATUS_OK;
      UrlHandle base;
      const Status made = service_->MakeUrl(&base, &page_, Trimmed(Find(token, "href")), false);
      if (made == STATUS_NO_MEMORY) return made;
      // An href that gives no URL leaves the base as it was; only short memory ends the walk.
      if (made.IsOk() && !base.IsEmpty()) base_ = base;
      return STATUS_OK;
    }
    if (Is(name, "body") || Is(name, "table") || Is(name, "th") || Is(name, "tr") ||
        Is(name, "td")) {
      return AddAttribute(token, "background", base_);
    }
    if (Is(name, "frame") && !frames) return STATUS_OK;
    if (Is(name, "img") || Is(name, "input") || Is(name, "frame") || Is(name, "iframe") ||
        Is(name, "embed") || Is(name, "script") || Is(name, "bgsound")) {
      return AddAttribute(token, "src", base_);
    }
    if (Is(name, "object") || Is(name, "applet")) {
      // The codebase resolves against the base, and the element's own references against the
      // codebase: with codebase "lib/", an archive of "a.jar b.jar" names lib/a.jar and lib/b.jar
      // under the base.
      UrlHandle against = base_;
      if (Has(token, "codebase")) {
        const Status made =
            service_->MakeUrl(&against, &base_, Trimmed(Find(token, "codebase")), false);
        if (made == STATUS_NO_MEMORY) return made;
        // A codebase that gives no URL is ignored, whatever the failed call left in the handle.
        if (made.IsError() || against.IsEmpty()) against = base_;
      }
      RETURN_IF_ERROR(AddAttribute(token, Is(name, "object") ? "data" : "src", against));
      return AddArchive(name, Find(token, "archive"), against);
    }
    if (Is(name, "link") && NamesStyleSheetOrIcon(Find(token, "rel")))
      return AddAttribute(token, "href", base_);
    return STATUS_OK;
  }

  Status AddAttribute(const SavedPageMarkupToken& token, const char* attribute,
                      const UrlHandle& against) {
    if (!Has(token, attribute)) return STATUS_OK;
    return Add(token.name, against, Find(token, attribute));
  }

  // Entries apart by white space, each one URL.
  Status AddArchive(std::u16string_view element, std::u16string_view list,
                    const UrlHandle& against) {
    // Each pass takes off leading white space and one entry. For " a.jar  b.jar" the first pass
    // has start 1 and end 6 and adds "a.jar", the second has start 2 and end 7 and adds "b.jar".
    // Trailing white space gives start equal to end, which adds nothing and empties the list.
    while (!list.empty()) {
      size_t start = 0;
      while (start < list.size() && IsSpace(list[start])) ++start;
      size_t end = start;
      while (end < list.size() && !IsSpace(list[end])) ++end;
      if (end > start) RETURN_IF_ERROR(Add(element, against, list.substr(start, end - start)));
      list.remove_prefix(end);
    }
    return STATUS_OK;
  }

  // Every single reference ends here. Text that is empty or gives no URL is skipped with
  // STATUS_OK, so one bad reference does not end the collection. Repeated URLs are not held back;
  // the collector gets each occurrence.
  Status Add(std::u16string_view element, const UrlHandle& against, std::u16string_view text) {
    text = Trimmed(text);
    if (text.empty()) return STATUS_OK;
    UrlHandle url;
    const Status made = service_->MakeUrl(&url, &against, text, false);
    if (made == STATUS_NO_MEMORY) return made;
    if (made.IsError() || url.IsEmpty() || url.Type() == URL_TYPE_DATA) return STATUS_OK;
    if (filter_ && !collector_->ShouldSave(LowerCase(element), url,
                                           url.GetIntAttribute(URL_INT_CONTENT_CODE))) {
      return STATUS_OK;
    }
    return collector_->AddUrl(url);
  }

  // Style elements and attributes name their resources against the base,
  // as the page loads them.
  Status StyleSource(std::u16string_view source) {
    // The URLs are gathered and filtered first, so the collector gets one list for each style
    // source, and no call at all when nothing is left.
    CollectedUrlList found;
    RETURN_IF_ERROR(CollectStyleSheetUrls(service_, base_, source, &found));
    CollectedUrlList kept;
    for (int32_t i = 0; i < found.Count(); ++i) {
      const UrlHandle& url = found.Get(i);
      // data: URLs are the page's own text wherever they stand.
      if (url.Type() == URL_TYPE_DATA) continue;
      if (filter_ &&
          !collector_->ShouldSave(u"style", url, url.GetIntAttribute(URL_INT_CONTENT_CODE)))
        continue;
      RETURN_IF_ERROR(kept.Add(url));
    }
    return kept.Count() > 0 ? collector_->AddList(kept) : Status(STATUS_OK);
  }

  // Element names handed to the filter are in lower case; the walk's are
  // as written.
  std::u16string_view LowerCase(std::u16string_view name) {
    // Only A to Z change: "IMG" becomes "img", as 'I' is 73 and 'i' is 105. The returned view
    // points into lower_ and holds until the next call.
    lower_.clear();
    for (char16_t c : name)
      lower_.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
    return lower_;
  }

  UrlService* service_;
  PageResourceCollector* collector_;
  bool filter_;
  // Held by reference, so the page handle must outlive the walk; base_ is a handle of its own
  // because base elements replace it.
  const UrlHandle& page_;
  UrlHandle base_;
  std::u16string lower_;
};

Status Collect(UrlService* service, const UrlHandle& page, PageResourceCollector* collector,
               bool filter) {
  if (!service || !collector || page.IsEmpty()) return STATUS_ERROR;
  if (page.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED) return STATUS_ERROR;
  UniString text;
  // Read as the markup it is, whatever its type says.
  const int code =
      page.GetIntAttribute(URL_INT_CONTENT_CODE) == CONTENT_XML ? CONTENT_XML : CONTENT_HTML;
  RETURN_IF_ERROR(ReadLoadedText(page, code, &text));
  // The text is declared before this object and stays alive through Run, as the markup walk reads
  // from it without owning it.
  PageWalk walk(service, page, collector, filter);
  return walk.Run(
      std::u16string_view(text.CStr() ? text.CStr() : u"", static_cast<size_t>(text.Length())));
}

}  // namespace

void SetPageMarkupWalkMaker(PageMarkupWalkMaker maker) noexcept { g_markup_walk_maker = maker; }

Own<PageMarkupWalk> MakePageMarkupWalk(std::u16string_view source) {
  return g_markup_walk_maker ? g_markup_walk_maker(source) : nullptr;
}

Status CollectPageResources(UrlService* service, const UrlHandle& page,
                            PageResourceCollector* collector, bool filter) {
  // The collector may raise while it takes a URL.
  Status result = STATUS_OK;
  const Status raised =
      RecoveryFrame::Run([&] { result = Collect(service, page, collector, filter); });
  // After a raise the assignment to result was not reached and it still says STATUS_OK, so the
  // raised status has to be looked at first.
  return raised.IsError() ? raised : result;
}
