// The plug-in scan reads each library's version strings; with each
// allocation failing in turn it answers STATUS_NO_MEMORY, or registers every
// library with MIME types: a library is never dropped unseen.
#include <gtest/gtest.h>

#include <wince/testing/device_fixture.h>

#include "core/base/strings/uni_cstring.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "platforms/winmob/port/language_file.h"
#include "platforms/winmob/port/port_environment.h"

namespace {

class PluginFolderEnvironment : public PortEnvironment {
 public:
  const uni_char* PluginPathPreference() override { return u"\\plugins\\"; }
};

// Records without allocating, so the sweep's failure lands in the scan only.
class CountingSink : public PluginEntrySink {
 public:
  Status AddPlugin(const uni_char* name, const uni_char* mime_types, const uni_char*, const uni_char*,
                   const uni_char*, const uni_char* path, int32_t, int32_t) override {
    if (UniStrEquals(path, u"\\plugins\\a.dll") && UniStrEquals(name, u"Player Lite") &&
        UniStrEquals(mime_types, u"audio/x-a")) {
      ++a;
    } else if (UniStrEquals(path, u"\\plugins\\c.dll") && !name && UniStrEquals(mime_types, u"video/x-c")) {
      ++c;
    } else {
      ++other;
    }
    return STATUS_OK;
  }
  int a = 0;
  int c = 0;
  int other = 0;
};

using PluginScanSweepTest = wince::DeviceFixture;

TEST_F(PluginScanSweepTest, NoMemoryOrEveryLibrary) {
  PluginFolderEnvironment environment;
  SetPortEnvironment(&environment);
  WriteHostFile("plugins/a.dll", "");
  WriteHostFile("plugins/a.dll.version", "[040904E4]\nMIMEType=audio/x-a\nProductName=Player, Lite\n");
  WriteHostFile("plugins/b.dll", "");
  WriteHostFile("plugins/b.dll.version", "[040904E4]\nProductName=No types\n");
  WriteHostFile("plugins/c.dll", "");
  WriteHostFile("plugins/c.dll.version", "[040904E4]\nMIMEType=video/x-c\n");
  uint64_t failures = SweepAllocationFailures([&] {
    CountingSink sink;
    Status status = ScanPluginLibraries(&sink, false);
    EXPECT_EQ(0, sink.other);
    EXPECT_LE(sink.a, 1);
    EXPECT_LE(sink.c, 1);
    if (status.IsOk()) {
      EXPECT_EQ(1, sink.a);
      EXPECT_EQ(1, sink.c);
    } else {
      EXPECT_EQ(STATUS_NO_MEMORY, status);
    }
  });
  EXPECT_GT(failures, 5u);
  SetPortEnvironment(nullptr);
}

}  // namespace
