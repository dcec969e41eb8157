/*
 * Serves XML and XSLT processing of a document: it starts external loads the page may make, builds
 * trees from tokens and feeds text back into the document. A receiver passes its tokens to a
 * builder, and once Deliver brings the tree it hands that tree to the host, which keeps it in
 * source_tree_ until another replaces it or the host is destroyed. A view of the tree can be had
 * only after that. Text sinks offer what they get to LoadData, hold the tail left unread and put
 * it before the next text; Finish and then Run push out the rest.
 */
#include "core/doctree/xml/document_xml_host.h"

#include <cstring>
#include <new>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/xml/whitespace_strip.h"
#include "core/doctree/xml/xslt_transformation.h"
#include "core/security/origin/origin_checker.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/views/xml_tree_view.h"
#include "core/xml/xml_ns_registry.h"
#include "core/xml/xml_token.h"

XmlLoadStarter::~XmlLoadStarter() = default;

// ---------------------------------------------------------------------------
// External loads

XmlExternalLoad::~XmlExternalLoad() = default;

// Follows the redirect chain from url_ and moves url_ on to each target that passes, so a later
// call continues from the last allowed one. A chain still going after URL_MAX_REDIRECTS steps is
// refused.
bool XmlExternalLoad::IsRedirectAllowed() noexcept {
  // A chain that loops is cut where any chain is.
  for (int32_t step = 0; step < URL_MAX_REDIRECTS; ++step) {
    UrlHandle target = url_.GetUrlAttribute(URL_URL_REDIRECT);
    if (target.IsEmpty()) return true;
    if (!host_->IsLoadAllowed(kind_, target)) return false;
    url_ = target;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Text sink

DocumentTextSink::~DocumentTextSink() { delete[] buffer_; }

// Keeps a copy of the text, zero-terminated, as the held tail. Capacity doubles from 64 and counts
// the terminator: 100 units need 101, so a first buffer gets 128. When allocation fails, the old
// buffer and held_ stay as they were.
Status DocumentTextSink::Hold(const uni_char* text, int32_t length) noexcept {
  if (length + 1 > capacity_) {
    int32_t grown = capacity_ ? capacity_ : 64;
    while (grown < length + 1) grown *= 2;
    uni_char* buffer = new (std::nothrow) uni_char[static_cast<size_t>(grown)];
    if (!buffer) return STATUS_NO_MEMORY;
    // The text may lie in the old buffer.
    std::memmove(buffer, text, static_cast<size_t>(length) * sizeof(uni_char));
    // Freed only after the copy, since text can point into this buffer when Write passes its own
    // tail.
    delete[] buffer_;
    buffer_ = buffer;
    capacity_ = grown;
  } else if (text != buffer_) {
    // Source and target overlap when a tail moves to the front of the same buffer, which memmove
    // allows and memcpy does not.
    std::memmove(buffer_, text, static_cast<size_t>(length) * sizeof(uni_char));
  }
  buffer_[length] = 0;
  held_ = length;
  return STATUS_OK;
}

// Offers held and new text together and keeps what LoadData reports as unread. With "ab" held and
// "cde" written, five units are offered; a result of 2 keeps "de" for the next call.
Status DocumentTextSink::Write(std::u16string_view text) {
  const uni_char* give = text.data();
  int32_t count = static_cast<int32_t>(text.size());
  if (held_ > 0) {
    if (count > 0) {
      // The held text and the new text, in one buffer.
      const int32_t held = held_;
      if (held + count + 1 > capacity_) {
        // Held text means Hold has already allocated, so capacity_ is not zero here and the
        // doubling ends.
        int32_t grown = capacity_;
        while (grown < held + count + 1) grown *= 2;
        uni_char* buffer = new (std::nothrow) uni_char[static_cast<size_t>(grown)];
        if (!buffer) return STATUS_NO_MEMORY;
        std::memcpy(buffer, buffer_, static_cast<size_t>(held) * sizeof(uni_char));
        delete[] buffer_;
        buffer_ = buffer;
        capacity_ = grown;
      }
      std::memcpy(buffer_ + held, text.data(), static_cast<size_t>(count) * sizeof(uni_char));
      held_ = held + count;
      buffer_[held_] = 0;
    }
    give = buffer_;
    count = held_;
  }
  // An empty write with nothing held has no effect until the text has ended; after that it must go
  // through, as it tells the document that no more comes.
  if (count == 0 && !ended_) return STATUS_OK;
  in_write_ = true;
  bool needs_more = false;
  // The data pointer of an empty view may be null, so a call without text passes u"" instead.
  const int32_t tail =
      document_->LoadData(document_->GetUrl(), count ? give : u"", count, &needs_more, !ended_, 0);
  in_write_ = false;
  if (ended_ && tail == 0) final_given_ = true;
  // Clamped to 0..count, so the start of the tail, give + (count - kept), stays within the text
  // just offered.
  const int32_t kept = tail < 0 ? 0 : tail > count ? count : tail;
  if (kept == 0) {
    held_ = 0;
    return STATUS_OK;
  }
  return Hold(give + (count - kept), kept);
}

// With nothing held, only the end is noted here; Run then makes the closing LoadData call, because
// final_given_ is still false.
Status DocumentTextSink::Finish() {
  ended_ = true;
  if (held_ == 0) return STATUS_OK;
  return Write(std::u16string_view());
}

// Makes at most one Write per call and reports REPLACEMENT_WORKING until the text has ended,
// nothing is held and the closing call has been made. A failed write returns its status value
// instead.
int32_t DocumentTextSink::Run() {
  if (held_ > 0 || (ended_ && !final_given_)) {
    const Status written = Write(std::u16string_view());
    if (written != STATUS_OK) return written.Value();
  }
  return held_ > 0 || !ended_ || !final_given_ ? REPLACEMENT_WORKING : 3;
}

// ---------------------------------------------------------------------------
// Tree receiver

Status DocumentTreeReceiver::Make(Own<DocumentTreeReceiver>* out, MarkupDocument* document,
                                  DocumentXmlHost* host) noexcept {
  out->reset();
  Own<DocumentTreeReceiver> receiver(new (std::nothrow) DocumentTreeReceiver(document, host));
  if (!receiver) return STATUS_NO_MEMORY;
  // An empty id: the whole document, whatever the URL's fragment.
  RETURN_IF_ERROR(XmlTreeBuilder::Make(&receiver->builder_, document, receiver.get(), u""));
  *out = std::move(receiver);
  return STATUS_OK;
}

DocumentTreeReceiver::~DocumentTreeReceiver() {
  view_.reset();
  builder_.reset();
}

// Copies the XML declaration and doctype into info_ on the way, for GetTreeView to pass to the
// view. The token goes on to the builder in either case, unless the copy fails.
XmlTokenSink::Result DocumentTreeReceiver::HandleToken(XmlToken* token) {
  const XmlDeclInfo* record = token->DeclInfo();
  const XmlTokenKind kind = token->Kind();
  if (record && (kind == XML_TOKEN_XML_DECL || kind == XML_TOKEN_DOCTYPE)) {
    if (!info_) {
      info_.reset(new (std::nothrow) XmlDeclInfo);
      if (!info_) return RESULT_NO_MEMORY;
    }
    Status kept = STATUS_OK;
    if (kind == XML_TOKEN_XML_DECL) {
      kept = info_->SetXmlDeclaration(record->GetVersion(), record->GetStandalone(),
                                      record->Encoding());
    } else {
      kept = info_->SetDoctype(record->Name(), record->PublicId(), record->SystemId(),
                               record->InternalSubset());
      if (kept == STATUS_OK && record->Dtd()) info_->SetDtd(record->Dtd());
    }
    if (kept != STATUS_OK) return RESULT_NO_MEMORY;
  }
  return builder_->HandleToken(token);
}

// The host takes over the tree; root_ is a plain pointer that holds good only while the host keeps
// this tree.
Status DocumentTreeReceiver::Deliver(MarkupNode* node) {
  root_ = node;
  host_->TakeSourceTree(node);
  if (document_) document_->SetFeedState(SniffFeedState(node));
  return STATUS_OK;
}

Status DocumentTreeReceiver::StripSpace(XsltTransformation* transformation) {
  if (!root_) return STATUS_OK;
  return StripWhitespaceText(document_, transformation, root_, false, false);
}

// The view is made on the first call and kept; callers get a borrowed pointer. A call before
// Deliver, or without a document, also answers STATUS_NO_MEMORY.
Status DocumentTreeReceiver::GetTreeView(XmlTreeView** view) {
  *view = nullptr;
  if (!root_ || !document_) return STATUS_NO_MEMORY;
  if (!view_) {
    XmlTreeNode node = 0;
    RETURN_IF_ERROR(document_->CreateTreeView(&view_, &node, root_, nullptr, info_.get()));
  }
  *view = view_.get();
  return STATUS_OK;
}

namespace {

// Over the name's length: a leading part of the keyword matches too, as
// the feed reading of pages has always had it.
bool IsWordNoCase(const uni_char* name, const char* upper) noexcept {
  const size_t length = name ? UniStrLen(name) : 0;
  return length > 0 && length <= std::strlen(upper) &&
         UniStrNCompareNoCase8(name, upper, length) == 0;
}

}  // namespace

// Judges by the first element under the root. For an RSS or RDF name, a CHANNEL element at any
// depth after it gives XML_FEED_FOUND, and without one the answer is XML_FEED_RSS_ROOT. A FEED
// name counts only in one of the two Atom namespaces.
int32_t SniffFeedState(const MarkupNode* root) noexcept {
  if (!root) return XML_FEED_UNKNOWN;
  const MarkupNode* element = root->FirstChildNonGenerated();
  while (element && !element->IsElement()) element = element->NextSiblingNonGenerated();
  const uni_char* name = element ? element->GetTagName() : nullptr;
  if (!name) return XML_FEED_UNKNOWN;
  if (IsWordNoCase(name, "RSS") || IsWordNoCase(name, "RDF")) {
    for (const MarkupNode* node = element->NextNonGenerated(); node;
         node = node->NextNonGenerated()) {
      if (node->IsElement() && IsWordNoCase(node->GetTagName(), "CHANNEL")) return XML_FEED_FOUND;
    }
    return XML_FEED_RSS_ROOT;
  }
  const uint32_t type = element->GetNamespaceType();
  if (IsWordNoCase(name, "FEED") && (type == XML_NS_TYPE_ATOM03 || type == XML_NS_TYPE_ATOM))
    return XML_FEED_FOUND;
  return XML_FEED_UNKNOWN;
}

// ---------------------------------------------------------------------------
// Host

DocumentXmlHost::~DocumentXmlHost() {
  loads_.Destroy();
  DeleteSourceTree();
}

// The member is cleared before the release, so a nested call finds no tree to delete twice. The
// nodes are deleted only if ReleaseReferences returns true.
void DocumentXmlHost::DeleteSourceTree() noexcept {
  MarkupNode* root = source_tree_;
  source_tree_ = nullptr;
  if (!root) return;
  const DocumentContext context{document_, document_ ? document_->State() : nullptr};
  if (root->ReleaseReferences(context, false)) MarkupNode::DeleteSubtree(root);
}

void DocumentXmlHost::TakeSourceTree(MarkupNode* root) noexcept {
  // Without this test, handing in the tree already held would delete it and then store the dead
  // pointer.
  if (root == source_tree_) return;
  DeleteSourceTree();
  source_tree_ = root;
}

const UrlHandle& DocumentXmlHost::GetDocumentUrl() { return document_->GetUrl(); }

// Refuses unless every test passes: a missing document, URL or checker and a failed check all give
// false. A file URL needs a page that is itself a file before the origin check is even asked.
bool DocumentXmlHost::IsLoadAllowed(int32_t kind, const UrlHandle& url) noexcept {
  if (url.IsEmpty() || !document_) return false;
  const UrlHandle& page = document_->GetUrl();
  const int type = url.GetIntAttribute(URL_INT_REAL_TYPE);
  if (type == URL_TYPE_INTERNAL || type == URL_TYPE_JAVASCRIPT) return false;
  if (type == URL_TYPE_FILE && page.GetIntAttribute(URL_INT_REAL_TYPE) != URL_TYPE_FILE)
    return false;
  OriginChecker* checker = OriginChecker::Current();
  if (!checker) return false;
  bool allowed = false;
  const int check = kind == XML_LOAD_TRANSFORMATION_DOCUMENT ? ORIGIN_CHECK_DOCUMENT_LOAD_2
                                                             : ORIGIN_CHECK_DOCUMENT_LOAD;
  if (checker->Check(check, OriginInfo::FromUrl(&page), OriginInfo::FromUrl(&url), &allowed) !=
      STATUS_OK)
    return false;
  return allowed;
}

// Finds the load by its reader. LoadExternal lists a load only after it has started, and a reader
// not in the list is refused.
bool DocumentXmlHost::IsRedirectAllowed(XmlReader* reader) noexcept {
  for (int32_t i = 0; i < loads_.GetCount(); ++i) {
    XmlExternalLoad* load = loads_.Get(i);
    if (load->Reader() == reader) return load->IsRedirectAllowed();
  }
  return false;
}

// Returns 0 once the load is listed, -1 when there is no starter or the URL is refused, -2 when
// memory runs out, and otherwise the starter's own nonzero code. The load is made first because
// StartLoad takes a pointer to it; on failure it is destroyed on return.
int32_t DocumentXmlHost::LoadExternal(int32_t kind, const UrlHandle& url, XmlTokenSink* client) {
  if (!starter_ || !IsLoadAllowed(kind, url)) return -1;
  Own<XmlExternalLoad> load(new (std::nothrow) XmlExternalLoad(this, kind, url, client));
  if (!load) return -2;
  Own<XmlReader> reader;
  const int32_t started = starter_->StartLoad(url, GetDocumentUrl(), client, load.get(), &reader);
  if (started != 0) return started;
  load->SetReader(std::move(reader));
  if (loads_.Add(std::move(load)) != STATUS_OK) return -2;
  return 0;
}

// Drops the first load with this client, taking it out of the list before destroying it. An
// unknown client changes nothing.
void DocumentXmlHost::CancelExternal(XmlTokenSink* client) {
  for (int32_t i = 0; i < loads_.GetCount(); ++i) {
    if (loads_.Get(i)->Client() != client) continue;
    loads_.Take(i).reset();
    return;
  }
}

int32_t DocumentXmlHost::CreateTreeReceiver(Own<XmlTreeReceiver>* out) {
  out->reset();
  Own<DocumentTreeReceiver> receiver;
  if (DocumentTreeReceiver::Make(&receiver, document_, this) != STATUS_OK) return -2;
  *out = std::move(receiver);
  return 0;
}

int32_t DocumentXmlHost::CreateTreeBuilder(XmlTokenSink** out, int32_t* owned) {
  *out = nullptr;
  *owned = 0;
  Own<XmlTreeBuilder> builder;
  if (XmlTreeBuilder::Make(&builder, document_, nullptr, nullptr) != STATUS_OK) return -2;
  // The host keeps the builder, hence *owned of 0. A second call destroys the builder handed out
  // before.
  page_builder_ = std::move(builder);
  *out = page_builder_.get();
  return 0;
}

int32_t DocumentXmlHost::CreateReplacementSink(XmlTextSink** out, int32_t* owned) {
  *out = nullptr;
  *owned = 0;
  Own<DocumentTextSink> sink(new (std::nothrow) DocumentTextSink(document_));
  if (!sink) return -2;
  // Read before the move, which leaves sink empty; the document owns the sink from then on.
  DocumentTextSink* made = sink.get();
  document_->SetReplacementHandler(std::move(sink));
  *out = made;
  return 0;
}

int32_t DocumentXmlHost::CreateTextViewSink(XmlTextSink** out, int32_t* owned) {
  *out = nullptr;
  *owned = 0;
  Own<DocumentTextSink> sink(new (std::nothrow) DocumentTextSink(document_));
  if (!sink) return -2;
  DocumentTextSink* made = sink.get();
  // The document keeps the handler also when its pre could not be made.
  if (document_->SetTextView(std::move(sink)) == STATUS_NO_MEMORY) return -2;
  *out = made;
  return 0;
}

void DocumentXmlHost::Stop() { document_->StopXml(false, nullptr); }

void DocumentXmlHost::StopAndTakeTree(Own<XmlTreeReceiver> tree) {
  // The receiver's builder goes first: a tree it did not deliver is its
  // own.
  tree.reset();
  // A tree already delivered is not affected by that reset, as the host holds it; the argument is
  // null if none was delivered.
  document_->StopXml(true, source_tree_);
}
