#include "app/druv_page_services.h"

#include "core/display/view/document_view.h"
#include "core/doctree/loads/inline_load_record.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/graphics/images/image_handle.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/page_find.h"
#include "core/pages/interactive/window_find.h"
#include "core/pages/layout/page_image_content.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/navigation/navigation_manager.h"
#include "core/pages/spatial/spatial_hosts.h"
#include "core/pages/spatial/spatial_navigator.h"
#include "core/pages/windows/browser_window.h"
#include "core/url/resource/url_attributes.h"
#include "embed/window_control/find_state.h"

namespace {

PageDocument* TopPage(BrowserWindow* window) {
  NavigationManager* manager = window ? window->GetNavigationManager() : nullptr;
  return manager ? manager->CurrentPage() : nullptr;
}

// The page's find has scrolled its match into view, through the frames
// around it. A match in the window's own page is handed on in document
// coordinates; one in a frame page is not in the window view's
// coordinates, so the view's visible area stands for it and the caller
// moves nothing more.
PixelRect MatchForWindow(BrowserWindow* window, PageDocument* page, const SelectionRect& rect) {
  if (page == TopPage(window))
    return PixelRect{rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1};
  DocumentView* view = window->GetDocumentView();
  if (!view) return PixelRect{};
  int32_t x = 0;
  int32_t y = 0;
  view->GetViewPosition(&x, &y);
  return PixelRect{x, y, view->GetVisibleWidth(), view->GetVisibleHeight()};
}

// Every page of the window forgets its selection, so that the next search
// starts at the document's start.
void ClearPageSelections(BrowserWindow* window) {
  PageDocument* pages[WINDOW_FIND_MAX_PAGES];
  const int32_t count = WindowFind::CollectPages(window, pages, WINDOW_FIND_MAX_PAGES);
  for (int32_t i = 0; i < count; ++i) {
    PageInteractiveHost* host = pages[i]->GetInteractive();
    if (PageFind* find = host ? host->Find() : nullptr) find->Clear();
  }
}

int32_t Answer(int32_t found) {
  if (found == STATUS_NO_MEMORY.Value()) return found;
  return found == FIND_FOUND ? DruvPageSearch::FOUND : DruvPageSearch::NOT_FOUND;
}

}  // namespace

int32_t DruvWindowPageSearch::Find(BrowserWindow* window, std::u16string_view text,
                                   const Options& options, PixelRect* match) {
  if (!window || text.empty()) return NOT_FOUND;
  PageFindOptions find;
  find.forward = options.forward;
  find.matchCase = options.match_case;
  find.wholeWord = options.whole_word;
  find.repeat = options.repeat;
  find.wrap = options.wrap;
  PageDocument* page = nullptr;
  SelectionRect rect;
  const int32_t found = WindowFind::FindText(window, text.data(), static_cast<int32_t>(text.size()),
                                             find, &page, &rect);
  if (found == FIND_FOUND && match) *match = MatchForWindow(window, page, rect);
  return Answer(found);
}

int32_t DruvWindowPageSearch::SearchFrom(BrowserWindow* window, FindState* state) {
  if (!window || !state) return NOT_FOUND;
  Options options;
  options.forward = state->Value(0) != 0;
  options.match_case = state->Value(1) != 0;
  options.whole_word = state->Value(2) != 0;
  // Without a last match the search starts afresh. A state that found
  // nothing, or goes round again, starts at the document's start: from the
  // selection its last match left it would only find that match again.
  options.repeat = state->LastMatch() != nullptr;
  options.wrap = false;
  if (!options.repeat && !state->Restart()) ClearPageSelections(window);
  PixelRect match{};
  const int32_t found = Find(window, state->Text(), options, &match);
  if (found == FOUND) {
    state->SetLastMatch(match);
  } else if (found == NOT_FOUND) {
    state->ClearLastMatch();
  }
  return found;
}

Status DruvWindowPageSelection::SelectAll(BrowserWindow* window) {
  PageDocument* page = TopPage(window);
  if (!page) return STATUS_ERROR;
  // Down the active frames to the page the user is in.
  for (int depth = 0; depth < 16; ++depth) {
    FrameNode* active = page->GetActiveFrameNode();
    PageDocument* inner = active ? active->GetPageDocument() : nullptr;
    if (!inner || inner == page) break;
    page = inner;
  }
  PageInteractiveHost* host = page->GetInteractive();
  PageFind* find = host ? host->Find() : nullptr;
  if (!find) return STATUS_ERROR;
  const int32_t answer = find->Selection()->SelectAll(true, nullptr);
  if (answer == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  return answer == FIND_FOUND ? STATUS_OK : STATUS_ERROR;
}

namespace {

// The navigator's document and the element its highlight stands on; both
// null before the window's first move.
SpatialDocument* CurrentDocument(BrowserWindow* window, MarkupNode** element) {
  *element = nullptr;
  SpatialNavigator* navigator = window ? window->ExistingSpatialNavigator() : nullptr;
  SpatialDocument* document = navigator ? navigator->GetDocument() : nullptr;
  if (document) *element = document->GetCurrentElement();
  return document;
}

}  // namespace

bool DruvWindowSpatialNavigation::Navigate(BrowserWindow* window, int32_t angle, bool has_start,
                                           int32_t x, int32_t y, int32_t flags) {
  SpatialNavigator* navigator = window ? window->GetSpatialNavigator() : nullptr;
  if (!navigator) return false;
  const SpatialPoint start{x, y};
  return navigator->Navigate(angle, has_start ? &start : nullptr, flags != 0, 0) == 1;
}

void DruvWindowSpatialNavigation::FocusCurrent(BrowserWindow* window) {
  MarkupNode* element = nullptr;
  SpatialDocument* document = CurrentDocument(window, &element);
  if (!document || !element) return;
  document->TakeInputFocus(SPATIAL_FOCUS_HIGHLIGHT);
  document->SetFocusedElement(element);
}

void DruvWindowSpatialNavigation::RefreshHighlight(BrowserWindow* window) {
  MarkupNode* element = nullptr;
  SpatialDocument* document = CurrentDocument(window, &element);
  if (document && element) static_cast<void>(document->HighlightElement(element, false));
}

uint32_t DruvWindowSpatialNavigation::CurrentElementFlags(BrowserWindow* window) {
  SpatialNavigator* navigator = window ? window->ExistingSpatialNavigator() : nullptr;
  return navigator ? navigator->GetElementFlags() : 0;
}

// 1 for an image not yet wholly decoded or one that came as a protected
// message.
int32_t DruvWindowSpatialNavigation::CurrentImageInfo(BrowserWindow* window) {
  MarkupNode* element = nullptr;
  CurrentDocument(window, &element);
  if (!element || element->Type() != HTML_ELEMENT_IMG) return 0;
  InlineLoadRecord* record = PageImageContent::RecordOf(element);
  if (!record) return 0;
  if (record->Url().GetIntAttribute(URL_INT_DRM_MESSAGE) != 0) return 1;
  return record->GetImage().IsFullyDecoded() ? 0 : 1;
}
