// CoreSafeFile: a CoreFile whose writing goes to a temporary file (prefix
// "nbr") in the target's folder. Commit puts it in the target's place; until
// then the old file is untouched, and a safe file closed or destroyed
// without Commit deletes the temporary file. So a save that fails half way
// never leaves a half-written file behind.
#pragma once

#include "core/file/core_file.h"

class CoreSafeFile : public CoreFile {
 public:
  CoreSafeFile() noexcept = default;
  ~CoreSafeFile() override;

  // With the write bit the temporary file is made and opened; other modes
  // open the target itself.
  Status Open(int32_t mode) override;
  // Closes the temporary file and replaces the target with it. When that
  // fails the temporary file is deleted and the target stays as it was.
  Status Commit();
  // Without Commit: the temporary file is deleted.
  Status Close() override;

  bool IsWritingTemporary() const noexcept { return target_ != nullptr; }

 private:
  // Deletes the temporary file and makes the target current again.
  void Abandon() noexcept;

  Own<PortFile> target_;  // while writing; the temporary file is current
};
