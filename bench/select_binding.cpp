// A select bound to its list box or drop-down while its options arrive one
// by one from the parser: each finished option is added to the widget as
// the select's layout content adds it, the content reports its sizing,
// the value hears of the new child, and the select's value is synchronised
// with the widget when the select ends. 5,000 options should cost at most
// 12 times what 500 do: nothing on the way may walk every option again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/time/core_clock.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/forms/field_value.h"
#include "core/forms/list_field_value.h"
#include "core/forms/select_layout_content.h"
#include "core/forms/select_widget_binding.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace {

class ValueEnvironment : public doctree_test::RecordingEnvironment {
 public:
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

class PlainView : public FormControlView {
 public:
  int32_t GetStringWidth(const ComputedStyle&, const uni_char*, int32_t length) override {
    return 7 * length;
  }
  const FontInfo* GetFontInfo(int32_t) override { return nullptr; }
};

// The select's layout content as the layout area keeps it: each item the
// value's walk asks for is added at the end of the bound widget.
class Content : public SelectLayoutContent, public SelectContentFinder {
 public:
  SelectWidgetBinding* binding = nullptr;
  MarkupNode* select = nullptr;

  SelectWidgetItems* GetWidgetItems() override { return binding; }
  Status AddOptionItem(MarkupNode* option) override { return Add(option); }
  Status AddGroupStart(MarkupNode*) override { return binding->BeginGroup(u""); }
  Status AddGroupEnd(MarkupNode*) override {
    binding->EndGroup();
    return STATUS_OK;
  }
  void ForgetItems() override {}
  void MarkStructureDirty() override {}
  void MarkLayoutDirty() override {}
  void DiscardLayout() override {}
  SelectLayoutContent* FindSelectContent(MarkupNode* element) override {
    return element == select ? this : nullptr;
  }

  // A new option at the end, with its text and selectedness.
  Status Add(MarkupNode* option) {
    const int32_t at = binding->GetItemCount();
    RETURN_IF_ERROR(binding->InsertItem(at, false));
    TextBuffer text;
    RETURN_IF_ERROR(option->GetNormalizedText(&text));
    const bool selected = option->HasAttribute(HTML_ATTRIBUTE_SELECTED, XML_NS_INDEX_HTML, false);
    RETURN_IF_ERROR(
        binding->SetItem(at, std::u16string_view(text.CStr(), static_cast<size_t>(text.Length())),
                         selected, true, false, option));
    binding->SetContentSized(true, true);
    return STATUS_OK;
  }
};

class Session {
 public:
  Session() {
    static ManualClock clock{1000, 1.6e12};
    SetCoreClock(&clock);
    if (Core::Create().IsError()) std::abort();
    if (g_core.InstallModule(MarkupModule::SLOT, &markup_).IsError()) std::abort();
    if (RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsError()) std::abort();
  }

 private:
  MarkupModule markup_;
};

void Bind(int32_t options, bool list) {
  static Session session;
  ValueEnvironment environment;
  tree_builder_test::TreeFeeder feeder(tree_builder_test::FeedOptions{});
  MarkupDocState& state = feeder.State();
  state.SetInsertionHooks(&state.DocumentHooks());
  state.SetEnvironment(&environment);
  feeder.Feed(tree_builder_test::Wide(list ? "<body><select name=s multiple size=8>"
                                           : "<body><select name=s>"),
              true);
  MarkupNode* select = nullptr;
  for (TreeNode* walk = feeder.Root(); walk != nullptr && select == nullptr; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    if (node->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML)) select = node;
  }
  auto* value = static_cast<ListFieldValue*>(select != nullptr ? FieldValue::Of(select) : nullptr);
  if (value == nullptr) std::abort();

  ComputedStyle style;
  style.Reset(nullptr, nullptr, false);
  style.fontSize = 16;
  style.fontAscent = 15;
  style.fontDescent = 4;
  style.fontAverageCharWidth = 7;
  PlainView view;
  Own<SelectWidgetBinding> binding;
  if (SelectWidgetBinding::Create(style, &view, list, list ? 8 : 1, 0, -1, select, &binding)
          .IsError())
    std::abort();
  Content content;
  content.binding = binding.get();
  content.select = select;
  SelectContentFinder::Install(&content);
  if (!value->PushToWidget(binding.get())) std::abort();

  // Each option is finished when the next one starts; the layout adds it then.
  MarkupNode* pending = nullptr;
  for (int32_t i = 0; i < options; ++i) {
    const std::string n = std::to_string(i);
    const std::string markup =
        "<option value=v" + n + (i % 7 == 0 ? " selected" : "") + ">Option " + n;
    feeder.Feed(tree_builder_test::Wide(markup), true);
    if (pending != nullptr && content.Add(pending).IsError()) std::abort();
    pending = static_cast<MarkupNode*>(select->LastChild());
    value->OnChildChanged(select, pending, true);
  }
  feeder.Feed(tree_builder_test::Wide("</select></body>"), false);
  if (pending != nullptr && content.Add(pending).IsError()) std::abort();
  // The select has ended: its value and widget agree in one walk.
  (void)value->SyncWidget(select, true);
  if (binding->GetItemCount() != options) std::abort();
  value->PullFromWidget(binding.get());
  SelectContentFinder::Install(nullptr);
}

void BM_ListBoxBoundWhileOptionsArrive(benchmark::State& state) {
  for (auto _ : state) Bind(static_cast<int32_t>(state.range(0)), true);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListBoxBoundWhileOptionsArrive)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_DropdownBoundWhileOptionsArrive(benchmark::State& state) {
  for (auto _ : state) Bind(static_cast<int32_t>(state.range(0)), false);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DropdownBoundWhileOptionsArrive)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
