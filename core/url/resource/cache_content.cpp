#include "core/url/resource/cache_content.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"

namespace {

// The "Document" and "Figure" kilobytes of the core group's cache section,
// and the network group's "Cache HTTPS".
constexpr int32_t PREF_DOCUMENT_KILOBYTES = 2;
constexpr int32_t PREF_FIGURE_KILOBYTES = 3;
constexpr int32_t PREF_DISK_CACHE_HTTPS = 16;
constexpr uint64_t LEAST_MEMORY_LIMIT = 64 * 1024;

// Spill files start with the cache bodies' prefix, so a start-up after a
// crash removes them with the unlisted bodies; "_" is no counting
// character, so no body name is ever one of them.
uint32_t g_spill_serial = 0;

}  // namespace

CacheContent::~CacheContent() {
  // Readers outliving their content read nothing more.
  for (ListItem* item = readers_.First(); item; item = item->Next()) {
    static_cast<UrlReader::ContentLink*>(item)->Reader()->content_ = nullptr;
  }
  readers_.UnlinkAll();
  part_urls_.DeleteAll();
  DropSpill();
}

uint64_t CacheContent::MemoryLimit(int content_code) noexcept {
  const PrefGroup* core = CurrentPrefGroup(PREF_GROUP_CORE);
  const int32_t kilobytes =
      core ? core->GetInt(IsFigureContentCode(content_code) ? PREF_FIGURE_KILOBYTES : PREF_DOCUMENT_KILOBYTES)
           : 0;
  return std::max<uint64_t>(LEAST_MEMORY_LIMIT, static_cast<uint64_t>(std::max(kilobytes, 0)) * 1024);
}

bool CacheContent::Spill() {
  // A secure page's bytes stay off the disk unless the settings let the
  // disk cache keep such pages.
  if (record_ && record_->Type() == URL_TYPE_HTTPS) {
    const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK);
    if (!network || network->GetInt(PREF_DISK_CACHE_HTTPS) == 0) return false;
  }
  char narrow[24];
  std::snprintf(narrow, sizeof narrow, "nbr_%08x.tmp", static_cast<unsigned>(++g_spill_serial));
  uni_char name[24];
  for (size_t i = 0; i < sizeof narrow; ++i) name[i] = static_cast<uni_char>(narrow[i]);
  Own<CoreFile> file = MakeOwn<CoreFile>();
  if (!file || file->Construct(name, FOLDER_CACHE).IsError() || file->Open(FILE_MODE_WRITE).IsError()) return false;
  const uint64_t held = bytes_.Length();
  bool written = held == 0 || file->Write(bytes_.Data(), static_cast<int64_t>(held)).IsOk();
  written = file->Close().IsOk() && written;
  if (!written || file->Open(FILE_MODE_UPDATE).IsError()) {
    file->Close().Ignore();
    file->DeleteRecursive(false).Ignore();
    return false;
  }
  spill_ = std::move(file);
  file_size_ = held;
  spill_position_ = UINT64_MAX;
  bytes_.Free();
  // Without a block every append is a write of its own.
  block_ = MakeOwnArray<uint8_t>(SPILL_BLOCK);
  block_used_ = 0;
  return true;
}

void CacheContent::DropSpill() noexcept {
  if (block_) WipeBytes(block_.get(), SPILL_BLOCK);
  block_.reset();
  block_used_ = 0;
  if (!spill_) return;
  spill_->Close().Ignore();
  spill_->DeleteRecursive(false).Ignore();
  spill_.reset();
  file_size_ = 0;
}

Status CacheContent::WriteToFile(const uint8_t* data, size_t size) {
  // Appending and reading take turns on one file: move only when a read
  // left the position elsewhere.
  const uint64_t at = file_size_ - block_used_;
  const bool placed = spill_position_ == at;
  spill_position_ = UINT64_MAX;
  if (!placed) RETURN_IF_ERROR(spill_->SetPosition(static_cast<int64_t>(at)));
  RETURN_IF_ERROR(spill_->Write(data, static_cast<int64_t>(size)));
  spill_position_ = at + size;
  return STATUS_OK;
}

Status CacheContent::WriteBlock() {
  if (block_used_ == 0) return STATUS_OK;
  RETURN_IF_ERROR(WriteToFile(block_.get(), block_used_));
  // The position stands after the block, which the size counted already.
  spill_position_ = file_size_;
  block_used_ = 0;
  return STATUS_OK;
}

void CacheContent::Finish() noexcept {
  finished_ = true;
  held_puller_ = 0;
  if (!spill_ || !block_) return;
  // Bytes that cannot reach the file stay readable from the block.
  if (WriteBlock().IsError()) return;
  block_.reset();
}

