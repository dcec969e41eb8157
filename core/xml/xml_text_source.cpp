/*
 * Supplies a markup parser with UTF-16 text held as a list of chunks and keeps the stack of
 * sources it reads from: the document, given replacement texts, local files and URLs. The parser
 * scans the first chunk, consumes it, and merges it with the next when a construct crosses the
 * boundary. URL text is lent by a reader: PullUrlData adds it, and DropScannedUrlData has to
 * settle it before the next pull. Load events resume the parse if their source is the current one;
 * BeginWork and EndWork around them keep a source alive when that parse pops it.
 */
#include "core/xml/xml_text_source.h"

#include <algorithm>
#include <cstring>

#include "core/base/encoding/url_path_steps.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/xml/xml_known_doctypes.h"

namespace {

// HandleMessage has a branch for each of these. Subscribe passes their count as a plain 3, so the
// two change together.
constexpr MessageId URL_MESSAGES[] = {MSG_URL_DATA_ARRIVED, MSG_URL_LOAD_ERROR, MSG_URL_REDIRECTED};
// Smallest owned chunk a merge makes.
constexpr int32_t MIN_JOINED = 256;

// memmove, as Merge and AppendText shift unread text to the front of its own buffer, where the two
// ranges may overlap. A count of 0 touches neither pointer.
void CopyUnits(uni_char* to, const uni_char* from, int32_t count) noexcept {
  if (count > 0) memmove(to, from, static_cast<size_t>(count) * sizeof(uni_char));
}

bool BelowFolderOf(std::u16string_view document, std::u16string_view entity) noexcept {
  std::u16string_view folder = document.substr(0, document.rfind(u'/') + 1);
  if (folder.empty() || entity.substr(0, folder.size()) != folder) return false;
  // A step up anywhere could leave the folder, escaped or not.
  return !PathClimbsAboveStart(entity.substr(folder.size()), true);
}

}  // namespace

XmlSourceStackOwner::~XmlSourceStackOwner() = default;
XmlEntityFiles::~XmlEntityFiles() = default;

// Judges both ends of a load, the address asked for and the one reached by redirects, against the
// document's own. An empty address or an origin that cannot be had refuses.
bool XmlEntityLoadAllowed(const XmlUrl& document, const XmlUrl& requested, const XmlUrl& final_url,
                          bool listed) noexcept {
  if (requested.IsEmpty() || final_url.IsEmpty() || document.IsEmpty()) return false;
  if (requested->Type() == XML_URL_INTERNAL || final_url->Type() == XML_URL_INTERNAL) return false;
  // One file at either end is enough to come here, so a web document gets no file, and a web
  // address redirected to a file fails because its own text is not below the document's folder.
  // Being listed does not help here.
  if (requested->Type() == XML_URL_FILE || final_url->Type() == XML_URL_FILE) {
    return document->Type() == XML_URL_FILE && BelowFolderOf(document.Text(), requested.Text()) &&
           BelowFolderOf(document.Text(), final_url.Text());
  }
  XmlUrlOrigin document_origin, requested_origin, final_origin;
  if (!document->GetOrigin(&document_origin) || !requested->GetOrigin(&requested_origin) ||
      !final_url->GetOrigin(&final_origin)) {
    return false;
  }
  if (requested_origin.SameAs(document_origin) && final_origin.SameAs(document_origin)) return true;
  // A listed entity may live on another origin but has to stay there: asked for at B by a document
  // at A, it is allowed when it ends at B and refused when redirected to C, or even to A.
  return listed && final_origin.SameAs(requested_origin);
}

XmlTextSource::~XmlTextSource() { Unsubscribe(); }

const uni_char* XmlTextSource::GetDescription() const noexcept {
  return url_text_.IsEmpty() ? XmlInputSource::GetDescription() : url_text_.CStr();
}

const uni_char* XmlTextSource::GetUrl() const noexcept {
  return url_text_.IsEmpty() ? XmlInputSource::GetUrl() : url_text_.CStr();
}

