// Seed documents of any text applied to a form or to a list: the first
// byte picks the mode and whether the text follows an opening seed form
// tag. In form mode only controls the text names can change and a file
// input stays empty; in list mode the form's controls keep their values.
// Nothing is left allocated.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/document/markup_document_xml.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/tests/document_page_doubles.h"
#include "core/doctree/tests/markup_environment_double.h"
#include "core/doctree/tests/tree_builder_feeder.h"
#include "core/forms/association/form_association_document.h"
#include "core/forms/field_value.h"
#include "core/forms/seeding/seed_data_parser.h"
#include "core/url/resource/content_codes.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

// Applies a seed text to a small fixed page and checks which control values it changed.
// ValueEnvironment gives the controls real form values, and Page shows the built tree to
// SeedDataParser as its document. Run takes a text snapshot of the controls with Values, feeds the
// seed, and takes a second snapshot to compare with the first. The entry point sets up the core
// and the markup module before Run and takes them down after it, for each input anew.
class ValueEnvironment : public doctree_test::RecordingEnvironment {
 public:
  Status CreateFormValue(MarkupNode* element, Own<AttrValueObject>* out) override {
    return FieldValue::CreateAttrValue(element, out);
  }
};

// One object plays both roles the parser needs, so GetAssociation answers the page itself. It
// keeps plain pointers to the tree and the XML document, which must outlive it; in Run both are
// declared earlier.
class Page : public SeedDocument, public FormAssociationDocument {
 public:
  Page(MarkupNode* root, MarkupDocument* xml) : root_(root), xml_(xml) {}
  MarkupDocument* GetMarkupDocument() override { return xml_; }
  FormAssociationDocument* GetAssociation() override { return this; }
  const DocumentContext& GetDocumentContext() override { return context_; }
  MarkupNode* GetFocusedElement() override { return nullptr; }
  bool IsCompletionPopupShown() override { return false; }
  void RefreshCompletion(MarkupNode*) override {}
  MarkupNode* GetRoot() override { return root_; }
  bool IsXmlDocument() override { return false; }
  bool IsWmlDocument() override { return false; }
  bool HasWmlContext() override { return false; }
  bool IsScriptingAllowed() override { return true; }
  // Clearing has_index tells the caller that the null stands for a missing index, not for an id
  // that was looked up and not found.
  MarkupNode* FindIndexedId(const uni_char*, bool* has_index) override {
    *has_index = false;
    return nullptr;
  }
  bool ShowsObjectItself(MarkupNode*) override { return false; }
  int32_t GetObjectFormValue(MarkupNode*, UniString*) override { return -1; }
  FormPageDocument* GetPageDocument() override { return nullptr; }

 private:
  MarkupNode* root_;
  MarkupDocument* xml_;
  DocumentContext context_;
};

// The ids "f" and "l" are the ones Run looks up. Two controls share the name "a", so a seed meets
// a repeated name, and "up" is the file input whose value must not change.
constexpr const char* kMarkup =
    "<form id=f><input name=a value=1><input name=a value=2><input type=file name=up>"
    "<textarea name=t>3</textarea><input type=checkbox name=c></form>"
    "<datalist id=l><option>o</option></datalist>";

// Each control's name and text.
std::u16string Values(MarkupNode* root) {
  std::u16string out;
  // The walk goes in tree order and skips nodes without a form value, so two snapshots of an
  // unchanged tree line up control by control.
  for (TreeNode* walk = root; walk != nullptr; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    FieldValue* value = FieldValue::Of(node);
    UniString text;
    if (value == nullptr || value->GetText(node, &text) != STATUS_OK) continue;
    const uni_char* name = node->GetNameText();
    // A text area's value keeps its line breaks: kept off the line ends.
    std::u16string line = std::u16string(name ? name : u"") + u"=" + text.CStr();
    for (char16_t& c : line) c = c == u'\n' ? u'\r' : c;
    out += line + u"\n";
  }
  return out;
}

void Run(const uint8_t* data, size_t size) {
  if (size < 1) return;
  // Bit 0 picks the mode and bit 1 the opening tag: a first byte of 2 is form mode with the tag, 1
  // is list mode without it.
  const bool list = (data[0] & 1) != 0;
  std::u16string seed =
      (data[0] & 2) ? u"<form xmlns='uuid:d10e4fd6-2c01-49e8-8f9d-0ab964387e32'>" : u"";
  for (size_t i = 1; i < size; ++i) seed += static_cast<char16_t>(data[i]);

  // Declared ahead of the feeder, whose state is given its address, so it is destroyed after the
  // feeder. It is set before Feed because the controls are made during that call.
  ValueEnvironment environment;
  tree_builder_test::TreeFeeder feeder;
  MarkupDocState& state = feeder.State();
  state.SetInsertionHooks(&state.DocumentHooks());
  state.SetEnvironment(&environment);
  feeder.Feed(tree_builder_test::Wide(kMarkup), false);
  MarkupNode* root = feeder.Root();
  XmlReaderParserMaker maker;
  document_test::KindPage xml(CONTENT_XML, &maker);
  xml.Load(u"<r/>", {});
  Page page(root, &xml.document);

  const std::u16string before = Values(root);
  SeedDataParser parser(&page, root->FindById(list ? u"l" : u"f"));
  parser.SetMode(list ? SeedDataParser::MODE_LIST : SeedDataParser::MODE_FORM);
  // Fed in three pieces, the last one closing the text.
  const size_t cut = seed.size() / 3;
  int32_t answer = parser.Feed(seed.data(), static_cast<int32_t>(cut), true);
  // Only an answer of 0 asks for more text. Any other answer from the first call is final and goes
  // straight to the check below. A seed of 10 units is cut into 3 and 7.
  if (answer == 0)
    answer = parser.Feed(seed.data() + cut, static_cast<int32_t>(seed.size() - cut), false);
  // Malformed text must end as finished too; running out of memory is the one error allowed.
  fuzz::Check(answer == SeedDataParser::FEED_FINISHED || answer == STATUS_NO_MEMORY.Value());

  const std::u16string after = Values(root);
  if (list) {
    fuzz::Check(after == before);
    return;
  }
  // Line by line: a changed control is one the seed names.
  size_t a = 0, b = 0;
  // Values ends each line with a line feed, so both finds succeed while the positions are inside
  // the strings.
  while (a < before.size() && b < after.size()) {
    const size_t end_a = before.find(u'\n', a);
    const size_t end_b = after.find(u'\n', b);
    const std::u16string_view line_a(before.data() + a, end_a - a);
    const std::u16string_view line_b(after.data() + b, end_b - b);
    const std::u16string_view name = line_a.substr(0, line_a.find(u'='));
    // Equal names show that both lines belong to the same control before their values are
    // compared.
    fuzz::Check(line_b.substr(0, line_b.find(u'=')) == name);
    // If "a=1" becomes "a=9", the seed must hold "a" somewhere in its text. A change to "up" fails
    // even when the seed names it.
    if (line_a != line_b) fuzz::Check(name != u"up" && seed.find(name) != std::u16string::npos);
    a = end_a + 1;
    b = end_b + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    Run(data, size);
    // Run has returned, so its tree and parser are gone before the modules are destroyed. The
    // block then ends the life of markup before the core itself is deleted.
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