Status CacheContent::ConstructLocalFile(const uni_char* path) {
  Own<CoreFile> file = MakeOwn<CoreFile>();
  if (!file) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file->Construct(path, 0));
  RETURN_IF_ERROR(file->Open(FILE_MODE_READ));
  int64_t length = 0;
  RETURN_IF_ERROR(file->GetLength(&length));
  bytes_.Free();
  file_ = std::move(file);
  file_size_ = static_cast<uint64_t>(length);
  written_ = file_size_;
  kind_ = Kind::LOCAL_FILE;
  finished_ = true;
  return STATUS_OK;
}

Status CacheContent::CopyToFile(const uni_char* path) const {
  if (!IsWhole()) return STATUS_NOT_ALLOWED;
  CoreFile file;
  RETURN_IF_ERROR(file.Construct(path, 0));
  if (kind_ == Kind::LOCAL_FILE && file_ && file.GetFullPath() && file_->GetFullPath() &&
      std::u16string_view(file.GetFullPath()) == std::u16string_view(file_->GetFullPath())) {
    return STATUS_OK;
  }
  constexpr size_t CHUNK = 8192;
  Own<uint8_t[]> chunk = MakeOwnArray<uint8_t>(CHUNK);
  if (!chunk) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(file.Open(FILE_MODE_WRITE));
  for (uint64_t at = 0;;) {
    const size_t n = CopyAt(at, chunk.get(), CHUNK);
    if (n == 0) break;
    const Status written = file.Write(chunk.get(), static_cast<int64_t>(n));
    if (written != STATUS_OK) {
      file.Close().Ignore();
      return written;
    }
    at += n;
  }
  return file.Close();
}

uint64_t CacheContent::LeastTaken() const noexcept {
  uint64_t taken = UINT64_MAX;
  for (ListItem* item = readers_.First(); item; item = item->Next()) {
    taken = std::min(taken, static_cast<UrlReader::ContentLink*>(item)->Reader()->ContentTaken());
  }
  return taken;
}

uint64_t CacheContent::Untaken() const noexcept {
  const uint64_t taken = LeastTaken();
  return taken == UINT64_MAX || taken >= Size() ? 0 : Size() - taken;
}

bool CacheContent::HoldBack(MessageParam puller) noexcept {
  if (!spill_refused_ || spill_ || finished_ || Untaken() < MemoryLimit(content_code_)) return false;
  held_puller_ = puller;
  return true;
}

void CacheContent::ReaderMoved() noexcept {
  if (held_puller_ == 0 || Untaken() >= MemoryLimit(content_code_)) return;
  // Kept when the post fails: the next move tries again.
  if (g_core.MainRouter() && g_core.MainRouter()->Post(MSG_NODE_DATA_READY, held_puller_, 0)) held_puller_ = 0;
}

void CacheContent::DropTaken() noexcept {
  uint64_t taken = LeastTaken();
  // Thinned and without readers, nobody can read it again: what comes goes.
  if (taken == UINT64_MAX && !IsWhole()) taken = Size();
  if (taken == UINT64_MAX || taken <= dropped_) return;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(taken - dropped_, bytes_.Length()));
  bytes_.Consume(n);
  dropped_ += n;
  // Moving the rest down only once it is the smaller part keeps appends
  // linear; the moved-from bytes are wiped.
  if (bytes_.ReadOffset() >= bytes_.Length()) bytes_.Compact();
}

Status CacheContent::Write(const uint8_t* data, size_t size) {
  if (finished_ || kind_ == Kind::LOCAL_FILE) return STATUS_NOT_ALLOWED;
  if (size == 0) return STATUS_OK;
  const uint64_t limit = MemoryLimit(content_code_);
  // One try per fill: a folder that cannot take the file now is not asked
  // again at every write.
  if (!spill_ && !spill_refused_ && bytes_.Length() + size > limit) spill_refused_ = !Spill();
  if (!spill_ && spill_refused_ && bytes_.Length() + size > limit) DropTaken();
  if (spill_ && !block_) {
    RETURN_IF_ERROR(WriteToFile(data, size));
    file_size_ += size;
  } else if (spill_) {
    // Many small appends would each be a write of the file: they gather in
    // the block, and a block's worth at once goes straight to the file.
    for (size_t left = size; left > 0;) {
      if (block_used_ == 0 && left >= SPILL_BLOCK) {
        RETURN_IF_ERROR(WriteToFile(data, left));
        file_size_ += left;
        break;
      }
      const size_t n = std::min(left, SPILL_BLOCK - block_used_);
      std::memcpy(block_.get() + block_used_, data, n);
      block_used_ += n;
      file_size_ += n;
      data += n;
      left -= n;
      if (block_used_ == SPILL_BLOCK) RETURN_IF_ERROR(WriteBlock());
    }
  } else {
    RETURN_IF_ERROR(bytes_.Write(data, size));
  }
  written_ += size;
  return STATUS_OK;
}

