/*
 * Turns a page's accept value into entries of matching file extensions, and carries the host's
 * answer back to the field that asked. BuildAcceptEntries cuts the value at commas and looks each
 * piece up in the handler table. A request holds a plain pointer to its field, which is null once
 * the field has gone, so the methods test it before use.
 */
#include "core/widgets/file/file_choose_request.h"

#include "core/base/strings/uni_cstring.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/file/file_upload_widget.h"

namespace {

// Case-sensitive over the shorter length, the shorter first when equal.
int CompareExtensions(const uni_char* a, int32_t a_length, const uni_char* b, int32_t b_length) {
  const int32_t n = a_length < b_length ? a_length : b_length;
  const int c = UniStrNCompare(a, b, static_cast<size_t>(n));
  if (c != 0) return c;
  // Over three characters htm and html agree, so the lengths decide: 3 - 4 is negative and htm
  // sorts first.
  return a_length - b_length;
}

Status AddExtension(OwningPtrVector<UniString>* list, const uni_char* text, int32_t length) {
  int32_t at = 0;
  for (; at < list->GetCount(); ++at) {
    const UniString* have = list->Get(at);
    const int c = CompareExtensions(have->CStr(), have->Length(), text, length);
    if (c == 0) return STATUS_OK;
    // Stopping at the first greater item keeps the list sorted: with gif and png held, jpg stops
    // at index 1 and goes between them.
    if (c > 0) break;
  }
  Own<UniString> item = MakeOwn<UniString>();
  if (item == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(item->Set(text, length));
  return list->Insert(at, std::move(item));
}

Status CollectExtensions(AcceptEntry* entry, MimeHandlerTable* handlers) {
  int32_t length = entry->text.Length();
  const uni_char* text = entry->text.CStr();
  while (length > 0 && text[length - 1] == u'*') --length;
  if (length == 0 || handlers == nullptr) return STATUS_OK;
  for (int32_t i = 0; i < handlers->GetHandlerCount(); ++i) {
    const uni_char* type = handlers->GetMimeType(i);
    const uni_char* extensions = handlers->GetExtensions(i);
    if (type == nullptr || extensions == nullptr) continue;
    if (UniStrLen(type) < static_cast<size_t>(length)) continue;
    if (UniStrNCompareNoCase(type, text, static_cast<size_t>(length)) != 0) continue;
    const uni_char* start = extensions;
    for (const uni_char* p = extensions;; ++p) {
      if (*p == u',' || *p == 0) {
        // Empty pieces are skipped: in jpg,,png the second comma finds p equal to start.
        if (p > start) RETURN_IF_ERROR(AddExtension(&entry->extensions, start, static_cast<int32_t>(p - start)));
        if (*p == 0) break;
        start = p + 1;
      }
    }
  }
  return STATUS_OK;
}

}  // namespace

Status BuildAcceptEntries(const uni_char* accept, MimeHandlerTable* handlers, OwningPtrVector<AcceptEntry>* out) {
  if (accept == nullptr) return STATUS_OK;
  const uni_char* start = accept;
  for (const uni_char* p = accept;; ++p) {
    if (*p != u',' && *p != 0) continue;
    Own<AcceptEntry> entry = MakeOwn<AcceptEntry>();
    if (entry == nullptr) return STATUS_NO_MEMORY;
    // Here empty pieces do count: a,,b gives three entries and an empty string gives one.
    RETURN_IF_ERROR(entry->text.Set(start, static_cast<int>(p - start)));
    RETURN_IF_ERROR(CollectExtensions(entry.get(), handlers));
    RETURN_IF_ERROR(out->Add(std::move(entry)));
    if (*p == 0) break;
    start = p + 1;
  }
  return STATUS_OK;
}

void FileChooseRequest::OnFilesChosen(const uni_char* const* paths, int32_t count) {
  FileUploadWidget* owner = owner_;
  if (owner != nullptr) {
    if (count > 0) owner->ApplyChosenFiles(paths, count);
    // Runs for a cancelled choice too, where the count is 0 and the text stays as it was, so that
    // the next click can ask again.
    owner->OnRequestEnded(this);
  }
  delete this;  // the host's one answer ends the request by contract
}

const AcceptEntry* FileChooseRequest::GetAcceptEntry(int32_t index) {
  return owner_ != nullptr ? owner_->GetAcceptEntry(index) : nullptr;
}

const uni_char* FileChooseRequest::GetCurrentText() {
  if (owner_ == nullptr || owner_->GetEdit() == nullptr) return nullptr;
  // The copy lives in the request, so the returned pointer must not be kept past the next call or
  // the answer.
  if (current_text_.Set(owner_->GetEdit()->Text()).IsError()) return nullptr;
  return current_text_.CStr();
}

uint32_t FileChooseRequest::GetMaxFiles() {
  if (owner_ == nullptr || owner_->GetMaxFiles() == 0) return 1;
  return owner_->GetMaxFiles();
}