// Shows the first chunk alone, even when more are queued; Merge is the way to see across its end.
// The pointer holds until the next Consume or Merge, which may delete or move the chunk.
const uni_char* XmlTextSource::GetData() const noexcept {
  return chunks_.GetCount() ? chunks_.Get(0)->text : u"";
}

int32_t XmlTextSource::GetAvailable() const noexcept {
  return chunks_.GetCount() ? chunks_.Get(0)->length : 0;
}

// At most the first chunk is consumed, whatever n is. The offset grows with it and serves twice:
// as reusable room at the front of an owned buffer, and as the count scanned of a lent text. A
// chunk read to its end is deleted at once.
void XmlTextSource::Consume(int32_t n) noexcept {
  if (!chunks_.GetCount()) return;
  Chunk* first = chunks_.Get(0);
  n = std::min(n, first->length);
  first->text += n;
  first->length -= n;
  first->offset += n;
  if (first->length == 0) delete chunks_.Remove(0);
}

bool XmlTextSource::HasEnded() const noexcept {
  if (!complete_) return false;
  // Chunks of length 0 do not count as unread; Rewind makes one for an empty given text.
  for (const Chunk* chunk : chunks_) {
    if (chunk->length) return false;
  }
  return true;
}

int32_t XmlTextSource::OwnedCapacity() const noexcept {
  int32_t total = 0;
  for (const Chunk* chunk : chunks_) total += chunk->capacity;
  return total;
}

// Joins the second chunk to the first so that a construct split between them can be scanned whole.
// True when the first chunk grew; false means that more text has to arrive first.
bool XmlTextSource::Merge() {
  if (chunks_.GetCount() == 0) return false;
  Chunk* first = chunks_.Get(0);
  if (chunks_.GetCount() == 1) {
    // Nothing of this lent text could be scanned and nothing follows it. ReleaseCallerText then
    // has to keep a copy for the next piece to join; leaving the text with its lender would report
    // 0 units consumed.
    if (!first->buffer && first->offset == 0) must_copy_ = true;
    return false;
  }
  Chunk* second = chunks_.Get(1);
  const int32_t needed = first->length + second->length;
  // With capacity 256, offset 200, 40 unread and 30 to add, the room at the end is 16. The 70 fit
  // in 256 and 200 is at least 40, so the unread part moves to the front, leaving 216 free.
  if (first->buffer && first->capacity - first->offset - first->length < second->length) {
    // Moving the unread part to the front is cheap while it is no longer
    // than what was scanned before it.
    if (first->capacity >= needed && first->offset >= first->length) {
      CopyUnits(first->buffer.get(), first->text, first->length);
      first->text = first->buffer.get();
      first->offset = 0;
    }
  }
  // Asked again because the move may have made the room. A lent first chunk has no buffer to write
  // into and comes here in any case. 200 unread in a capacity of 256 plus 100 more need 300 and
  // get 512.
  if (!first->buffer || first->capacity - first->offset - first->length < second->length) {
    // The joined chunk grows geometrically, so a long construct arriving in
    // small pieces is not copied again at every refill.
    const int32_t capacity =
        std::max({needed, 2 * std::max(first->capacity, first->length), MIN_JOINED});
    Own<uni_char[]> buffer = MakeOwnArray<uni_char>(static_cast<size_t>(capacity));
    if (!buffer) RaiseNoMemory();
    // Copied before the old buffer is replaced, since the text may point into it. From here on the
    // chunk is owned, and CallerChunk no longer reports it.
    CopyUnits(buffer.get(), first->text, first->length);
    first->buffer = std::move(buffer);
    first->capacity = capacity;
    first->text = first->buffer.get();
    first->offset = 0;
  }
  CopyUnits(const_cast<uni_char*>(first->text) + first->length, second->text, second->length);
  first->length = needed;
  delete chunks_.Remove(1);
  return true;
}