void CacheContent::Empty() noexcept {
  bytes_.Free();
  dropped_ = 0;
  held_puller_ = 0;
  DropSpill();
  spill_refused_ = false;
  if (kind_ == Kind::LOCAL_FILE) {
    file_.reset();
    file_size_ = 0;
    kind_ = Kind::MEMORY;
  }
  finished_ = false;
}

size_t CacheContent::CopyAt(uint64_t offset, uint8_t* out, size_t room) const {
  const uint64_t size = Size();
  if (offset >= size || room == 0) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(room, size - offset));
  if (kind_ == Kind::MEMORY && !spill_) {
    if (offset < dropped_) return 0;
    std::memcpy(out, bytes_.Data() + (offset - dropped_), n);
    return n;
  }
  CoreFile* file = spill_ ? spill_.get() : file_.get();
  // A spill file's last bytes may still be in the block.
  const uint64_t in_file = spill_ ? file_size_ - block_used_ : size;
  size_t done = 0;
  if (offset < in_file) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(n, in_file - offset));
    int64_t count = 0;
    const bool placed = spill_ && spill_position_ == offset;
    spill_position_ = UINT64_MAX;
    if ((!placed && file->SetPosition(static_cast<int64_t>(offset)) != STATUS_OK) ||
        file->Read(out, static_cast<int64_t>(wanted), &count) != STATUS_OK) {
      return 0;
    }
    if (spill_) spill_position_ = offset + static_cast<uint64_t>(count);
    done = static_cast<size_t>(count);
    if (done < wanted) return done;
  }
  if (done < n) {
    std::memcpy(out + done, block_.get() + (offset + done - in_file), n - done);
    done = n;
  }
  return done;
}

Status CacheContent::CreateReader(MessageRouter* listener, bool no_decoders, bool decode_encoding, Window* window,
                                  int content_code, int charset_id, Own<UrlReader>* out) {
  out->reset();
  // A new reader starts at the first byte, which streaming dropped.
  if (!IsWhole()) return STATUS_NOT_ALLOWED;
  Own<UrlReader> reader = MakeOwn<UrlReader>(record_, listener, window, content_code, charset_id, this);
  if (!reader) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(reader->SetupDecoders(no_decoders, window));
  if (decode_encoding && !content_encoding_.IsEmpty()) {
    UrlReaderHook* hook = GetUrlReaderHook();
    if (!hook) return STATUS_NOT_SUPPORTED;
    RETURN_IF_ERROR(hook->AddContentEncodingDecoders(reader.get(), content_encoding_.CStr()));
  }
  *out = std::move(reader);
  return STATUS_OK;
}

Own<UrlReader> CacheContent::CreateSourceReader(MessageRouter* handler) {
  return MakeOwn<UrlReader>(record_, handler, nullptr, content_code_, 0, this);
}

UrlReader* CacheContent::FindReader(const MessageRouter* handler) const noexcept {
  for (ListItem* item = readers_.First(); item; item = item->Next()) {
    UrlReader* reader = static_cast<UrlReader::ContentLink*>(item)->Reader();
    if (reader->Handler() == handler) return reader;
  }
  return nullptr;
}

CacheContent::PartUrl* CacheContent::FindPart(const UrlHandle& url) const {
  for (ListItem* item = part_urls_.First(); item; item = item->Next()) {
    PartUrl* part = static_cast<PartUrl*>(item);
    if (part->url.Record() == url.Record()) return part;
  }
  return nullptr;
}

Status CacheContent::AddPartUrl(const UrlHandle& url, bool displayed, uintptr_t spare, bool count) {
  if (url.IsEmpty()) return STATUS_OK;
  if (PartUrl* part = FindPart(url)) {
    part->displayed = displayed;
  } else {
    Own<PartUrl> added = MakeOwn<PartUrl>();
    if (!added) return STATUS_NO_MEMORY;
    added->url = url;
    added->displayed = displayed;
    added->spare = spare;
    added.release()->AppendTo(&part_urls_);
  }
  if (count) ++part_count_;
  return STATUS_OK;
}

bool CacheContent::FindPartUrl(const UrlHandle& url, bool* displayed, uintptr_t* spare) const {
  const PartUrl* part = FindPart(url);
  if (!part) return false;
  *displayed = part->displayed;
  *spare = part->spare;
  return true;
}
