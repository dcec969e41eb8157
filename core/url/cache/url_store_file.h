// The record files the URL service keeps across runs ("cookies4.dat",
// "dcache4.url", "vlink4.dat"), each beside its previous copy ".old".
// A save writes the new file aside, copies the current one to ".old" and
// then puts the new one in its place, so a save cut short by a power loss
// leaves either file whole.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/base/records/record_file.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

// Writes or reads one record file over the io it is given.
using RecordFileStep = Status (*)(void* context, RecordFileIo* io);

// STATUS_OK, or the failure of writing; the current file is unchanged then.
Status SaveStoreFile(const uni_char* name, int32_t folder_id, RecordFileStep write, void* context);
// Reads the file; when it is missing or damaged, what ".old" holds is read
// after it. STATUS_OK when a whole file was read (or neither exists),
// STATUS_BAD_FORMAT when damage was met (the reader told the console), or
// STATUS_NO_MEMORY.
Status LoadStoreFile(const uni_char* name, int32_t folder_id, RecordFileStep read, void* context);
// Deletes the file and its ".old"; STATUS_OK when neither is left.
Status DeleteStoreFile(const uni_char* name, int32_t folder_id);

template <class F>
Status SaveStoreFile(const uni_char* name, int32_t folder_id, F&& write) {
  using Fn = std::remove_reference_t<F>;
  return SaveStoreFile(
      name, folder_id, [](void* c, RecordFileIo* io) { return (*static_cast<Fn*>(c))(io); }, &write);
}
template <class F>
Status LoadStoreFile(const uni_char* name, int32_t folder_id, F&& read) {
  using Fn = std::remove_reference_t<F>;
  return LoadStoreFile(
      name, folder_id, [](void* c, RecordFileIo* io) { return (*static_cast<Fn*>(c))(io); }, &read);
}