// Without copy the text is lent: it has to stay valid until it is consumed, merged or released. A
// buffer is what marks a chunk as owned, so even an empty copy gets one unit.
Status XmlTextSource::AddChunk(const uni_char* text, int32_t length, bool copy) noexcept {
  Own<Chunk> chunk = MakeOwn<Chunk>();
  if (!chunk) return STATUS_NO_MEMORY;
  chunk->text = text;
  chunk->length = length;
  if (copy) {
    chunk->buffer = MakeOwnArray<uni_char>(static_cast<size_t>(std::max(length, 1)));
    if (!chunk->buffer) return STATUS_NO_MEMORY;
    CopyUnits(chunk->buffer.get(), text, length);
    chunk->text = chunk->buffer.get();
    chunk->capacity = std::max(length, 1);
  }
  return chunks_.Add(std::move(chunk));
}

// Pointer and length are kept for Rewind, which lends the same text again, so the text has to
// outlive the source.
Status XmlTextSource::SetGivenText(const uni_char* text, int32_t length) noexcept {
  given_text_ = text;
  given_length_ = length;
  return AppendText(text, length, false, false);
}

// Copied text goes into the last chunk when it fits, at its end or after moving the unread part to
// the front; otherwise a new chunk is made. With capacity 100, offset 60 and 40 unread, 50 more
// fit after the move and fill 90. Passing more as true leaves the completion flag as it was.
Status XmlTextSource::AppendText(const uni_char* text, int32_t length, bool more,
                                 bool copy) noexcept {
  if (length > 0) {
    Chunk* last = chunks_.GetCount() ? chunks_.Get(chunks_.GetCount() - 1) : nullptr;
    if (copy && last && last->buffer && last->capacity - last->offset - last->length >= length) {
      CopyUnits(const_cast<uni_char*>(last->text) + last->length, text, length);
      last->length += length;
    } else if (copy && last && last->buffer && last->offset >= length) {
      CopyUnits(last->buffer.get(), last->text, last->length);
      last->text = last->buffer.get();
      last->offset = 0;
      CopyUnits(last->buffer.get() + last->length, text, length);
      last->length += length;
    } else {
      RETURN_IF_ERROR(AddChunk(text, length, copy));
    }
  }
  if (!more) complete_ = true;
  return STATUS_OK;
}

// Looks at the last chunk alone, so lent text has to be released before anything is added behind
// it.
XmlTextSource::Chunk* XmlTextSource::CallerChunk() const noexcept {
  if (!chunks_.GetCount()) return nullptr;
  Chunk* last = chunks_.Get(chunks_.GetCount() - 1);
  return last->buffer ? nullptr : last;
}

