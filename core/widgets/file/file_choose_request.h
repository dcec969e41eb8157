// FileChooseRequest: a file field's question to the host application: which
// file kinds the page accepts (as extensions per item of its "accept"
// value), how many files may be chosen and the field's current text. The
// host answers once with the chosen paths (none when the user cancelled);
// the answer deletes the request. A request whose field is gone still
// takes the answer and changes nothing.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/strings/uni_string.h"

class FileUploadWidget;

// One item of the accept value, as it stands between commas, with the
// extensions of every handler whose type begins with it, sorted, once each.
struct AcceptEntry {
  UniString text;
  OwningPtrVector<UniString> extensions;
};

class FileChooseRequest {
 public:
  explicit FileChooseRequest(FileUploadWidget* owner) : owner_(owner) {}
  virtual ~FileChooseRequest() = default;
  FileChooseRequest(const FileChooseRequest&) = delete;
  FileChooseRequest& operator=(const FileChooseRequest&) = delete;

  // The host's one answer; the request is deleted when it returns.
  virtual void OnFilesChosen(const uni_char* const* paths, int32_t count);
  // Null beyond the end, or when the list cannot be made.
  virtual const AcceptEntry* GetAcceptEntry(int32_t index);
  // Null when it cannot be read.
  virtual const uni_char* GetCurrentText();
  // 1 when the field allows none or is gone.
  virtual uint32_t GetMaxFiles();

  FileUploadWidget* GetOwner() const { return owner_; }
  // The field is going away; a late answer then touches nothing.
  void ForgetOwner() { owner_ = nullptr; }

 private:
  FileUploadWidget* owner_;
  UniString current_text_;
};

// The host's file choice, through the window's control.
class FileSelectionListener {
 public:
  virtual ~FileSelectionListener() = default;
  virtual bool IsAvailable() = 0;
  // Answers later through request->OnFilesChosen, exactly once.
  virtual void ChooseFiles(FileChooseRequest* request) = 0;
};

// The documents' handlers by MIME type: each type's comma-separated
// extension list.
class MimeHandlerTable {
 public:
  virtual ~MimeHandlerTable() = default;
  virtual int32_t GetHandlerCount() = 0;
  virtual const uni_char* GetMimeType(int32_t index) = 0;
  virtual const uni_char* GetExtensions(int32_t index) = 0;
};

// What the form side gives a file field: the window's file choice (null
// without one), the accept value of the element or else of its form, and
// the handler list.
class FileUploadHost {
 public:
  virtual ~FileUploadHost() = default;
  virtual FileSelectionListener* GetFileSelectionListener() = 0;
  // False when neither the element nor its form has one.
  virtual bool GetAcceptText(UniString* out) = 0;
  virtual MimeHandlerTable* GetMimeHandlers() = 0;
};

// Builds the accept entries of an accept value over a handler table.
[[nodiscard]] Status BuildAcceptEntries(const uni_char* accept, MimeHandlerTable* handlers,
                                        OwningPtrVector<AcceptEntry>* out);
