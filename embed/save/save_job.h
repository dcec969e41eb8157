// SaveJob: one URL a host asked to save into a file, kept by its transfer
// item in a process-wide table so that the transfer's start, progress and
// end reach the host (messages 24 and 23) and the host can stop, restart
// or forget it. A job holds a backlight user from its start until it ends
// in any way. SaveJobListener hears the transfer manager's events for the
// jobs while the instance lives, and forgets every job when it goes.
//
// Threads: the thread that runs implementations; the table is not locked.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"
#include "embed/save/druv_transfers.h"

class UrlHandle;

// Whether the path is a file of the cache folder the URL's data may be
// deleted with: never a file: URL's own file, nothing outside the folder.
bool DruvIsCacheFile(const UrlHandle& url, const UniString& path);

class DruvInstance;

class SaveJob {
 public:
  // States of message 24.
  static constexpr intptr_t STATE_STARTED = 0;
  static constexpr intptr_t STATE_PROGRESS = 1;
  static constexpr intptr_t STATE_FINISHED = 2;
  static constexpr intptr_t STATE_FAILED = 3;
  static constexpr intptr_t STATE_FAILED_RESUMABLE = 4;

  // 0 with the item (null when the manager refused); 1 with null when there
  // is no transfer manager; -1 when the URL is already being saved to a
  // file; -2 when memory ran out. A name without a backslash is made a
  // plain name (no separators, no "..") in the download folder; one with a
  // backslash is the host's full path.
  static int32_t Start(DruvInstance* instance, const char* url, const char* file_name, bool report,
                       void** out_item);
  static SaveJob* Find(const void* item);
  static void StopTransfer(const void* item);
  static void RestartTransfer(const void* item);
  // 0, or -1 when there is no job.
  static int32_t Forget(const void* item);
  static void ForgetAll();

  void OnEvent(int32_t type);
  const UniString& FileName() const { return file_name_; }

  SaveJob(DruvInstance* instance, void* item, bool report) noexcept
      : item_(item), report_(report), instance_(instance) {}
  // Has the manager release the item.
  ~SaveJob();
  SaveJob(const SaveJob&) = delete;
  SaveJob& operator=(const SaveJob&) = delete;

 private:
  friend class SaveJobListener;
  void Send(int32_t code, intptr_t bytes, intptr_t state);
  void TakeBacklight();
  void ReleaseBacklight();
  void CopyLoadedData();

  uint32_t bytes_ = 0;
  UniString file_name_;
  void* item_;
  bool report_;
  DruvInstance* instance_;
  bool backlight_ = false;
};

class SaveJobListener final : public DruvTransferEvents {
 public:
  // Registers with the transfer manager, when there is one.
  SaveJobListener() noexcept;
  ~SaveJobListener() override;
  void TransferEvent(void* item, int32_t type) override;
  void ItemRemoved(void* item) override;

 private:
  DruvTransfers* transfers_;
};
