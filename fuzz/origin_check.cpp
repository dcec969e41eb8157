// URL pairs from a small grammar (scheme, host, port, path picked by the
// bytes) through every kind of origin check, with and without a runtime
// standing for the source: the URL test of kind 0 answers the same both
// ways (but between local files, which reach down their own folder only),
// a check without one of its parties is refused, and nothing crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/security/origin/origin_checker.h"
#include "core/url/resource/content_codes.h"
#include "core/url/service/url_module.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

class FixedRuntime final : public OriginRuntime {
 public:
  UrlHandle Url() const override { return url; }
  std::u16string_view Domain() const override { return domain; }
  bool DomainSetByScript() const override { return set; }
  OriginDocument* Document() const override { return nullptr; }
  void SetDomain(std::u16string_view) override {}
  UrlHandle url;
  std::u16string domain;
  bool set = false;
};

OriginChecker* SetUp() {
  static ConsoleModule console;
  static UrlModule urls;
  static OriginChecker checker;
  if (Core::Create().IsError()) return nullptr;
  if (g_core.InstallModule(ConsoleModule::SLOT, &console).IsError() ||
      g_core.InstallModule(UrlModule::SLOT, &urls).IsError() ||
      g_core.InstallModule(OriginChecker::SLOT, &checker).IsError()) {
    return nullptr;
  }
  if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) return nullptr;
  return &checker;
}

std::string Pick(const uint8_t*& data, size_t& size) {
  static const char* const SCHEMES[] = {"http://", "https://", "ftp://", "file://", "data:text/html,", "about:", ""};
  static const char* const HOSTS[] = {"a.example", "A.example", "sub.a.example", "localhost", "127.0.0.1", "", "b.example"};
  static const char* const PORTS[] = {"", ":80", ":443", ":21", ":8080", ":0", ":65535"};
  static const char* const PATHS[] = {"/", "/d/a.html", "/d/sub/b.html", "/../x", "blank", "/%2e%2e/", ""};
  auto next = [&]() -> uint8_t {
    if (size == 0) return 0;
    --size;
    return *data++;
  };
  const uint8_t s = next(), h = next(), p = next(), t = next();
  return std::string(SCHEMES[s % 7]) + HOSTS[h % 7] + PORTS[p % 7] + PATHS[t % 7];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OriginChecker* checker = SetUp();
  if (checker == nullptr || size < 1) return 0;
  const uint8_t flags = *data++;
  --size;
  UrlFacade* facade = UrlModule::Current()->Facade();
  UrlHandle a, b;
  if (facade->GetUrlNarrow(&a, Pick(data, size)).IsError() || facade->GetUrlNarrow(&b, Pick(data, size)).IsError()) {
    return 0;
  }
  bool forward = false, backward = false;
  Check(checker->Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromUrl(&a), OriginInfo::FromUrl(&b), &forward).IsOk());
  Check(checker->Check(ORIGIN_CHECK_SAME_ORIGIN, OriginInfo::FromUrl(&b), OriginInfo::FromUrl(&a), &backward).IsOk());
  // A local file reaches into its own folder only, so only the network
  // rule is the same both ways.
  const bool local = a.Type() == URL_TYPE_FILE && b.Type() == URL_TYPE_FILE;
  Check(local || forward == backward);

  FixedRuntime runtime;
  runtime.url = a;
  runtime.set = (flags & 1) != 0;
  runtime.domain = (flags & 2) ? u"example" : u"a.example";
  const OriginInfo nobody;
  for (int kind = 0; kind <= 5; ++kind) {
    bool allowed = true;
    OriginInfo target = OriginInfo::FromUrlPair(&b, &a);
    target.SetScriptText(u"javascript:location");
    const OriginInfo source = (flags & 4) ? OriginInfo::FromWindow(&runtime) : OriginInfo::FromUrl(&a);
    (void)checker->Check(kind, source, target, &allowed);
    bool without = true;
    (void)checker->Check(kind, source, nobody, &without);
    Check(!without);
    without = true;
    (void)checker->Check(kind, nobody, target, &without);
    // Only a plug-in's location script needs no source.
    Check(!without || kind == ORIGIN_CHECK_PLUGIN_SCRIPT);
  }
  return 0;
}
