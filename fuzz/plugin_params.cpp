// Random parameter lists of embed and object elements and random class ids
// through the plug-in and ActiveX contents, over hosts that check what they
// are given: a class id is accepted only in its two written forms and comes
// out braced; a control is made only for a class the permission list names
// in the asked mode; a plug-in always gets the laid-out WIDTH and HEIGHT
// and runs windowless only when WINDOWLESS or Flash's WMODE asks; and the
// contents give the budget back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/replaced/plugin_content_host.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Bytes;

// The one class the permission list knows, in the braced form of 38 characters. FindClass compares
// with it exactly, so the same id in lower case is not listed.
constexpr char16_t LISTED[] = u"{D27CDB6E-AE6D-11CF-96B8-444553540000}";

std::u16string ToText(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

bool Dash(char16_t c) { return c == u'-'; }

// Folds ASCII letters only; any other character must match exactly.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A plug-in that accepts every call; its one demand is that the window never gets a negative size.
class Instance : public PluginInstance {
 public:
  Status StartStream(std::u16string_view) override { return STATUS_OK; }
  Status SetStreamInfo(std::u16string_view, std::u16string_view) override { return STATUS_OK; }
  void SetWindowRect(int32_t, int32_t, int32_t width, int32_t height, bool) override {
    fuzz::Check(width >= 0 && height >= 0);
  }
  void Move(int32_t, int32_t) override {}
  void RequestRepaint(int32_t) override {}
};

class Control : public ActiveXHost {
 public:
  Status AddParameter(std::u16string_view, std::u16string_view) override { return STATUS_OK; }
  Status SetClassId(std::u16string_view id) override {
    // Only the braced form reaches the host.
    fuzz::Check(id.size() == 38 && id[0] == u'{' && id[37] == u'}');
    class_id.assign(id);
    return STATUS_OK;
  }
  Status SetBaseUrl(std::u16string_view) override { return STATUS_OK; }
  // The view points into class_id, so it holds only while this control lives and its id is
  // unchanged.
  std::u16string_view GetClassId() override { return class_id; }
  int32_t CreateControl() override {
    // Counts controls really created, not hosts handed out: a host that is made and then given up
    // before this call leaves the count alone.
    ++*made;
    return 0;
  }
  bool HasControlWindow() override { return false; }
  int32_t CreateControlInWindow(NativeChildWindow*, int32_t, int32_t, int32_t) override {
    return 0;
  }
  void DestroyControl() override {}
  std::u16string class_id;
  // Points at Plugins::controls, set by CreateActiveXHost before the host is handed over;
  // CreateControl writes through it without a test, so the Plugins object must outlive its
  // controls.
  int* made = nullptr;
};

// Stands for the plug-in side and keeps what it was asked, so that Run can compare the request
// with the element's parameters afterwards.
class Plugins : public PluginHost {
 public:
  Status CreateInstance(const PluginInstanceRequest& request, PluginListener*,
                        Own<PluginInstance>* out) override {
    // Only the latest request is kept. The texts are copied into strings of their own, so they can
    // still be read after the request is gone, and a null value is stored as an empty one.
    params.clear();
    for (int32_t i = 0; i < request.count; ++i)
      params.emplace_back(request.names[i], request.values[i] ? request.values[i] : u"");
    type.assign(request.mime_type);
    *out = MakeOwn<Instance>();
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  void DestroyInstance(Own<PluginInstance>) override {}
  Status CreateActiveXHost(Own<ActiveXHost>* out) override {
    Own<Control> control = MakeOwn<Control>();
    if (!control) return STATUS_NO_MEMORY;
    control->made = &controls;
    *out = std::move(control);
    return STATUS_OK;
  }
  std::vector<std::pair<std::u16string, std::u16string>> params;
  std::u16string type;
  int controls = 0;
};

class Permissions : public ActiveXPermissionList {
 public:
  // For an unlisted class the answer is false and found is left unwritten.
  bool FindClass(std::u16string_view id, uint32_t* found) override {
    if (id != LISTED) return false;
    *found = modes;
    return true;
  }
  // Matches the lower-case name only; every other name, the upper-case type among them, gives an
  // empty view, meaning no class.
  std::u16string_view ClassForName(std::u16string_view name) override {
    return name == u"application/x-shockwave-flash" ? std::u16string_view(LISTED)
                                                    : std::u16string_view();
  }
  // One bit for each permitted mode. Run sets it from the low three bits of an input byte, so 5
  // permits modes 1 and 4 but not 2.
  uint32_t modes = 0;
};

// Sends every type to a plug-in, so that whether one is made does not hang on the type the input
// picked.
class Handlers : public MimeActionSource {
 public:
  int32_t DetermineAction(std::u16string_view, std::u16string_view, UniString* handler) override {
    (void)handler->Set(u"npplugin.dll");
    return PLUGIN_ACTION_PLUGIN;
  }
  Status TypeForExtension(std::u16string_view, UniString*) override { return STATUS_OK; }
};

class Document : public PluginDocumentHost {
 public:
  bool PluginsEnabled() override { return true; }
  bool ScriptingEnabled() override { return true; }
  bool WindowBarsPlugins() override { return false; }
  bool IsBeingDiscarded() override { return true; }
  bool IsFullPagePluginDocument() override { return false; }
  bool BackgroundSoundsEnabled() override { return false; }
  Status ResolveUrl(std::u16string_view text, UniString* out) override {
    return out->Set(text.data(), static_cast<int>(text.size()));
  }
  Status GetBaseUrl(UniString* out) override { return out->Set(u"http://fuzz/"); }
  Status GetDataUrl(MarkupNode*, UniString* out) override { return out->Set(u"http://fuzz/a"); }
  // Reports every URL as loaded, so no content has to wait for data; the other facts keep the
  // values the caller gave them.
  Status GetUrlFacts(std::u16string_view, PluginUrlFacts* out) override {
    out->load_state = PLUGIN_URL_LOADED;
    return STATUS_OK;
  }
  Status GetFinalTarget(std::u16string_view url, UniString* out) override {
    return out->Set(url.data(), static_cast<int>(url.size()));
  }
  Status MoveToDiskCache(std::u16string_view, UniString*) override { return STATUS_OK; }
  void RemoveInlineLoad(MarkupNode*) override {}
  Status RegisterScriptablePlugin(MarkupNode*) override { return STATUS_OK; }
  void SetStatusMessage(std::u16string_view) override {}
  bool HasView() override { return true; }
  void GetScrollPosition(int32_t* x, int32_t* y) override { *x = *y = 0; }
  int32_t CreatePluginWindow(NativeChildWindow** out, int32_t, int32_t, int32_t, int32_t,
                             bool made_windowless) override {
    // Remembered so that Run can compare the kind of window asked for with what the parameters
    // say.
    windowless = made_windowless;
    *out = reinterpret_cast<NativeChildWindow*>(&window);
    return 0;
  }
  void ShowPluginWindow(NativeChildWindow*, bool) override {}
  void MovePluginWindow(NativeChildWindow*, int32_t, int32_t, int32_t, int32_t, bool) override {}
  void SetPluginWindowDetached(NativeChildWindow*, bool) override {}
  void DestroyPluginWindow(NativeChildWindow*) override {}
  void AddScrollListener(PluginScrollListener*) override {}
  void RemoveScrollListener(PluginScrollListener*) override {}
  void Invalidate(const PluginBox&) override {}
  void ClearRect(const PluginBox&) override {}
  void DrawRect(const PluginBox&) override {}
  void DrawAltTextBox(const PluginBox&, std::u16string_view) override {}
  bool windowless = false;
  // Only its address is used, as a window handle that is not null; nothing here reads it as a
  // window.
  char window = 0;
};

// The element's box as the contents ask it: no borders or paddings.
class Side : public ContentBoxSide {
 public:
  Side() {
    style.Reset(nullptr, nullptr, false);
    style.width = ComputedStyle::AUTO_16;
    style.height = ComputedStyle::AUTO_32;
  }
  MarkupNode* GetElement() noexcept override { return element; }
  const ComputedStyle* GetStyle() noexcept override { return &style; }
  int32_t ReflowChildren(CascadeNode*, LayoutContext*, MarkupNode*, int32_t) noexcept override {
    return CONTENT_DONE;
  }
  ComputedStyle style;
  // Not owned: Run points it at the element under test and deletes that element itself, after the
  // side is gone.
  MarkupNode* element = nullptr;
};

// A text from a few meaningful ones, or the input's bytes.
std::u16string Word(Bytes* in) {
  static const char16_t* const WORDS[] = {u"width",
                                          u"HEIGHT",
                                          u"wmode",
                                          u"WindowLess",
                                          u"type",
                                          u"src",
                                          u"classid",
                                          u"data",
                                          u"transparent",
                                          u"Opaque",
                                          u"window",
                                          u"TRUE",
                                          u"application/x-shockwave-flash",
                                          u"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000",
                                          u"CLSID:{D27CDB6E-AE6D-11CF-96B8-444553540000}",
                                          u"D27CDB6E-AE6D-11CF-96B8-444553540000",
                                          u"pluginspage",
                                          u""};
  // Two picks in three take a listed word, since names such as WMODE or a whole class id would
  // hardly ever come out of raw bytes.
  if (in->Pick(3) != 0) return WORDS[in->Pick(sizeof WORDS / sizeof *WORDS)];
  std::u16string text;
  // Lengths run up to 47, so both class id lengths, 36 and 38, can come up.
  const int length = in->Pick(48);
  for (int i = 0; i < length; ++i) {
    const uint8_t b = in->Byte();
    // Every byte divisible by five becomes a dash, which gives free text a chance of dashes where
    // a class id has them: 10 gives a dash, 66 gives B. Zero is divisible too, so the text never
    // holds a null character.
    text += b % 5 == 0 ? u'-' : static_cast<char16_t>(b == 0 ? u'x' : b);
  }
  return text;
}

// Works out from the shape alone whether the id should be accepted, then compares. Only length,
// braces and dashes count, not whether the rest are hex digits. The listed words with a clsid
// prefix have 42 or 44 characters and so must be refused here.
void CheckClassId(const std::u16string& text) {
  char16_t braced[38];
  const bool accepted = ActiveXContent::CanonicalClassId(text, braced);
  // The opening brace moves each dash one place on from the short form: 8, 13, 18 and 23 become 9,
  // 14, 19 and 24. The size comes first in both tests, so no index passes the end of a shorter
  // text.
  const bool long_form = text.size() == 38 && text[0] == u'{' && text[37] == u'}' &&
                         Dash(text[9]) && Dash(text[14]) && Dash(text[19]) && Dash(text[24]);
  const bool short_form =
      text.size() == 36 && Dash(text[8]) && Dash(text[13]) && Dash(text[18]) && Dash(text[23]);
  fuzz::Check(accepted == (long_form || short_form));
  if (!accepted) return;
  char16_t again[38];
  // The braced form is itself a valid input and must come back unchanged. The array has no
  // terminator, hence the explicit length of 38.
  fuzz::Check(ActiveXContent::CanonicalClassId(std::u16string_view(braced, 38), again));
  fuzz::Check(std::u16string_view(braced, 38) == std::u16string_view(again, 38));
}

// Takes its choices from the input in a fixed order, so adding or moving a read changes what every
// saved input means from there on.
void Run(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  Plugins plugins;
  Permissions permissions;
  permissions.modes = in.Byte() & 7;
  Handlers handlers;
  Document document;
  PluginServices services;
  // The services hold plain pointers to the locals above, which is why they are replaced by empty
  // ones before Run returns.
  services.plugins = &plugins;
  services.permissions = &permissions;
  services.handlers = &handlers;
  services.document = &document;
  SetPluginServices(services);

  const std::u16string class_text = Word(&in);
  CheckClassId(class_text);

  MarkupNode* element = MarkupNode::Create();
  fuzz::Check(element != nullptr);
  element->SetType(in.Pick(2) ? HTML_ELEMENT_EMBED : HTML_ELEMENT_OBJECT);
  element->SetNamespaceIndex(XML_NS_INDEX_HTML);
  std::vector<std::pair<std::u16string, std::u16string>> params;
  const int count = in.Pick(8);
  for (int i = 0; i < count; ++i) {
    std::u16string name = Word(&in);
    std::u16string value = Word(&in);
    // All pairs are gathered before any token is made, because the tokens point into these strings
    // and a growing vector could move them.
    params.emplace_back(std::move(name), std::move(value));
  }
  Own<ParamList> list = ParamList::Create(count);
  fuzz::Check(list != nullptr);
  for (const auto& [name, value] : params) {
    TokenAttribute token;
    token.code = 1;
    token.name = name.data();
    token.name_length = static_cast<int32_t>(name.size());
    token.value = value.data();
    token.value_length = static_cast<int32_t>(value.size());
    fuzz::Check(list->Append(false, element->Type(), token) == STATUS_OK);
  }
  // The list leaves its owner here and travels as a plain number, so from this call on the
  // element's attribute stands for it. An answer below zero would mean it was not stored.
  fuzz::Check(element->SetAttribute(ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST,
                                    reinterpret_cast<uintptr_t>(list.release()), true,
                                    ATTR_GROUP_MARKUP, true, false, false, true, false) >= 0);
  static const char16_t* const TYPES[] = {u"application/x-shockwave-flash",
                                          u"APPLICATION/X-SHOCKWAVE-FLASH", u"video/x-other"};
  // A pick of 3 leaves the element without a TYPE, so the contents must find the type elsewhere or
  // do without. The upper-case entry tries the comparisons that ignore case.
  if (const int pick = in.Pick(4); pick < 3) {
    const std::u16string_view type = TYPES[pick];
    // The attribute gets a block of its own with room for the terminator, since the entries of
    // TYPES are constants that could not be freed.
    auto* copy = static_cast<uni_char*>(CoreAlloc((type.size() + 1) * sizeof(uni_char)));
    fuzz::Check(copy != nullptr);
    std::copy(type.begin(), type.end(), copy);
    copy[type.size()] = 0;
    fuzz::Check(element->SetAttribute(HTML_ATTRIBUTE_TYPE, ATTR_STRING,
                                      reinterpret_cast<uintptr_t>(copy), true, XML_NS_INDEX_HTML,
                                      false, false, false, true, false) >= 0);
  }
  // Taken once the element and its attributes are complete, so that only what the two contents
  // below use can make a difference.
  const int32_t used = DocMemoryBudget::Current()->Used();

  {
    const int32_t mode = 1 << in.Pick(4);  // 8 is no mode at all
    Own<ActiveXContent> control = MakeOwn<ActiveXContent>();
    fuzz::Check(control != nullptr);
    const int before = plugins.controls;
    const int32_t answer = control->Init(element, mode, class_text);
    // A changed count means that CreateControl ran, which is allowed only for the listed class in
    // a permitted mode: with modes 5 and mode 2 the count must stay as it was. Mode 8 shares no
    // bit with modes, so it must never make a control.
    if (plugins.controls != before) {
      fuzz::Check(answer == 0);
      fuzz::Check(control->GetHost()->GetClassId() == LISTED);
      fuzz::Check((permissions.modes & static_cast<uint32_t>(mode)) != 0);
    } else {
      // Without a control, Init must give one of these two refusals; an answer of 0 here would
      // claim a success that the host never saw.
      fuzz::Check(answer == -9 || answer == -2);
    }
  }

  {
    // Zero width comes up often on purpose, as the edge case of the layout. Otherwise the width
    // goes up to 1785 and the height up to 765.
    const int32_t width = in.Pick(2) ? in.Byte() * 7 : 0;
    const int32_t height = in.Byte() * 3;
    // Declared before the plug-in content, so it is destroyed after it and the pointer given to
    // SetBoxSide stays good for the content's whole life.
    Side side;
    side.element = element;
    Own<PluginContent> plugin = MakeOwn<PluginContent>();
    fuzz::Check(plugin != nullptr);
    plugin->SetBoxSide(&side);
    // Must answer 0 whether or not a plug-in came of it; HasInstance tells the two apart.
    fuzz::Check(plugin->CreateInstance(width, height) == 0);
    if (plugin->HasInstance()) {
      bool asks_windowless = false;
      // Judged by the type the host was given, not by the element's attribute, because the content
      // may have taken the type from a parameter.
      const bool flash = EqualsNoCase(plugins.type, u"application/x-shockwave-flash");
      for (const auto& [name, value] : plugins.params) {
        // The author's sizes never reach the plug-in.
        if (EqualsNoCase(name, u"WIDTH")) fuzz::Check(value == ToText(width));
        // Every pair is looked at, so an author's HEIGHT left in beside the laid-out one fails
        // too, unless its text is the same. An input byte of 100 must arrive as 300.
        if (EqualsNoCase(name, u"HEIGHT")) fuzz::Check(value == ToText(height));
        // One asking pair is enough, and no later pair takes it back, so WINDOWLESS given as TRUE
        // and then as something else still counts.
        if (EqualsNoCase(name, u"WINDOWLESS") && EqualsNoCase(value, u"TRUE"))
          asks_windowless = true;
        // WMODE counts for this one type only; for another type the same pair must leave the
        // plug-in windowed.
        if (flash && EqualsNoCase(name, u"WMODE") &&
            (EqualsNoCase(value, u"TRANSPARENT") || EqualsNoCase(value, u"OPAQUE")))
          asks_windowless = true;
      }
      // The window the document was asked for and the content's own flag must both agree with the
      // parameters, so neither can drift from the other.
      fuzz::Check(document.windowless == asks_windowless);
      fuzz::Check(((plugin->GetPluginFlags() & PluginContent::FLAG_WINDOWLESS) != 0) ==
                  asks_windowless);
    }
    // Done while the side and the services are still in place, and before the content is
    // destroyed, so that the instance is seen to go by this call and not by the destructor.
    plugin->Deactivate(nullptr);
    fuzz::Check(!plugin->HasInstance());
  }
  // Compared after both contents are gone but before the element is deleted, so whatever the
  // element holds counts on both sides.
  fuzz::Check(DocMemoryBudget::Current()->Used() == used);
  MarkupNode::DeleteSubtree(element);
  SetPluginServices(PluginServices());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  {
    // The module lives in an inner block: DestroyModules runs while it still exists, and it is
    // gone before the core is deleted.
    MarkupModule markup;
    fuzz::Check(g_core.InstallModule(MarkupModule::SLOT, &markup).IsOk());
    // The module is installed first, since starting the modules covers those the core already has.
    // The frame turns a failure raised during the start into a status.
    fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
    // Returns with its nodes and contents already destroyed, so nothing of them is left when the
    // modules stop.
    Run(data, size);
    g_core.DestroyModules();
  }
  Core::Delete();
  return 0;
}
