// "vlink4.dat" as found on the device, possibly cut short or damaged:
// loading never reads past a record, keeps only current visits with a
// name, and what was loaded saves and loads back the same.
#include <cstdint>

#include "core/base/records/record_file.h"
#include "core/url/visited/visited_links.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int64_t NOW = 1800000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t max_age = VisitExpirySeconds(10, 10);
  VisitedLinks links;
  MemoryRecordFileIo in(data, size);
  (void)links.Load(&in, NOW, max_age);
  const int32_t count = links.GetCount();

  // Nothing loaded is past the expiry.
  links.RemoveExpired(NOW, max_age);
  fuzz::Check(links.GetCount() == count);

  MemoryRecordFileIo out;
  fuzz::Check(links.Save(&out, NOW, max_age).IsOk());
  VisitedLinks again;
  MemoryRecordFileIo back(out.Written().Data(), out.Written().Length());
  fuzz::Check(again.Load(&back, NOW, max_age).IsOk());
  fuzz::Check(again.GetCount() == count);

  MemoryRecordFileIo twice;
  fuzz::Check(again.Save(&twice, NOW, max_age).IsOk());
  fuzz::Check(twice.Written().Length() == out.Written().Length());
  for (size_t i = 0; i < out.Written().Length(); ++i)
    fuzz::Check(twice.Written().Data()[i] == out.Written().Data()[i]);
  return 0;
}