// Ends the loan of the caller's text. Of 100 units with 70 scanned, the plain case reports 70 and
// drops the other 30, which the caller must give again; the copying case reports 100 and keeps the
// 30. When no lent chunk is left, or all is discarded, the count stays as the caller set it.
Status XmlTextSource::ReleaseCallerText(bool discard_all, int32_t* consumed) noexcept {
  if (discard_all) {
    FreeChunks();
    must_copy_ = false;
    return STATUS_OK;
  }
  Chunk* caller = CallerChunk();
  const bool copy = !consumed || must_copy_;
  must_copy_ = false;
  if (!caller) return STATUS_OK;
  Own<Chunk> taken(chunks_.Remove(chunks_.GetCount() - 1));
  if (!copy) {
    *consumed = taken->offset;
    // The unread rest will come again, so the source cannot count as complete yet.
    if (taken->length > 0) complete_ = false;
    return STATUS_OK;
  }
  if (consumed) *consumed = taken->offset + taken->length;
  if (taken->length > 0 && AddChunk(taken->text, taken->length, true) != STATUS_OK) {
    // With the tail lost, later text would seem to follow directly on what was kept, so everything
    // goes.
    FreeChunks();
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

// Lends the reader's current data to the chunk list. The fetch may raise, and the recovery frame
// turns that into a status because this method is noexcept. Without a reader the source stays
// incomplete and the parse waits.
Status XmlTextSource::PullUrlData() noexcept {
  if (refused_) {
    complete_ = true;
    return STATUS_OK;
  }
  if (!reader_) return STATUS_OK;
  bool more = false;
  int32_t held = 0;
  RETURN_IF_ERROR(RecoveryFrame::Run([&] { held = reader_->FetchMore(&more); }));
  last_reader_chunk_ = held;
  last_reader_more_ = more;
  if (held > 0) RETURN_IF_ERROR(AddChunk(reader_->Data(), held, false));
  // No more data for now is not the end; the reader has to be finished as well.
  if (!more && reader_->IsFinished()) complete_ = true;
  return STATUS_OK;
}

Status XmlTextSource::DropScannedUrlData(bool discard_all) noexcept {
  // A replacement text outlives its source: a parameter entity left for one
  // it references is read on from where it was.
  if (kind_ == KIND_TEXT && !discard_all) return STATUS_OK;
  // Starts as the whole lent length, because ReleaseCallerText leaves it alone when the lent chunk
  // is already gone, scanned to its end or merged into an owned one.
  int32_t consumed = last_reader_chunk_;
  Status status = ReleaseCallerText(discard_all, &consumed);
  if (reader_ && consumed > 0) reader_->Discard(consumed);
  // Reading on without waiting for a message needs both progress in this round and more data
  // behind it in the reader.
  can_read_on_ = reader_ && consumed > 0 && last_reader_more_ && !discard_all;
  last_reader_chunk_ = 0;
  last_reader_more_ = false;
  return status;
}

// Puts the text back from its very start, by whatever means the kind of source has. The old chunks
// are gone even when the answer is REWIND_NOT_POSSIBLE.
XmlInputSource::RewindResult XmlTextSource::Rewind() {
  FreeChunks();
  must_copy_ = false;
  switch (kind_) {
    case KIND_TEXT:
      RaiseIfError(AddChunk(given_text_, given_length_, false));
      break;
    case KIND_DOCUMENT:
      if (!stack_->Owner()->ReadDocumentAgain(this)) return REWIND_NOT_POSSIBLE;
      break;
    case KIND_FILE: {
      bool opened = false;
      if (!stack_->files_) return REWIND_NOT_POSSIBLE;
      RaiseIfError(stack_->files_->ReadInto(std::u16string_view(file_.CStr()), this, &opened));
      if (!opened) return REWIND_NOT_POSSIBLE;
      break;
    }
    case KIND_URL: {
      if (refused_ || url_.IsEmpty()) return REWIND_NOT_POSSIBLE;
      XmlUrlLoadState state = url_->LoadState();
      if (state != XML_URL_LOADED && state != XML_URL_LOADING) return REWIND_NOT_POSSIBLE;
      // A new reader is needed, since the old one has already discarded what was scanned.
      reader_.reset();
      last_reader_chunk_ = 0;
      RaiseIfError(url_->GetReader(router_, &reader_));
      if (!reader_) return REWIND_NOT_POSSIBLE;
      bool more = true;
      // Copied, not lent, as every portion is discarded from the reader before the next is
      // fetched. A fetch of nothing ends the loop even if more is announced, which would otherwise
      // spin while the URL is loading.
      while (more) {
        int32_t held = reader_->FetchMore(&more);
        RaiseIfError(AppendText(reader_->Data(), held, true, true));
        reader_->Discard(held);
        if (held == 0) break;
      }
      break;
    }
  }
  complete_ = true;
  return REWIND_DONE;
}

namespace {

// 8 for UTF-8, 16 and 32 for the wide forms, 0 for every other charset.
int UnicodeWidth(const char* canonical) noexcept {
  if (!canonical) return 0;
  if (strcmp(canonical, "utf-8") == 0) return 8;
  // Six characters are compared, so utf-16le and utf-16be count as 16 too.
  if (strncmp(canonical, "utf-16", 6) == 0) return 16;
  if (strncmp(canonical, "utf-32", 6) == 0) return 32;
  return 0;
}

}  // namespace

// Tells whether the encoding a declaration names cannot be the one the bytes were decoded with.
// Names that are empty, not ASCII or longer than 40 units are not judged, nor is a charset settled
// by something other than a byte-order mark.
bool XmlTextSource::EncodingContradicted(const uni_char* name, int32_t length) const noexcept {
  constexpr int32_t LONGEST = 40;
  const XmlUrlReader* reader =
      kind_ == KIND_DOCUMENT ? stack_->Owner()->DocumentUrlReader() : reader_.get();
  if (!reader || !reader->Charset() || length <= 0 || length > LONGEST) return false;
  if (reader->CharsetSettled() && !reader->CharsetFromByteOrderMark()) return false;
  char label[LONGEST + 1];
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] >= 0x80) return false;
    label[i] = static_cast<char>(name[i]);
  }
  label[length] = 0;
  const int declared = UnicodeWidth(CharsetRegistry::CanonicalNameOf(label));
  const int used = UnicodeWidth(CharsetRegistry::CanonicalNameOf(reader->Charset()));
  // A byte-order mark has to agree in width: UTF-8 by mark against a declared single-byte charset
  // is 8 against 0, a contradiction. Without a mark only a declared wide form contradicts, as a
  // declaration readable in byte-sized units cannot stand in UTF-16 or UTF-32 text.
  if (reader->CharsetFromByteOrderMark()) return declared != used;
  return used <= 8 && declared > 8;
}

