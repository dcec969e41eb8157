/*
 * Connects listeners that know loads by XmlUrl to a page that knows them by UrlHandle. Each added
 * listener gets a Forward, which is registered with the page in its place and passes the notices
 * on. A Forward whose to_ is null is finished but stays in the owned list while calls_ shows a
 * call in progress, and a later add made outside such calls frees it. The document reader's
 * listener is simpler and turns progress into PostDataArrived.
 */
#include "core/doctree/xml/page_xml_adapter.h"

#include "core/doctree/xml/url_xml_adapter.h"

PageXmlPage::~PageXmlPage() {
  // Live forwards leave the page before any is freed, so the page is not left holding a pointer to
  // a deleted one.
  for (Forward* forward = forwards_.get(); forward; forward = forward->next_.get()) {
    if (forward->to_)
      page_->RemoveInlineLoadListener(*UrlXmlRecord::HandleOf(forward->url_), forward);
  }
  // A long chain goes one link at a time, not by recursion.
  while (forwards_) forwards_ = std::move(forwards_->next_);
}

Status PageXmlPage::AddInlineLoadListener(const XmlUrl& url,
                                          InlineLoadListener* listener) noexcept {
  const UrlHandle* handle = UrlXmlRecord::HandleOf(url);
  if (!handle) return STATUS_INLINE_NOT_LOADED;
  // Inside a call, a finished Forward may be the very one whose method is running, so freeing has
  // to wait.
  if (calls_ == 0) DropRemoved();
  Own<Forward> forward = MakeOwn<Forward>(this, url, listener);
  if (!forward) return STATUS_NO_MEMORY;
  Forward* added = forward.get();
  forward->next_ = std::move(forwards_);
  forwards_ = std::move(forward);
  // While this is set, a load that completes inside the page's call is reported as
  // InlineDataComplete instead of as arrived data.
  added->adding_ = true;
  ++calls_;
  const int32_t answer = page_->AddInlineLoadListener(*handle, added);
  --calls_;
  added->adding_ = false;
  if (answer == 1 || answer == 2) {
    // The reader may have left inside the call; it is told the load is
    // complete only through OnLoaded.
    return answer == 2 ? DATA_COMPLETE : LISTENER_ADDED;
  }
  added->to_ = nullptr;
  added->Unlink();
  if (answer == STATUS_NO_MEMORY.Value()) return STATUS_NO_MEMORY;
  return answer == STATUS_INLINE_REFUSED.Value() ? STATUS_INLINE_REFUSED : STATUS_INLINE_NOT_LOADED;
}

void PageXmlPage::RemoveInlineLoadListener(const XmlUrl& url,
                                           InlineLoadListener* listener) noexcept {
  for (Forward* forward = forwards_.get(); forward; forward = forward->next_.get()) {
    // One call undoes one add: new forwards go to the front, so the latest match for this listener
    // and URL is the one removed.
    if (forward->to_ != listener || !(forward->url_ == url)) continue;
    // Cleared before the page is called, so a notice sent during the removal is dropped.
    forward->to_ = nullptr;
    page_->RemoveInlineLoadListener(*UrlXmlRecord::HandleOf(forward->url_), forward);
    // Unlinked whether or not the page still knew it.
    forward->Unlink();
    return;
  }
}

void PageXmlPage::DropRemoved() noexcept {
  Own<Forward>* link = &forwards_;
  while (*link) {
    if ((*link)->to_) {
      link = &(*link)->next_;
      continue;
    }
    // The link stays where it is and takes over the successor, which the next round tests in turn.
    Own<Forward> gone = std::move(*link);
    *link = std::move(gone->next_);
  }
}

void PageXmlPage::Forward::OnLoaded(const UrlHandle&) {
  if (!to_) return;
  PageXmlPage* owner = owner_;
  // Keeps this Forward alive if the listener adds another load from inside the notice, since that
  // add would otherwise sweep finished forwards.
  ++owner->calls_;
  if (adding_)
    to_->InlineDataComplete(url_);
  else
    to_->InlineDataArrived(url_);
  --owner->calls_;
}

void PageXmlPage::Forward::OnData(const UrlHandle&) {
  if (!to_) return;
  PageXmlPage* owner = owner_;
  ++owner->calls_;
  to_->InlineDataArrived(url_);
  --owner->calls_;
}

void PageXmlPage::Forward::OnRedirected(const UrlHandle&, const UrlHandle& target) {
  if (!to_) return;
  XmlUrl next;
  // Without memory for the target the redirect is not followed.
  bool follow = UrlXmlRecord::Wrap(target, &next) == STATUS_OK && !next.IsEmpty();
  PageXmlPage* owner = owner_;
  ++owner->calls_;
  if (follow) follow = to_->InlineAllowRedirect(url_, next);
  --owner->calls_;
  // Refused, it leaves the load: the page tells it nothing more.
  if (!follow) {
    to_ = nullptr;
    Unlink();
  }
}

void MarkupDocReaderListener::MoreTextWanted(XmlReader*, XmlInputSource*) {
  page_->PostDataArrived();
}

void MarkupDocReaderListener::ParseFinished(XmlReader*) { page_->PostDataArrived(); }

bool MarkupDocReaderListener::AllowRedirect(XmlReader*, MessageParam) { return true; }
