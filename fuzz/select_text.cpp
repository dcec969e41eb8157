// Selection texts of any characters given to a select's list box or
// drop-down of any item count: the first byte picks the widget, the second
// the items. The text form written back fits exactly the length measured
// for it and names, in order and once each, only items there are.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/select_widget_binding.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

class PlainView : public FormControlView {
 public:
  int32_t GetStringWidth(const ComputedStyle&, const uni_char*, int32_t length) override {
    return 7 * length;
  }
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

void Run(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const bool list = (data[0] & 1) != 0;
  const bool multiple = list && (data[0] & 2) != 0;
  const int32_t items = data[1] % 40;
  std::u16string text;
  for (size_t i = 2; i < size; ++i) text += static_cast<char16_t>(data[i]);

  MarkupNode* select = MarkupNode::Create();
  fuzz::Check(select != nullptr);
  select->SetType(HTML_ELEMENT_SELECT);
  select->SetNamespaceIndex(XML_NS_INDEX_HTML);
  {
    ComputedStyle style;
    style.Reset(nullptr, nullptr, false);
    style.fontSize = 16;
    style.fontAverageCharWidth = 7;
    PlainView view;
    Own<SelectWidgetBinding> binding;
    const Status made =
        SelectWidgetBinding::Create(style, &view, multiple, list ? 4 : 1, 0, -1, select, &binding);
    fuzz::Check(made == STATUS_OK || made == STATUS_NO_MEMORY);
    if (binding != nullptr) {
      for (int32_t i = 0; i < items; ++i)
        fuzz::Check(binding->AddItem(u"item", false, false, -1).IsOk());
      fuzz::Check(binding->SetText(text).IsOk());
      const int32_t measured = binding->GetText(nullptr, false);
      fuzz::Check(measured >= 1);
      // Exactly the measure: a longer write is caught.
      std::vector<uni_char> buffer(static_cast<size_t>(measured));
      fuzz::Check(binding->GetText(buffer.data(), false) == measured);
      const std::u16string written(buffer.data());
      if (list) fuzz::Check(static_cast<int32_t>(written.size()) + 1 == measured);
      int32_t last = -1;
      size_t at = 0;
      while (at < written.size()) {
        int32_t index = 0;
        bool digits = false;
        const bool negative = written[at] == u'-';
        if (negative) ++at;
        for (; at < written.size() && written[at] >= u'0' && written[at] <= u'9'; ++at) {
          index = index * 10 + (written[at] - u'0');
          digits = true;
        }
        fuzz::Check(digits);
        if (negative) {
          // Only a drop-down with nothing chosen says -1.
          fuzz::Check(!list && index == 1 && at == written.size());
          break;
        }
        fuzz::Check(index < items && index > last);
        last = index;
        if (at < written.size()) fuzz::Check(written[at++] == u',' && multiple);
      }
    }
  }
  MarkupNode::DeleteSubtree(select);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