bool XmlTextSource::HasReplacedBytes() const noexcept {
  const XmlUrlReader* reader =
      kind_ == KIND_DOCUMENT ? stack_->Owner()->DocumentUrlReader() : reader_.get();
  return reader && reader->ReplacedCount() > 0;
}

// Applies an entity's own encoding declaration. At most one new decoding happens per source, so
// meeting the declaration again in the new text does not restart it. After ENCODING_DECODED_AGAIN
// the caller has to scan from the start, as the earlier chunks are gone.
int32_t XmlTextSource::SetEncoding(const uni_char* name, int32_t length) noexcept {
  constexpr int32_t LONGEST = 40;
  if (kind_ != KIND_URL || !reader_ || decoded_again_ || reader_->CharsetSettled())
    return ENCODING_KEPT;
  if (length <= 0 || length > LONGEST) return ENCODING_KEPT;
  char label[LONGEST + 1];
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] >= 0x80) return ENCODING_KEPT;
    label[i] = static_cast<char>(name[i]);
  }
  label[length] = 0;
  const char* declared = CharsetRegistry::CanonicalNameOf(label);
  const char* used = CharsetRegistry::CanonicalNameOf(reader_->Charset());
  // Canonical names are compared, so another label for the charset in use changes nothing.
  if (!declared || (used && strcmp(declared, used) == 0)) return ENCODING_KEPT;
  if (!reader_->DecodeAgain(declared)) return ENCODING_KEPT;
  decoded_again_ = true;
  // Everything read so far goes; the text comes again from its start.
  FreeChunks();
  must_copy_ = false;
  last_reader_chunk_ = 0;
  complete_ = false;
  return PullUrlData() == STATUS_OK ? ENCODING_DECODED_AGAIN : ENCODING_NO_MEMORY;
}

Status XmlTextSource::SetUrl(const XmlUrl& url) noexcept {
  url_ = url;
  std::u16string_view text = url.Text();
  if (text.empty()) return url_text_.Set(u"", 0);
  return url_text_.Set(text.data(), static_cast<int>(text.size()));
}

// Tests the latest redirect target, or the URL itself before any redirect. A false answer has
// already turned the source into an ended, empty one through Refuse.
bool XmlTextSource::CheckAllowed() noexcept {
  XmlUrl final_url = final_url_.IsEmpty() ? url_ : final_url_;
  if (XmlEntityLoadAllowed(stack_->Owner()->DocumentUrl(), url_, final_url, listed_)) return true;
  Refuse();
  return false;
}

