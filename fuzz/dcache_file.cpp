// "dcache4.url" as found on the device, possibly cut short or damaged:
// loading never reads past a record, keeps only entries that name a body
// of the cache's own, and what was loaded saves and loads back the same.
#include <cstdint>

#include "core/base/records/record_file.h"
#include "core/url/cache/disk_cache.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No folder resolves here, so no file is ever touched.
  DiskCache cache;
  MemoryRecordFileIo in(data, size);
  (void)cache.Load(&in);
  const int32_t count = cache.GetCount();

  MemoryRecordFileIo out;
  fuzz::Check(cache.Save(&out).IsOk());
  DiskCache again;
  MemoryRecordFileIo back(out.Written().Data(), out.Written().Length());
  fuzz::Check(again.Load(&back).IsOk());
  fuzz::Check(again.GetCount() == count);
  fuzz::Check(again.TotalBytes() == cache.TotalBytes());
  fuzz::Check(again.DoomedCount() == cache.DoomedCount());

  MemoryRecordFileIo twice;
  fuzz::Check(again.Save(&twice).IsOk());
  fuzz::Check(twice.Written().Length() == out.Written().Length());
  for (size_t i = 0; i < out.Written().Length(); ++i)
    fuzz::Check(twice.Written().Data()[i] == out.Written().Data()[i]);
  return 0;
}
