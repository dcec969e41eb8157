/*
 * Redirects writing by swapping the platform file: the temporary file becomes current and the real
 * one is parked in target_, which is set only while such a write is in progress. Commit and
 * Abandon both swap the real one back.
 */
#include "core/file/core_safe_file.h"

#include <utility>

#include "core/port/port_file.h"

namespace {

constexpr uni_char TEMPORARY_PREFIX[] = u"nbr";

}  // namespace

// Must happen before the base destructor, which knows nothing of target_ and would leave the
// temporary file on disk.
CoreSafeFile::~CoreSafeFile() { Abandon(); }

Status CoreSafeFile::Open(int32_t mode) {
  if (!(mode & FILE_MODE_WRITE) || target_) return CoreFile::Open(mode);
  PortFile* target = GetPortFile();
  if (!target) return STATUS_ERROR;
  Own<PortFile> temporary = target->CreateTempFile(TEMPORARY_PREFIX);
  if (!temporary) return STATUS_ERROR;
  const Status status = temporary->Open(mode);
  if (status.IsError()) {
    temporary->Delete().Ignore();
    return status;
  }
  // Swapped only once the temporary file is open, so a failed Open leaves the target current.
  target_ = ReplacePortFile(std::move(temporary));
  return STATUS_OK;
}

Status CoreSafeFile::Commit() {
  if (!target_) return CoreFile::Close();
  PortFile* temporary = GetPortFile();
  Status status = temporary->SafeClose();
  if (status.IsOk()) status = target_->SafeReplace(temporary);
  if (status.IsError()) {
    Abandon();
    return status;
  }
  ReplacePortFile(std::move(target_)).reset();
  return STATUS_OK;
}

Status CoreSafeFile::Close() {
  if (!target_) return CoreFile::Close();
  Abandon();
  return STATUS_OK;
}

void CoreSafeFile::Abandon() noexcept {
  if (!target_) return;
  Own<PortFile> temporary = ReplacePortFile(std::move(target_));
  temporary->Close().Ignore();
  temporary->Delete().Ignore();
}