void XmlTextSource::Refuse() noexcept {
  refused_ = true;
  complete_ = true;
  // Open consults this list, so a further reference to the same URL yields no source and starts no
  // load.
  stack_->MarkRefused(url_);
  UniString message;
  std::u16string_view prefix = XmlSourceStack::REFUSED_TEXT;
  if (message.Set(prefix.data(), static_cast<int>(prefix.size())) == STATUS_OK &&
      message.Append(url_text_.CStr()) == STATUS_OK) {
    stack_->Owner()->ReportToConsole(std::u16string_view(message.CStr()));
  } else {
    stack_->Owner()->ReportToConsole(prefix);
  }
  Unsubscribe();
  reader_.reset();
  last_reader_chunk_ = 0;
  // Text that arrived before the refusal goes too, so nothing more of the entity is parsed.
  FreeChunks();
}

// Called again for a redirect target, which adds its id to those listened to. With a page as
// loader there is no router, and nothing is to be done.
Status XmlTextSource::Subscribe(const XmlUrl& url) noexcept {
  if (!router_) return STATUS_OK;
  RETURN_IF_ERROR(router_->SubscribeMany(this, url.Id(), URL_MESSAGES, 3));
  if (!listening_id_) listening_id_ = url.Id();
  return STATUS_OK;
}

// May run twice, from Refuse and then from the destructor; the cleared pointers make the second
// run do nothing.
void XmlTextSource::Unsubscribe() noexcept {
  if (router_) router_->UnsubscribeListener(static_cast<MessageListener*>(this));
  router_ = nullptr;
  if (page_) page_->RemoveInlineLoadListener(url_, this);
  page_ = nullptr;
}

void XmlTextSource::HandleData() noexcept {
  // The reader is made at the first data, when the HTTP status is known; other schemes are not
  // held to a status. A bad answer ends the source as an empty one.
  if (!refused_ && !reader_ && kind_ == KIND_URL && !complete_) {
    const XmlUrlType type = url_->Type();
    const int32_t status = url_->HttpStatus();
    const bool good =
        (type != XML_URL_HTTP && type != XML_URL_HTTPS) || status == 200 || status == 304;
    if (!good || url_->LoadState() == XML_URL_FAILED) {
      complete_ = true;
      stack_->MarkRefused(url_);
    } else if (url_->MarkContentXml() != STATUS_OK ||
               url_->GetReader(router_, &reader_) != STATUS_OK) {
      stack_->Owner()->StopOutOfMemory();
      return;
    } else if (!reader_) {
      // No reader while still loading means waiting for the next event; once loaded, it means
      // there is no text at all.
      if (url_->LoadState() != XML_URL_LOADED) return;
      complete_ = true;
    }
  }
  // Data for a source that is not current just waits. This also keeps the call from Open quiet,
  // where the source is not on the stack yet.
  if (stack_->Current() == this) stack_->Owner()->ContinueParse();
}

void XmlTextSource::HandleRedirect(const XmlUrl& target) noexcept {
  if (target.IsEmpty() || refused_) return;
  final_url_ = target;
  if (!CheckAllowed()) {
    // While Open is still starting the load the source is not active, and Open itself looks at the
    // refusal afterwards.
    if (active_ && stack_->Current() == this) stack_->Owner()->ContinueParse();
    return;
  }
  if (Subscribe(target) != STATUS_OK) stack_->Owner()->StopOutOfMemory();
}

void XmlTextSource::HandleMessage(MessageId id, MessageParam, MessageParam) {
  BeginWork();
  if (id == MSG_URL_DATA_ARRIVED) {
    HandleData();
  } else if (id == MSG_URL_LOAD_ERROR) {
    if (!complete_) {
      complete_ = true;
      stack_->MarkRefused(url_);
      if (stack_->Current() == this) stack_->Owner()->ContinueParse();
    }
  } else if (id == MSG_URL_REDIRECTED) {
    HandleRedirect(url_->RedirectTarget());
  }
  // May delete this source, if the parse popped it meanwhile, so no member may be touched after
  // it.
  stack_->EndWork(this);
}

void XmlTextSource::InlineDataArrived(const XmlUrl&) {
  BeginWork();
  HandleData();
  stack_->EndWork(this);
}

