// A page's text written into its URL in parts cut where the input says,
// each part fed to the page's markup document as it arrives: the tree and
// the text offset are those of the same text fed in one part, and every
// character is taken once.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/console/console_module.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/pages/document/page_document.h"
#include "core/pages/testing/page_doubles.h"
#include "core/url/pages/generated_text.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/page_fuzz.h"

namespace {

int g_serial = 0;

// The page's dump after the text arrived in the parts; its text offset.
std::string Feed(const std::u16string& text, const std::vector<size_t>& cuts, int32_t* offset) {
  PageSetting setting;
  UrlHandle url;
  std::string name = "http://fuzz.test/" + std::to_string(++g_serial) + ".html";
  fuzz::Check(UrlModule::Current()->Facade()->GetUrlNarrow(&url, name.c_str()).IsOk());
  fuzz::Check(url.SetIntAttribute(URL_INT_LOAD_STATE, URL_LOAD_STATE_LOADING).IsOk());
  std::string dump;
  {
    PageDocument page(&setting.manager, url, 240, 320, TOP_FRAME_ID, false);
    size_t at = 0;
    bool started = false;
    for (size_t cut : cuts) {
      fuzz::Check(
          AppendGeneratedText(url, GENERATED_RAW, std::u16string_view(text).substr(at, cut - at))
              .IsOk());
      at = cut;
      fuzz::Check(started ? page.FeedData(false).IsOk() : page.StartLoading() == Status(3));
      started = true;
    }
    fuzz::Check(
        AppendGeneratedText(url, GENERATED_RAW, std::u16string_view(text).substr(at)).IsOk());
    fuzz::Check(FinishGeneratedData(url).IsOk());
    fuzz::Check(started ? page.FeedData(false).IsOk() : page.StartLoading() == Status(3));
    fuzz::Check(!page.HasReader());
    *offset = page.GetTextOffset();
    dump = page.GetRootElement() ? tree_builder_test::Dump(page.GetRootElement()) : "<none>";
  }
  bool handled = false;
  while (g_core.RunSlice(&handled) == 0 && handled) {
  }
  return dump;
}

void Run(const uint8_t* data, size_t size) {
  if (size < 1) return;
  size_t cut_count = data[0] % 8;
  if (size < 1 + cut_count) return;
  std::u16string text;
  for (size_t i = 1 + cut_count; i < size; ++i)
    text.push_back(data[i] >= 0x80 ? 0x80 + data[i] : data[i]);
  std::vector<size_t> cuts;
  for (size_t i = 0; i < cut_count; ++i) {
    size_t cut = text.empty() ? 0 : data[1 + i] * text.size() / 255;
    if (cuts.empty() || cut >= cuts.back()) cuts.push_back(cut);
  }
  int32_t whole_offset = 0;
  std::string whole = Feed(text, {}, &whole_offset);
  int32_t parts_offset = 0;
  std::string parts = Feed(text, cuts, &parts_offset);
  fuzz::Check(whole == parts);
  fuzz::Check(whole_offset == parts_offset);
  fuzz::Check(whole_offset == static_cast<int32_t>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::RunInPageCore(&Run, data, size);
  return 0;
}