void XmlTextSource::InlineDataComplete(const XmlUrl&) {
  BeginWork();
  HandleData();
  stack_->EndWork(this);
}

bool XmlTextSource::InlineAllowRedirect(const XmlUrl&, const XmlUrl& target) {
  final_url_ = target;
  if (CheckAllowed()) return true;
  BeginWork();
  if (active_ && stack_->Current() == this) stack_->Owner()->ContinueParse();
  stack_->EndWork(this);
  return false;
}

XmlSourceStack::~XmlSourceStack() {
  pushed_.Destroy();
  document_.reset();
}

Status XmlSourceStack::CreateDocumentSource(const XmlUrl& url) noexcept {
  Own<XmlTextSource> source = MakeOwn<XmlTextSource>(this, XmlTextSource::KIND_DOCUMENT);
  if (!source) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(source->SetUrl(url));
  document_ = std::move(source);
  SetDocumentSource(document_.get());
  return STATUS_OK;
}

// The text is lent, not copied. The enclosing source is taken before the new one becomes current,
// or it would enclose itself.
Status XmlSourceStack::PushText(XmlInputSource** result, const uni_char* text,
                                int32_t length) noexcept {
  *result = nullptr;
  Own<XmlTextSource> source = MakeOwn<XmlTextSource>(this, XmlTextSource::KIND_TEXT);
  if (!source) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(source->SetGivenText(text, length));
  source->SetEnclosing(Current());
  XmlTextSource* pushed = source.get();
  RETURN_IF_ERROR(pushed_.Add(std::move(source)));
  SetCurrent(pushed);
  *result = pushed;
  return STATUS_OK;
}

// STATUS_OK with a null result means the entity is passed over without failing the parse. Of
// raised errors, only lack of memory is reported.
Status XmlSourceStack::OpenExternalEntity(XmlInputSource** result, const uni_char* public_id,
                                          const uni_char* system_id,
                                          const uni_char* base_url) noexcept {
  *result = nullptr;
  Status status = STATUS_OK;
  Status raised =
      RecoveryFrame::Run([&] { status = Open(result, public_id, system_id, base_url); });
  if (raised != STATUS_OK) return raised == STATUS_NO_MEMORY ? raised : STATUS_OK;
  return status;
}

// Tries a local file first, then a load by URL. Both ends meet at the push, so a source left
// behind on an early return is destroyed and its destructor ends any listening.
Status XmlSourceStack::Open(XmlInputSource** result, const uni_char* public_id,
                            const uni_char* system_id, const uni_char* base_url) {
  XmlUrlService* urls = owner_->Urls();
  if (!urls) return STATUS_OK;
  system_id = XmlKnownSystemId(public_id, system_id);
  XmlUrl base = owner_->DocumentUrl();
  if (base_url && *base_url) RETURN_IF_ERROR(urls->Resolve(XmlUrl(), base_url, &base));
  XmlUrl url;
  RETURN_IF_ERROR(urls->Resolve(base, system_id ? system_id : u"", &url));
  if (url.IsEmpty() || WasRefused(url)) return STATUS_OK;

  UniString file;
  bool listed = false;
  if (files_) {
    Status found = files_->Find(public_id ? public_id : u"", url.Text(), ExternalEntitiesAllowed(),
                                &file, &listed);
    if (found == STATUS_NO_MEMORY) return found;
    // A failed lookup other than for memory counts as no entry; both results are reset, as the
    // call may have set one of them.
    if (found != STATUS_OK) {
      file = UniString();
      listed = false;
    }
  }
  Own<XmlTextSource> source;
  if (!file.IsEmpty()) {
    source = MakeOwn<XmlTextSource>(this, XmlTextSource::KIND_FILE);
    if (!source) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(source->SetUrl(url));
    RETURN_IF_ERROR(source->file_.Set(file.CStr()));
    source->listed_ = true;
    bool opened = false;
    RETURN_IF_ERROR(files_->ReadInto(std::u16string_view(file.CStr()), source.get(), &opened));
    if (!opened) {
      MarkRefused(url);
      return STATUS_OK;
    }
    source->complete_ = true;
  } else {
    if (!ExternalEntitiesAllowed()) return STATUS_OK;
    source = MakeOwn<XmlTextSource>(this, XmlTextSource::KIND_URL);
    if (!source) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(source->SetUrl(url));
    source->listed_ = listed;
    if (!source->CheckAllowed()) return STATUS_OK;
    if (XmlPage* page = owner_->Page()) {
      // Set before the call, since a redirect refused during it has to find the page to stop
      // listening. Cleared again when listening did not start.
      source->page_ = page;
      Status started = page->AddInlineLoadListener(url, source.get());
      if (started == STATUS_NO_MEMORY) {
        source->page_ = nullptr;
        return started;
      }
      if (started != XmlPage::LISTENER_ADDED && started != XmlPage::DATA_COMPLETE) {
        source->page_ = nullptr;
        MarkRefused(url);
        return STATUS_OK;
      }
    } else if (MessageRouter* router = owner_->Router()) {
      source->router_ = router;
      RETURN_IF_ERROR(source->Subscribe(url));
      const int32_t started = url->LoadDocument(router, owner_->DocumentUrl());
      if (started == XmlUrlRecord::LOAD_NO_MEMORY) return STATUS_NO_MEMORY;
      if (started != 1) {
        MarkRefused(url);
        return STATUS_OK;
      }
      // Data already there (the entity was read before) need no message.
      if (url->HasData()) source->HandleData();
    } else {
      return STATUS_OK;
    }
    source->active_ = true;
    // A redirect during the start may have refused the source; it is then dropped unpushed.
    if (source->refused_) return STATUS_OK;
  }
  source->SetEnclosing(Current());
  XmlTextSource* pushed = source.get();
  RETURN_IF_ERROR(pushed_.Add(std::move(source)));
  SetCurrent(pushed);
  *result = pushed;
  return STATUS_OK;
}

void XmlSourceStack::Pop(XmlInputSource* input) noexcept {
  if (!input || input == DocumentSource()) return;
  auto* source = static_cast<XmlTextSource*>(input);
  // The enclosing source becomes current before the deletion, while this one can still be asked
  // for it.
  if (source == Current()) SetCurrent(source->Enclosing());
  // A source being worked on stays listed until its work ends.
  if (source->busy_ > 0) {
    source->delete_pending_ = true;
  } else {
    Delete(source);
  }
  if (Current() == DocumentSource()) owner_->MoreTextWanted();
}

int32_t XmlSourceStack::PendingCount() const noexcept {
  int32_t count = 0;
  for (const XmlTextSource* source : pushed_) count += source->delete_pending_ ? 1 : 0;
  return count;
}

// Work may nest, as when a parse resumed by one event brings another; the outermost end carries
// out a deletion that Pop put off.
void XmlSourceStack::EndWork(XmlTextSource* source) noexcept {
  if (source->busy_ > 0) --source->busy_;
  if (source->delete_pending_ && source->busy_ == 0) Delete(source);
}

void XmlSourceStack::Delete(XmlTextSource* source) noexcept {
  for (int32_t i = 0; i < pushed_.GetCount(); ++i) {
    if (pushed_.Get(i) != source) continue;
    delete pushed_.Remove(i);
    return;
  }
}

// Compares the address text, so separate XmlUrl objects for one address match.
bool XmlSourceStack::WasRefused(const XmlUrl& url) const noexcept {
  for (const XmlUrl* refused : refused_) {
    if (refused->Text() == url.Text()) return true;
  }
  return false;
}

void XmlSourceStack::MarkRefused(const XmlUrl& url) noexcept {
  if (url.IsEmpty() || WasRefused(url)) return;
  Own<XmlUrl> copy = MakeOwn<XmlUrl>(url);
  // Without room the entity may be asked for again: one more attempt.
  if (copy) (void)refused_.Add(std::move(copy));
}
