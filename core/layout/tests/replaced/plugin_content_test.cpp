// Plug-in and ActiveX contents over recording hosts: the plug-in host, the
// control hosts it makes, the permission list, the MIME handler list, the
// sound output and the document with its view. Class ids in both written
// forms, the permission rule, the parameters the control and the plug-in
// get, windowless plug-ins, background sounds, the missing-plug-in
// placeholder and its message, and memory failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/language/language_module.h"
#include "core/base/memory/own.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/names/markup_codes.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/replaced/plugin_content_host.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/tests/layout_doubles.h"
#include "core/layout/tests/layout_fixture.h"
#include "core/layout/tests/replaced/replaced_fixture.h"

// Found by argument lookup, so beside the type.
inline bool operator==(const PluginBox& a, const PluginBox& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

namespace layout_test {
namespace {

using Params = std::vector<std::pair<std::u16string, std::u16string>>;

// Set while allocations are made to fail: the doubles then record nothing,
// so that only the code under test meets the failures.
bool g_quiet = false;

std::u16string Text(std::u16string_view text) { return std::u16string(text); }

// Keeps what the content tells its plug-in, in call order. Tests mostly look at the last entry,
// since a window may be placed several times.
class RecordingInstance : public PluginInstance {
 public:
  Status StartStream(std::u16string_view url) override {
    if (g_quiet) return STATUS_OK;
    streams.push_back(Text(url));
    return STATUS_OK;
  }
  Status SetStreamInfo(std::u16string_view url, std::u16string_view type) override {
    if (!g_quiet) stream_infos.emplace_back(Text(url), Text(type));
    return STATUS_OK;
  }
  // rects and visibles grow together, so the same index in both describes one call.
  void SetWindowRect(int32_t x, int32_t y, int32_t w, int32_t h, bool visible) override {
    if (g_quiet) return;
    rects.push_back({x, y, w, h});
    visibles.push_back(visible);
  }
  // A move carries no size; the zeros let it be compared as a PluginBox.
  void Move(int32_t x, int32_t y) override { moves.push_back({x, y, 0, 0}); }
  void RequestRepaint(int32_t how) override { repaints.push_back(how); }

  std::vector<std::u16string> streams;
  Params stream_infos;
  std::vector<PluginBox> rects;
  std::vector<bool> visibles;
  std::vector<PluginBox> moves;
  std::vector<int32_t> repaints;
};

// The calls a control host receives, kept for comparison. Parameters stay in the order given,
// which the tests check, and the class id can be read back by the content as well as by the tests.
class RecordingActiveXHost : public ActiveXHost {
 public:
  Status AddParameter(std::u16string_view name, std::u16string_view value) override {
    // A one-byte allocation, freed on return, gives the memory sweep a place to fail in this call
    // although nothing is recorded while g_quiet is set.
    Own<char> charge = MakeOwn<char>();  // the host copies what it is given
    if (!charge) return STATUS_NO_MEMORY;
    if (!g_quiet) params.emplace_back(Text(name), Text(value));
    return STATUS_OK;
  }
  Status SetClassId(std::u16string_view id) override {
    // A fixed array needs no allocation, so the id is kept even during a memory sweep. Longer ids
    // are cut at 64; the braced form takes 38.
    class_length = std::min<size_t>(id.size(), 64);
    std::copy(id.begin(), id.begin() + class_length, class_text);
    return STATUS_OK;
  }
  Status SetBaseUrl(std::u16string_view url) override {
    if (!g_quiet) base = Text(url);
    return STATUS_OK;
  }
  // The view points into class_text, so it is good while this host lives and until the next
  // SetClassId.
  std::u16string_view GetClassId() override { return {class_text, class_length}; }
  int32_t CreateControl() override {
    ++controls;
    return 0;
  }
  bool HasControlWindow() override { return false; }
  int32_t CreateControlInWindow(NativeChildWindow* window, int32_t w, int32_t h,
                                int32_t mode) override {
    in_window = window;
    in_window_size = {0, 0, w, h};
    in_window_mode = mode;
    return 0;
  }
  void DestroyControl() override { ++destroyed; }

  Params params;
  char16_t class_text[64] = {};
  size_t class_length = 0;
  std::u16string base;
  int32_t controls = 0;
  NativeChildWindow* in_window = nullptr;
  PluginBox in_window_size;
  int32_t in_window_mode = 0;
  int32_t destroyed = 0;
};

// Hands out recording instances and control hosts, and keeps plain pointers to the latest of each.
// The contents own them, so a pointer here is good for as long as its content holds the object.
class RecordingPluginHost : public PluginHost {
 public:
  Status CreateInstance(const PluginInstanceRequest& request, PluginListener* listener,
                        Own<PluginInstance>* out) override {
    // Counted before anything can fail, so creations tells how often the content tried, not how
    // often it succeeded.
    ++creations;
    listener_ = listener;
    if (!g_quiet) Record(request);
    // Success with an empty result is how a plug-in refuses to run; the content must tell it apart
    // from an error.
    if (!makes_instance) return STATUS_OK;
    Own<RecordingInstance> made = MakeOwn<RecordingInstance>();
    if (!made) return STATUS_NO_MEMORY;
    instance = made.get();
    *out = std::move(made);
    return STATUS_OK;
  }
  // Keeps the last request alone. The strings are copied, as the request's pointers need not
  // outlive the call, and a null value is stored as empty text.
  void Record(const PluginInstanceRequest& request) {
    library = Text(request.library);
    window = request.window;
    embedding_mode = request.embedding_mode;
    type = Text(request.mime_type);
    params.clear();
    for (int32_t i = 0; i < request.count; ++i)
      params.emplace_back(request.names[i], request.values[i] ? request.values[i] : u"");
  }
  // The instance is taken by value and so freed on return. The plain pointer is dropped if it
  // named this one; a later instance made by another content stays reachable.
  void DestroyInstance(Own<PluginInstance> gone) override {
    if (gone.get() == instance) instance = nullptr;
    ++destroyed;
  }
  // The pointer is not cleared when a content gives its control host up, so read activex after an
  // Init that answered 0.
  Status CreateActiveXHost(Own<ActiveXHost>* out) override {
    Own<RecordingActiveXHost> made = MakeOwn<RecordingActiveXHost>();
    if (!made) return STATUS_NO_MEMORY;
    activex = made.get();
    *out = std::move(made);
    return STATUS_OK;
  }
  // Param value as the plug-in got it; "(none)" when absent.
  std::u16string Param(const char16_t* name) const {
    // Names are compared exactly, so a test also learns the spelling the plug-in got: "WIDTH" and
    // "height" stay as the source wrote them.
    for (const auto& [n, v] : params)
      if (n == name) return v;
    return u"(none)";
  }

  bool makes_instance = true;
  std::u16string library;
  NativeChildWindow* window = nullptr;
  int32_t embedding_mode = 0;
  std::u16string type;
  Params params;
  PluginListener* listener_ = nullptr;
  int32_t creations = 0;
  int32_t destroyed = 0;
  RecordingInstance* instance = nullptr;
  RecordingActiveXHost* activex = nullptr;
};

// The maps compare through std::less<>, so a lookup takes the view as it is and builds no string;
// otherwise the doubles would allocate during a memory sweep.
class PermissionDouble : public ActiveXPermissionList {
 public:
  // For an unlisted class modes is left untouched, so the caller has to go by the return value.
  bool FindClass(std::u16string_view id, uint32_t* modes) override {
    if (!g_quiet) asked.push_back(Text(id));
    auto found = classes.find(id);
    if (found == classes.end()) return false;
    *modes = found->second;
    return true;
  }
  // The view points into the map and holds while the entry stays there; an empty one means that no
  // class is listed.
  std::u16string_view ClassForName(std::u16string_view name) override {
    auto found = names.find(name);
    return found == names.end() ? std::u16string_view() : std::u16string_view(found->second);
  }
  std::map<std::u16string, uint32_t, std::less<>> classes;
  std::map<std::u16string, std::u16string, std::less<>> names;
  std::vector<std::u16string> asked;
};

// Decides by MIME type alone; the URL is ignored. asked keeps the types in the order they were
// looked up.
class HandlerDouble : public MimeActionSource {
 public:
  struct Answer {
    int32_t action;
    std::u16string handler;
  };
  int32_t DetermineAction(std::u16string_view, std::u16string_view type,
                          UniString* handler) override {
    if (!g_quiet) asked.push_back(Text(type));
    auto found = answers.find(type);
    // An unlisted type gets the fallback action and no handler name.
    if (found == answers.end()) return fallback_action;
    if (!found->second.handler.empty()) (void)handler->Set(found->second.handler.c_str());
    return found->second.action;
  }
  // No extension type leaves the result as it was and still answers STATUS_OK: an unknown type is
  // no error.
  Status TypeForExtension(std::u16string_view, UniString* type) override {
    return extension_type.empty() ? STATUS_OK : type->Set(extension_type.c_str());
  }
  std::map<std::u16string, Answer, std::less<>> answers;
  int32_t fallback_action = PLUGIN_ACTION_NONE;
  std::u16string extension_type;
  std::vector<std::u16string> asked;
};

// Writes a play as one line of kind, file and repeat count, so a test compares plain strings.
class SoundDouble : public BackgroundSoundPlayer {
 public:
  void PlayWave(std::u16string_view file, int32_t repeat) override {
    if (g_quiet) return;
    // The count becomes a single digit, which holds for 0 to 9: a repeat of 1 ends the line in
    // "1".
    played.push_back(u"wave " + Text(file) + u" " + std::u16string(1, u'0' + repeat));
  }
  void PlayMidi(std::u16string_view file, int32_t repeat) override {
    if (g_quiet) return;
    played.push_back(u"midi " + Text(file) + u" " + std::u16string(1, u'0' + repeat));
  }
  std::vector<std::u16string> played;
};

// The document, its URLs and its view in one object. The first group of fields is set by a test to
// steer the content; the lists and counters further down record what the content asked for.
class DocumentDouble : public PluginDocumentHost {
 public:
  struct Window {
    PluginBox at;
    bool windowless;
  };
  bool PluginsEnabled() override { return plugins; }
  bool ScriptingEnabled() override { return scripting; }
  bool WindowBarsPlugins() override { return bars; }
  bool IsBeingDiscarded() override { return discarding; }
  bool IsFullPagePluginDocument() override { return full_page; }
  bool BackgroundSoundsEnabled() override { return sounds; }
  // Puts a fixed site prefix before the text, enough to show that a relative address was resolved.
  // Both steps may run out of memory, and the error goes up to the content.
  Status ResolveUrl(std::u16string_view text, UniString* out) override {
    RETURN_IF_ERROR(out->Set(u"http://site/"));
    return out->Append(text.data(), static_cast<int>(text.size()));
  }
  Status GetBaseUrl(UniString* out) override { return out->Set(u"http://site/"); }
  // An element without an entry leaves the result unset and answers STATUS_OK, as an element
  // without data does.
  Status GetDataUrl(MarkupNode* element, UniString* out) override {
    auto found = data_urls.find(element);
    return found == data_urls.end() ? STATUS_OK : out->Set(found->second.c_str());
  }
  // The load state and content code are filled in before the one step that can fail. An empty
  // url_type means the type is not known yet.
  Status GetUrlFacts(std::u16string_view, PluginUrlFacts* out) override {
    out->load_state = load_state;
    out->content_type = content_type;
    return url_type.empty() ? STATUS_OK : out->mime_type.Set(url_type.c_str());
  }
  // The added suffix shows in the recorded stream whether the content used the final target or the
  // URL it started from.
  Status GetFinalTarget(std::u16string_view url, UniString* out) override {
    RETURN_IF_ERROR(out->Set(url.data(), static_cast<int>(url.size())));
    return out->Append(u"#final");
  }
  // Without a cache file the result stays unset with STATUS_OK.
  Status MoveToDiskCache(std::u16string_view, UniString* file) override {
    return cache_file.empty() ? STATUS_OK : file->Set(cache_file.c_str());
  }
  void RemoveInlineLoad(MarkupNode*) override { ++removed_loads; }
  Status RegisterScriptablePlugin(MarkupNode*) override {
    ++registered;
    return STATUS_OK;
  }
  void SetStatusMessage(std::u16string_view text) override {
    if (!g_quiet) status = Text(text);
  }
  bool HasView() override { return true; }
  // One factor serves for positions and sizes, so a scale of 2 doubles all four numbers of a
  // window's box.
  int32_t ToScreen(int32_t value) override { return value * scale; }
  void GetScrollPosition(int32_t* x, int32_t* y) override {
    *x = scroll_x;
    *y = scroll_y;
  }
  // The handle is an address inside window_ids, picked by the number of windows recorded. It is
  // there to be compared and passed back, and is not a real window.
  int32_t CreatePluginWindow(NativeChildWindow** out, int32_t x, int32_t y, int32_t w, int32_t h,
                             bool windowless) override {
    if (window_answer != 0) return window_answer;
    if (!g_quiet) windows.push_back({{x, y, w, h}, windowless});
    *out = reinterpret_cast<NativeChildWindow*>(&window_ids[windows.size() % 8]);
    return 0;
  }
  void ShowPluginWindow(NativeChildWindow*, bool show) override {
    if (!g_quiet) shows.push_back(show);
  }
  // moves and move_positions share their index; the flag tells whether the position was to be set.
  void MovePluginWindow(NativeChildWindow*, int32_t x, int32_t y, int32_t w, int32_t h,
                        bool set_position) override {
    if (g_quiet) return;
    moves.push_back({x, y, w, h});
    move_positions.push_back(set_position);
  }
  void SetPluginWindowDetached(NativeChildWindow*, bool) override { ++detached; }
  void DestroyPluginWindow(NativeChildWindow*) override { ++destroyed_windows; }
  // There is one slot, taken by the latest listener. Removal empties it if the slot still holds
  // the same listener, so an older content going away does not unhook a newer one.
  void AddScrollListener(PluginScrollListener* listener) override { listener_ = listener; }
  void RemoveScrollListener(PluginScrollListener* listener) override {
    if (listener_ == listener) listener_ = nullptr;
  }
  void Invalidate(const PluginBox&) override {}
  void ClearRect(const PluginBox& box) override {
    if (!g_quiet) cleared.push_back(box);
  }
  void DrawRect(const PluginBox& box) override {
    if (!g_quiet) outlines.push_back(box);
  }
  void DrawAltTextBox(const PluginBox& box, std::u16string_view text) override {
    if (g_quiet) return;
    alt_boxes.push_back(box);
    alt_text = Text(text);
  }

  bool plugins = true;
  bool scripting = true;
  bool bars = false;
  bool discarding = false;
  bool full_page = false;
  bool sounds = true;
  int32_t load_state = PLUGIN_URL_LOADED;
  int32_t content_type = 0;
  std::u16string url_type;
  std::u16string cache_file;
  std::map<MarkupNode*, std::u16string> data_urls;
  int32_t scale = 1;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  int32_t window_answer = 0;
  char window_ids[8] = {};
  std::vector<Window> windows;
  std::vector<bool> shows;
  std::vector<PluginBox> moves;
  std::vector<bool> move_positions;
  int32_t detached = 0;
  int32_t destroyed_windows = 0;
  PluginScrollListener* listener_ = nullptr;
  std::vector<PluginBox> cleared;
  std::vector<PluginBox> outlines;
  std::vector<PluginBox> alt_boxes;
  std::u16string alt_text;
  std::u16string status;
  int32_t removed_loads = 0;
  int32_t registered = 0;
};

// Braced, the form the permission list is keyed by: 38 characters against the 36 of the bare form
// below.
constexpr char16_t FLASH_CLASS[] = u"{D27CDB6E-AE6D-11CF-96B8-444553540000}";
constexpr char16_t FLASH_CLASS_BARE[] = u"D27CDB6E-AE6D-11CF-96B8-444553540000";

// Contents reach all the doubles through the installed PluginServices. Tests change the doubles'
// fields, drive a content through its calls, and read back what was recorded.
class PluginContentTest : public TextsLayoutFixture {
 protected:
  void SetUp() override {
    TextsLayoutFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be asked
    // for here before going on.
    if (HasFatalFailure()) return;
    context_.document = &page_;
    Install();
  }
  void TearDown() override {
    // Empty services replace the installed pointers, which would otherwise outlive the members
    // they point at.
    SetPluginServices(PluginServices());
    LayoutFixture::TearDown();
  }
  // Apart from SetUp, a test calls this to bring back services it has taken away.
  void Install() {
    PluginServices services;
    services.plugins = &plugins_;
    services.permissions = &permissions_;
    services.handlers = &handlers_;
    services.sounds = &sounds_;
    services.document = &document_;
    SetPluginServices(services);
  }
  // The element's parameter list as the source wrote it.
  void SetParams(MarkupNode* element, const Params& params) {
    Own<ParamList> list = ParamList::Create(static_cast<int32_t>(params.size()));
    ASSERT_NE(list, nullptr);
    for (const auto& [name, value] : params) {
      // The token points into the strings of params, with lengths beside the pointers.
      TokenAttribute token;
      token.code = 1;
      token.name = name.data();
      token.name_length = static_cast<int32_t>(name.size());
      token.value = value.data();
      token.value_length = static_cast<int32_t>(value.size());
      ASSERT_EQ(list->Append(false, element->Type(), token), STATUS_OK);
    }
    // release hands the list over to the element; the fixture must not free it afterwards.
    ASSERT_GE(element->SetAttribute(ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST,
                                    reinterpret_cast<uintptr_t>(list.release()), true,
                                    ATTR_GROUP_MARKUP, true, false, false, true, false),
              0);
  }
  void SetText(MarkupNode* element, int32_t code, const char16_t* text) {
    const size_t length = std::char_traits<char16_t>::length(text);
    // The text is copied with its closing zero into core memory, since the element takes it over;
    // a literal could not be freed.
    auto* copy = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
    std::copy(text, text + length + 1, copy);
    ASSERT_GE(element->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true,
                                    XML_NS_INDEX_HTML, false, false, false, true, false),
              0);
  }
  // An embed of the type (none when null) with its source parameters.
  MarkupNode* Embed(const char16_t* type, Params params) {
    // Two inserts at the front give the order src, type, then the caller's own parameters. The
    // type goes in twice, as the attribute and as a source parameter, as a parsed embed would have
    // it.
    MarkupNode* embed = Element(HTML_ELEMENT_EMBED);
    if (type) {
      SetText(embed, HTML_ATTRIBUTE_TYPE, type);
      params.insert(params.begin(), {u"type", type});
    }
    params.insert(params.begin(), {u"src", u"movie.swf"});
    SetParams(embed, params);
    document_.data_urls[embed] = u"http://site/movie.swf";
    return embed;
  }
  // side_ is shared: making a second content points it at the new element for the first one as
  // well. A failed allocation comes back as null for the memory sweeps to handle.
  template <class Content>
  Own<Content> Make(MarkupNode* element) {
    Own<Content> content = MakeOwn<Content>();
    if (!content) return content;
    side_.element = element;
    content->SetBoxSide(&side_);
    return content;
  }
  // Registers a plug-in library for the Flash type. Tests that leave it out get the
  // missing-plug-in path.
  void HandleFlash() {
    handlers_.answers[u"application/x-shockwave-flash"] = {PLUGIN_ACTION_PLUGIN, u"npswf.dll"};
  }

  RecordingPluginHost plugins_;
  PermissionDouble permissions_;
  HandlerDouble handlers_;
  SoundDouble sounds_;
  DocumentDouble document_;
  ReplacedSide side_;
  PageDocumentDouble page_;
  LayoutContext context_{nullptr};
};

// Braces or none name the same control; other lengths and a missing brace
// name none.
TEST_F(PluginContentTest, ClassIdFormsNameTheSameControlOrNone) {
  // Listed in braces alone, so the bare and the CLSID: forms run only if Init turns them into the
  // braced form before asking.
  permissions_.classes[FLASH_CLASS] = ACTIVEX_MODE_CLASS;
  // The refused rows each break one rule: a length of 37, a wrong last character in 38, or a
  // letter where the first dash belongs in 36.
  struct Row {
    const char16_t* written;
    bool runs;
  };
  const Row rows[] = {
      {u"{D27CDB6E-AE6D-11CF-96B8-444553540000}", true},
      {u"D27CDB6E-AE6D-11CF-96B8-444553540000", true},
      {u"CLSID:D27CDB6E-AE6D-11CF-96B8-444553540000", true},
      {u"{D27CDB6E-AE6D-11CF-96B8-444553540000", false},   // 37 characters
      {u"{D27CDB6E-AE6D-11CF-96B8-444553540000)", false},  // no closing brace
      {u"D27CDB6E-AE6D-11CF-96B8-4445535400001", false},   // 37 without braces
      {u"D27CDB6EAAE6D-11CF-96B8-444553540000", false},    // a dash missing
      {u"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(
        std::string(row.written, row.written + std::char_traits<char16_t>::length(row.written)));
    MarkupNode* object = Element(HTML_ELEMENT_OBJECT);
    Own<ActiveXContent> content = Make<ActiveXContent>(object);
    ASSERT_NE(content, nullptr);
    const int32_t answer = content->Init(object, ACTIVEX_MODE_CLASS, row.written);
    // A refusal is -9, which differs from the -2 of a memory failure.
    EXPECT_EQ(answer, row.runs ? 0 : -9);
    // A refused control's host is gone; a running one was made once.
    ASSERT_EQ(content->GetHost() != nullptr, row.runs);
    if (!row.runs) continue;
    EXPECT_EQ(plugins_.activex->controls, 1);
    // Whatever form was written, the control host is given the braced one.
    EXPECT_EQ(plugins_.activex->GetClassId(), FLASH_CLASS);
  }
}

// The permission list decides every mode; a class it does not name runs in
// none, and without a list or a plug-in host nothing runs.
TEST_F(PluginContentTest, ThePermissionListDecidesAndUnknownClassesNeverRun) {
  // The modes are bits: this class may run by type or by class id, so the source mode in the third
  // row is refused though the class is listed.
  permissions_.classes[FLASH_CLASS] = ACTIVEX_MODE_TYPE | ACTIVEX_MODE_CLASS;
  struct Row {
    const char16_t* class_id;
    int32_t mode;
    int32_t answer;
  };
  const Row rows[] = {
      {FLASH_CLASS, ACTIVEX_MODE_CLASS, 0},
      {FLASH_CLASS, ACTIVEX_MODE_TYPE, 0},
      {FLASH_CLASS, ACTIVEX_MODE_SOURCE, -9},
      {u"{00000000-0000-0000-0000-000000000001}", ACTIVEX_MODE_CLASS, -9},
      {u"{00000000-0000-0000-0000-000000000001}", 8, -9},
  };
  for (const Row& row : rows) {
    MarkupNode* object = Element(HTML_ELEMENT_OBJECT);
    Own<ActiveXContent> content = Make<ActiveXContent>(object);
    EXPECT_EQ(content->Init(object, row.mode, row.class_id), row.answer);
    EXPECT_EQ(content->GetHost() != nullptr, row.answer == 0);
  }
  MarkupNode* object = Element(HTML_ELEMENT_OBJECT);
  PluginServices services = GetPluginServices();
  services.permissions = nullptr;
  SetPluginServices(services);
  // A missing list answers like a refusal, -9: without permissions the answer is no. A missing
  // plug-in host gives -2, before any list matters.
  EXPECT_EQ(MakeOwn<ActiveXContent>()->Init(object, ACTIVEX_MODE_CLASS, FLASH_CLASS), -9);
  services.plugins = nullptr;
  SetPluginServices(services);
  EXPECT_EQ(MakeOwn<ActiveXContent>()->Init(object, ACTIVEX_MODE_CLASS, FLASH_CLASS), -2);

  // The factory's default host asks the same list.
  Install();
  BoxFactoryHost defaults;
  // The factory asks with the bare id and the list holds the braced one, so its default host has
  // to convert as well.
  EXPECT_TRUE(defaults.IsActiveXClassAllowed(FLASH_CLASS_BARE));
  EXPECT_FALSE(defaults.IsActiveXClassAllowed(u"00000000-0000-0000-0000-000000000001"));
  Own<ActiveXContent> content = Make<ActiveXContent>(object);
  EXPECT_EQ(defaults.InitActiveX(content.get(), object, ACTIVEX_MODE_SOURCE, FLASH_CLASS_BARE),
            STATUS_NOT_SUPPORTED);
  // The content that was just refused is used again, so a refusal must leave it ready for another
  // Init.
  EXPECT_EQ(defaults.InitActiveX(content.get(), object, ACTIVEX_MODE_TYPE, FLASH_CLASS_BARE),
            STATUS_OK);
}

// The classid, else the listed class of the handler of the data or its type.
TEST_F(PluginContentTest, TheClassOfAnElementComesFromItsClassidOrItsHandler) {
  // A name in this list can be a plug-in library or a MIME type; the two entries cover one of
  // each.
  permissions_.names[u"npswf.dll"] = FLASH_CLASS;
  permissions_.names[u"video/x-thing"] = u"{11111111-2222-3333-4444-555555555555}";
  HandleFlash();
  handlers_.answers[u"video/x-thing"] = {3, u"viewer"};
  // The classid wins over the handler, and its text after the prefix is taken unchecked, so
  // "clsid:ABC" gives "ABC". A java: classid names no control, and the unknown type beside it has
  // no handler either, so the answer is empty.
  struct Row {
    const char16_t* classid;
    const char16_t* type;
    std::u16string_view expected;
  };
  const Row rows[] = {
      {u"clsid:ABC", u"application/x-shockwave-flash", u"ABC"},
      {nullptr, u"application/x-shockwave-flash", FLASH_CLASS},
      {nullptr, u"video/x-thing", u"{11111111-2222-3333-4444-555555555555}"},
      {u"java:thing", u"text/unknown", u""},
      {nullptr, nullptr, u""},
  };
  BoxFactoryHost defaults;
  for (const Row& row : rows) {
    MarkupNode* embed = Element(HTML_ELEMENT_EMBED);
    if (row.classid) SetText(embed, HTML_ATTRIBUTE_CLASSID, row.classid);
    if (row.type) SetText(embed, HTML_ATTRIBUTE_TYPE, row.type);
    EXPECT_EQ(defaults.FindActiveXClass(embed), row.expected);
  }
}

// The control gets the source attributes but WIDTH and HEIGHT, the params
// outside nested objects, and later the laid-out size; its window starts
// off-screen at that size.
TEST_F(PluginContentTest, TheControlGetsItsParametersAndTheLaidOutSize) {
  permissions_.classes[FLASH_CLASS] = ACTIVEX_MODE_CLASS;
  MarkupNode* object = Element(HTML_ELEMENT_OBJECT);
  // Mixed case on purpose: width and HEIGHT must both be left out, whatever their spelling.
  SetParams(object, {{u"classid", u"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000"},
                     {u"width", u"999"},
                     {u"HEIGHT", u"999"},
                     {u"quality", u"high"}});
  MarkupNode* param = Element(HTML_ELEMENT_PARAM, object);
  SetText(param, HTML_ATTRIBUTE_NAME, u"movie");
  SetText(param, HTML_ATTRIBUTE_VALUE, u"a.swf");
  // A param without a name has nothing to be passed under and is skipped.
  MarkupNode* unnamed = Element(HTML_ELEMENT_PARAM, object);
  SetText(unnamed, HTML_ATTRIBUTE_VALUE, u"lost");
  // The nested object's params belong to that object, so "inner" must not reach the outer control.
  MarkupNode* nested = Element(HTML_ELEMENT_OBJECT, object);
  SetText(Element(HTML_ELEMENT_PARAM, nested), HTML_ATTRIBUTE_NAME, u"inner");
  Own<ActiveXContent> content = Make<ActiveXContent>(object);
  // No id is passed in, so Init has to take it from the classid in the source parameters, the one
  // place where this object has it.
  ASSERT_EQ(content->Init(object, ACTIVEX_MODE_CLASS, u""), 0);
  RecordingActiveXHost* host = plugins_.activex;
  // Source attributes come first and param children after them, each in document order.
  EXPECT_EQ(host->params, (Params{{u"classid", u"clsid:D27CDB6E-AE6D-11CF-96B8-444553540000"},
                                  {u"quality", u"high"},
                                  {u"movie", u"a.swf"}}));
  EXPECT_EQ(host->GetClassId(), FLASH_CLASS);
  EXPECT_EQ(host->base, u"http://site/");

  ASSERT_EQ(content->CreateWindow(120, 80), 0);
  // The size is added at the end, WIDTH before HEIGHT, once it is known. The 999 of the source
  // never gets to the control.
  EXPECT_EQ(host->params.back(), (std::pair<std::u16string, std::u16string>{u"HEIGHT", u"80"}));
  EXPECT_EQ(host->params[host->params.size() - 2],
            (std::pair<std::u16string, std::u16string>{u"WIDTH", u"120"}));
  ASSERT_EQ(document_.windows.size(), 1u);
  // Starting at minus its own size puts the whole 120 by 80 window above and to the left of the
  // view until it is painted into place.
  EXPECT_EQ(document_.windows[0].at, (PluginBox{-120, -80, 120, 80}));
  EXPECT_EQ(host->in_window, content->GetWindow());
  EXPECT_EQ(host->in_window_size, (PluginBox{0, 0, 120, 80}));
  // The mode given to Init is kept and passed on when the window is made.
  EXPECT_EQ(host->in_window_mode, ACTIVEX_MODE_CLASS);
  // One window only.
  ASSERT_EQ(content->CreateWindow(120, 80), 0);
  EXPECT_EQ(document_.windows.size(), 1u);
}

// Painted, the window goes over the content box in screen units inside a
// one-pixel outline; a deactivated control hides, and goes with its
// document.
TEST_F(PluginContentTest, TheControlWindowFollowsTheBoxAndGoesWithTheDocument) {
  permissions_.classes[FLASH_CLASS] = ACTIVEX_MODE_CLASS;
  MarkupNode* object = Element(HTML_ELEMENT_OBJECT);
  SetText(object, HTML_ATTRIBUTE_ALT, u"A movie");
  Own<ActiveXContent> content = Make<ActiveXContent>(object);
  ASSERT_EQ(content->Init(object, ACTIVEX_MODE_CLASS, FLASH_CLASS), 0);
  EXPECT_EQ(content->Layout(nullptr, &context_), CONTENT_STOP);
  // With no size in the style or the element a control takes 400 by 300.
  EXPECT_EQ(content->GetWidth(), 400);
  EXPECT_EQ(content->GetHeight(), 300);

  ReplacedVisits walk(&page_);
  walk.x = 30;
  walk.y = 500;
  content->Paint(&walk, nullptr);  // no window yet: the replacement box
  EXPECT_EQ(document_.alt_text, u"A movie");

  document_.scale = 2;
  document_.scroll_y = 400;
  // The window is made here, at the end of layout, when the size is final; the paint before it had
  // to use the replacement box.
  EXPECT_EQ(content->FinishLayout(&context_), CONTENT_DONE);
  ASSERT_EQ(document_.windows.size(), 1u);
  content->Paint(&walk, nullptr);
  EXPECT_EQ(document_.cleared.back(), (PluginBox{30, 500, 400, 300}));
  // The outline lies one unit outside the box on all sides: 30 - 1, 500 - 1, 400 + 2, 300 + 2.
  EXPECT_EQ(document_.outlines.back(), (PluginBox{29, 499, 402, 302}));
  // Scroll is taken off before scaling: y is (500 - 400) * 2 = 200, x is 30 * 2 = 60, and the size
  // doubles. Clearing and the outline above stay in document units.
  EXPECT_EQ(document_.moves.back(), (PluginBox{60, 200, 800, 600}));
  EXPECT_TRUE(document_.move_positions.back());
  EXPECT_EQ(document_.shows, std::vector<bool>{true});

  // While the document lives on, deactivating hides the window and keeps the control, so it can be
  // shown again with its state.
  content->Deactivate(&page_);
  EXPECT_EQ(document_.shows.back(), false);
  EXPECT_EQ(plugins_.activex->destroyed, 0);
  // Now the document is going away for good, so the control and its window are both destroyed and
  // the content forgets the window.
  document_.discarding = true;
  content->Deactivate(&page_);
  EXPECT_EQ(plugins_.activex->destroyed, 1);
  EXPECT_EQ(document_.destroyed_windows, 1);
  EXPECT_EQ(content->GetWindow(), nullptr);
}

// WIDTH and HEIGHT always carry the laid-out size; the instance streams
// the final target of the data with the data's own type.
TEST_F(PluginContentTest, ThePluginGetsTheLaidOutSizeAndItsStream) {
  HandleFlash();
  document_.url_type = u"application/x-shockwave-flash";
  // Both sizes are wrong on purpose. The plug-in must get 320 and 240 under the names as the
  // source spelled them.
  MarkupNode* embed = Embed(u"application/x-shockwave-flash",
                            {{u"WIDTH", u"10"}, {u"height", u"20"}, {u"loop", u"false"}});
  Own<PluginContent> content = Make<PluginContent>(embed);
  ASSERT_EQ(content->CreateInstance(320, 240), 0);
  ASSERT_TRUE(content->HasInstance());
  EXPECT_EQ(plugins_.library, u"npswf.dll");
  EXPECT_EQ(plugins_.embedding_mode, 1);
  EXPECT_EQ(plugins_.Param(u"WIDTH"), u"320");
  EXPECT_EQ(plugins_.Param(u"height"), u"240");
  EXPECT_EQ(plugins_.Param(u"loop"), u"false");
  // The window has to exist before the instance, since its handle is part of the creation request.
  EXPECT_EQ(plugins_.window, reinterpret_cast<NativeChildWindow*>(content->GetPlatformWindow()));
  ASSERT_EQ(document_.windows.size(), 1u);
  EXPECT_EQ(document_.windows[0].at, (PluginBox{-320, -240, 320, 240}));
  EXPECT_EQ(document_.listener_ != nullptr, true);
  EXPECT_EQ(document_.registered, 1);
  RecordingInstance* instance = plugins_.instance;
  // The stream starts as part of the creation because the data is already loaded, and it uses the
  // final target instead of the embed's own URL.
  EXPECT_EQ(instance->streams, std::vector<std::u16string>{u"http://site/movie.swf#final"});
  EXPECT_EQ(instance->stream_infos,
            (Params{{u"http://site/movie.swf#final", u"application/x-shockwave-flash"}}));
  EXPECT_EQ(instance->rects.back(), (PluginBox{-320, -240, 320, 240}));
  // Placed but not yet visible: the window waits outside the view for the first paint.
  EXPECT_FALSE(instance->visibles.back());

  // A generic server type leaves the chosen one; a second call only moves.
  document_.url_type = u"application/octet-stream";
  Own<PluginContent> second = Make<PluginContent>(Embed(u"application/x-shockwave-flash", {}));
  ASSERT_EQ(second->CreateInstance(50, 60), 0);
  EXPECT_EQ(plugins_.instance->stream_infos.back().second, u"application/x-shockwave-flash");
  ASSERT_EQ(second->CreateInstance(70, 80), 0);
  EXPECT_EQ(plugins_.creations, 2);
  // An instance that exists is given its new size, still off-screen, since this content has not
  // been painted. creations stays at one for each content.
  EXPECT_EQ(plugins_.instance->rects.back(), (PluginBox{-70, -80, 70, 80}));

  // Painted, it is placed at the content box less the scroll, shown.
  ReplacedVisits walk(&page_);
  walk.x = 15;
  walk.y = 300;
  document_.scroll_y = 100;
  // Painting takes the size from the box, so the box is given the same 70 by 80 as the window.
  EXPECT_EQ(second->SetBorderBoxSize(nullptr, &context_, 70, 80), CONTENT_STOP);
  second->Paint(&walk, nullptr);
  // y is the paint position less the scroll, 300 - 100 = 200. This rect is also the first one
  // marked visible.
  EXPECT_EQ(plugins_.instance->rects.back(), (PluginBox{15, 200, 70, 80}));
  EXPECT_TRUE(plugins_.instance->visibles.back());
  EXPECT_EQ(document_.shows.back(), true);
  second->OnRepaintWanted();
  EXPECT_EQ(plugins_.instance->repaints, std::vector<int32_t>{1});
}

// WMODE transparent or opaque makes Flash windowless, and the latest such
// content the core's one; WINDOWLESS=true does it for any type.
TEST_F(PluginContentTest, WmodeAndWindowlessDecideTheWindow) {
  HandleFlash();
  handlers_.answers[u"application/x-other"] = {PLUGIN_ACTION_PLUGIN, u"other.dll"};
  struct Row {
    const char16_t* type;
    const char16_t* name;
    const char16_t* value;
    bool windowless;
    bool flash_slot;
  };
  // Names and values match in any case. wmode counts for Flash alone, so the same value leaves the
  // other type windowed, and a windowless plug-in of another type does not take the Flash slot.
  const Row rows[] = {
      {u"application/x-shockwave-flash", u"wmode", u"transparent", true, true},
      {u"application/x-shockwave-flash", u"WMODE", u"Opaque", true, true},
      {u"application/x-shockwave-flash", u"wmode", u"window", false, false},
      {u"application/x-other", u"wmode", u"transparent", false, false},
      {u"application/x-other", u"windowless", u"TRUE", true, false},
      {u"application/x-other", u"windowless", u"false", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(&row - rows);
    // Emptied for each row, so that windows[0] is the one this row made.
    document_.windows.clear();
    Own<PluginContent> content = Make<PluginContent>(Embed(row.type, {{row.name, row.value}}));
    ASSERT_EQ(content->CreateInstance(100, 50), 0);
    ASSERT_EQ(document_.windows.size(), 1u);
    EXPECT_EQ(document_.windows[0].windowless, row.windowless);
    EXPECT_EQ((content->GetPluginFlags() & PluginContent::FLAG_WINDOWLESS) != 0, row.windowless);
    EXPECT_EQ(PluginContent::GetWindowlessFlash() == content.get(), row.flash_slot);
    content.reset();
    // The slot is a static pointer, so the destructor has to clear it or it would point at a freed
    // content.
    EXPECT_EQ(PluginContent::GetWindowlessFlash(), nullptr);
  }

  // A windowless instance follows the view's scrolling.
  Own<PluginContent> content =
      Make<PluginContent>(Embed(u"application/x-other", {{u"windowless", u"true"}}));
  ASSERT_EQ(content->CreateInstance(100, 50), 0);
  ReplacedVisits walk(&page_);
  walk.x = 40;
  walk.y = 90;
  // Painting at (40, 90) gives the content the document position that later scrolling is measured
  // from.
  content->Paint(&walk, nullptr);
  document_.scroll_y = 30;
  ASSERT_NE(document_.listener_, nullptr);
  document_.listener_->OnViewScrolled();
  // Without a window to carry it, the instance is told its new place at once: 90 - 30 = 60, with
  // no paint in between.
  EXPECT_EQ(plugins_.instance->moves.back(), (PluginBox{40, 60, 0, 0}));
}

// Loaded data of content code 15 or 16 with no plug-in plays through the
// sound output when both preferences allow, and shows nothing.
TEST_F(PluginContentTest, SoundFilesPlayAsBackgroundSounds) {
  // Types without an entry are to be saved, so no plug-in claims the data and the sound path is
  // reached.
  handlers_.fallback_action = PLUGIN_ACTION_SAVE;
  document_.cache_file = u"/cache/opr0001.tmp";
  // A null in played means silence. The third row is a sound with the preference off, the last an
  // unknown content code with it on; both stay silent, for different reasons.
  struct Row {
    int32_t content_type;
    bool preferences;
    const char16_t* played;
  };
  const Row rows[] = {
      {PLUGIN_CONTENT_WAVE, true, u"wave /cache/opr0001.tmp 1"},
      {PLUGIN_CONTENT_MIDI, true, u"midi /cache/opr0001.tmp 1"},
      {PLUGIN_CONTENT_WAVE, false, nullptr},
      {9, true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content_type);
    sounds_.played.clear();
    document_.content_type = row.content_type;
    document_.sounds = row.preferences;
    document_.url_type = u"audio/x-sound";
    Own<PluginContent> content = Make<PluginContent>(Embed(nullptr, {}));
    ASSERT_EQ(content->CreateInstance(10, 10), 0);
    const bool sound =
        row.content_type == PLUGIN_CONTENT_WAVE || row.content_type == PLUGIN_CONTENT_MIDI;
    // The flag follows the content code and not the preference: a sound that may not be played is
    // still handled as one, so no missing plug-in is reported for it.
    EXPECT_EQ((content->GetPluginFlags() & PluginContent::FLAG_BACKGROUND_SOUND) != 0, sound);
    EXPECT_EQ(sounds_.played,
              row.played ? std::vector<std::u16string>{row.played} : std::vector<std::u16string>{});
    EXPECT_EQ(content->GetMissingState(),
              sound ? PluginContent::MISSING_NONE : PluginContent::MISSING_NOT_REGISTERED);
    EXPECT_FALSE(content->HasInstance());
    // Neither outcome makes a window here: a sound shows nothing, and a missing plug-in is drawn
    // as a placeholder.
    EXPECT_TRUE(document_.windows.empty());
    // A sound is not tried again.
    ASSERT_EQ(content->CreateInstance(10, 10), 0);
    if (sound) {
      EXPECT_EQ(sounds_.played.size(), row.played ? 1u : 0u);
    }
  }
}

// Without a plug-in for Flash the placeholder shows the alt text (else the
// translation, which the language file has), and a tap names the player.
TEST_F(PluginContentTest, AMissingPlayerShowsThePlaceholderAndNamesItInTheStatusLine) {
  // HandleFlash is not called, so the type has no handler. pluginspage is relative, to show that
  // it gets resolved.
  MarkupNode* embed = Embed(u"application/x-shockwave-flash", {{u"pluginspage", u"get/flash"}});
  Own<PluginContent> content = Make<PluginContent>(embed);
  ASSERT_EQ(content->CreateInstance(200, 100), 0);
  EXPECT_EQ(content->GetMissingState(), PluginContent::MISSING_NOT_REGISTERED);
  // Data that no plug-in can use need not go on loading inline.
  EXPECT_EQ(document_.removed_loads, 1);
  EXPECT_EQ(std::u16string(content->GetPlayerName().CStr()), u"Macromedia Flash Player");
  EXPECT_EQ(std::u16string(content->GetDataUrl().CStr()), u"http://site/movie.swf");
  EXPECT_EQ(std::u16string(content->GetPluginPage().CStr()), u"http://site/get/flash");
  EXPECT_TRUE(document_.windows.empty());

  ReplacedVisits walk(&page_);
  content->Paint(&walk, nullptr);
  // No alt attribute yet, so the text comes from the language strings the fixture loads.
  EXPECT_EQ(document_.alt_text, u"Plug-in content");
  // Set between two paints and used by the second, so the placeholder's text is looked up when
  // painting.
  SetText(embed, HTML_ATTRIBUTE_ALT, u"Flash movie");
  content->Paint(&walk, nullptr);
  EXPECT_EQ(document_.alt_text, u"Flash movie");

  // An event that is not about the pointer is accepted and leaves the status line alone.
  EXPECT_EQ(content->HandleEvent(5, 0, 0, 0, 0), STATUS_OK);
  EXPECT_TRUE(document_.status.empty());
  EXPECT_EQ(content->HandleEvent(PLUGIN_EVENT_POINTER_MOVE, 3, 4, 1, 0), STATUS_OK);
  EXPECT_EQ(document_.status, u"This content needs Macromedia Flash Player. Tap to find out more.");

  // A media-player type without scripting goes to the other handler.
  handlers_.answers[u"application/x-mplayer2"] = {PLUGIN_ACTION_PLUGIN, u"npdsplay.dll"};
  // The type has a registered plug-in this time, and turning scripting off is what keeps it from
  // being made.
  document_.scripting = false;
  Own<PluginContent> media = Make<PluginContent>(Embed(u"application/x-mplayer2", {}));
  ASSERT_EQ(media->CreateInstance(200, 100), 0);
  EXPECT_EQ(media->GetMissingState(), PluginContent::MISSING_OTHER_HANDLER);
  EXPECT_EQ(plugins_.creations, 0);
  EXPECT_EQ(media->HandleEvent(PLUGIN_EVENT_POINTER_OVER, 0, 0, 1, 0), STATUS_OK);
  // For the other handler no player is named, so the general message appears.
  EXPECT_EQ(document_.status, u"No plug-in is installed for this content.");
}

// The whole type has to match, whatever its case: "video/quicktime2" begins like a known type and
// still gets no name. Unknown and empty types give an empty view.
TEST_F(PluginContentTest, PlayerNamesFollowTheTypeInAnyCase) {
  const std::pair<std::u16string_view, std::u16string_view> rows[] = {
      {u"application/pdf", u"Adobe Acrobat"},
      {u"APPLICATION/X-MPLAYER2", u"Windows Media Player"},
      {u"application/x-spt", u"MDL\u00AE Chime"},
      {u"audio/x-pn-realaudio-plugin", u"RealPlayer"},
      {u"image/svg-xml", u"Adobe SVG Viewer"},
      {u"Video/QuickTime", u"QuickTime"},
      {u"video/quicktime2", u""},
      {u"", u""},
  };
  for (const auto& [type, player] : rows) EXPECT_EQ(PluginContent::PlayerNameFor(type), player);
}

// A typeless embed whose data is still loading waits for the headers'
// type; a typed one makes its window but postpones the instance.
TEST_F(PluginContentTest, LoadingDataWaitsForItsType) {
  HandleFlash();
  document_.load_state = PLUGIN_URL_LOADING;
  // Without a type no handler can be chosen, so not even a window is made.
  Own<PluginContent> typeless = Make<PluginContent>(Embed(nullptr, {}));
  ASSERT_EQ(typeless->CreateInstance(100, 100), 0);
  EXPECT_EQ(plugins_.creations, 0);
  EXPECT_TRUE(document_.windows.empty());
  document_.url_type = u"application/x-shockwave-flash";
  // load_state still says loading. The type from the headers is enough to choose the plug-in, so
  // window and instance are made while the data is still coming in.
  ASSERT_EQ(typeless->OnLoadProgress(&page_), CONTENT_DONE);
  EXPECT_EQ(plugins_.creations, 1);
  EXPECT_TRUE(typeless->HasInstance());

  // The second embed must rely on its own type attribute, as no server type is known for it.
  document_.url_type.clear();
  Own<PluginContent> typed = Make<PluginContent>(Embed(u"application/x-shockwave-flash", {}));
  ASSERT_EQ(typed->CreateInstance(100, 100), 0);
  EXPECT_EQ(document_.windows.size(), 2u);
  EXPECT_EQ(plugins_.creations, 1);
  document_.load_state = PLUGIN_URL_LOADED;
  // Activation picks up the postponed creation now that the data has loaded.
  ASSERT_EQ(typed->Activate(&page_), 0);
  EXPECT_EQ(plugins_.creations, 2);
  EXPECT_EQ(document_.windows.size(), 2u);  // the same window
}

// A plug-in that makes no instance is not tried again with the same data;
// without the plug-in preference nothing is made; a discarded document
// destroys the instance and the window.
TEST_F(PluginContentTest, FailedInstancesAndTeardown) {
  HandleFlash();
  // The host answers STATUS_OK without an instance, which is no error for the caller:
  // CreateInstance must still give 0.
  plugins_.makes_instance = false;
  Own<PluginContent> content = Make<PluginContent>(Embed(u"application/x-shockwave-flash", {}));
  ASSERT_EQ(content->CreateInstance(100, 100), 0);
  EXPECT_NE(content->GetPluginFlags() & PluginContent::FLAG_CREATION_FAILED, 0u);
  // The failure flag stops this second attempt, so creations stays at 1.
  ASSERT_EQ(content->CreateInstance(100, 100), 0);
  EXPECT_EQ(plugins_.creations, 1);

  plugins_.makes_instance = true;
  document_.plugins = false;
  Own<PluginContent> barred = Make<PluginContent>(Embed(u"application/x-shockwave-flash", {}));
  ASSERT_EQ(barred->CreateInstance(100, 100), 0);
  // Still the one attempt of the first content: with plug-ins turned off the host is not even
  // asked.
  EXPECT_EQ(plugins_.creations, 1);

  document_.plugins = true;
  Own<PluginContent> shown = Make<PluginContent>(Embed(u"application/x-shockwave-flash", {}));
  ASSERT_EQ(shown->CreateInstance(100, 100), 0);
  ASSERT_TRUE(shown->HasInstance());
  shown->Deactivate(&page_);
  // Hiding is all that happens while the document is kept, so the instance stays for when it is
  // shown again.
  EXPECT_EQ(document_.shows.back(), false);
  EXPECT_TRUE(shown->HasInstance());
  document_.discarding = true;
  shown->Deactivate(&page_);
  EXPECT_FALSE(shown->HasInstance());
  // One, because the first two contents never had an instance to destroy.
  EXPECT_EQ(plugins_.destroyed, 1);
  EXPECT_EQ(document_.destroyed_windows, 1);
  // The content must leave the listener slot before its window and instance are gone, or a scroll
  // would call into it.
  EXPECT_EQ(document_.listener_, nullptr);
  // The remembered position goes too, so that a later instance does not start from an old place.
  EXPECT_EQ(shown->GetDimension(PluginContent::DOCUMENT_X), PluginContent::DIMENSION_UNSET);
}

// Without any service installed nothing runs and nothing breaks.
TEST_F(PluginContentTest, WithoutServicesNothingRuns) {
  // All service pointers are null from here on, so each call below has to check the one it needs.
  // TearDown installs empty services again, which does no harm.
  SetPluginServices(PluginServices());
  MarkupNode* embed = Embed(u"application/x-shockwave-flash", {});
  Own<PluginContent> content = Make<PluginContent>(embed);
  EXPECT_EQ(content->CreateInstance(100, 100), 0);
  EXPECT_EQ(content->Activate(&page_), 0);
  ReplacedVisits walk(&page_);
  EXPECT_EQ(content->Paint(&walk, nullptr), 0);
  EXPECT_EQ(content->HandleEvent(PLUGIN_EVENT_POINTER_MOVE, 0, 0, 0, 0), STATUS_OK);
  Own<ActiveXContent> control = Make<ActiveXContent>(embed);
  // Any negative answer will do, as the point is that Init refuses cleanly.
  EXPECT_LT(control->Init(embed, ACTIVEX_MODE_CLASS, FLASH_CLASS), 0);
  EXPECT_EQ(BoxFactoryHost().FindActiveXClass(embed), u"");
  EXPECT_FALSE(BoxFactoryHost().IsActiveXClassAllowed(FLASH_CLASS_BARE));
}

// Memory failing anywhere in Init, the window or the instance leaves a
// content that answers -2 (or runs), and gives every byte back.
TEST_F(PluginContentTest, MemoryFailuresInInitAndCreateInstance) {
  // Allowed by type alone. With the name entry below, Init gets an empty id and must find the
  // class through the embed's type, which takes it through more allocations.
  permissions_.classes[FLASH_CLASS] = ACTIVEX_MODE_TYPE;
  permissions_.names[u"application/x-shockwave-flash"] = FLASH_CLASS;
  HandleFlash();
  // The transparent wmode leads the second sweep through the windowless path, and width through
  // the replacement of a source size.
  MarkupNode* embed =
      Embed(u"application/x-shockwave-flash", {{u"width", u"10"}, {u"wmode", u"transparent"}});
  // Taken after the embed and its parameters exist, so that the difference is what a content
  // leaves behind.
  const int32_t used = Used();
  g_quiet = true;
  uint64_t failures = SweepAllocationFailures([&] {
    Own<ActiveXContent> content = Make<ActiveXContent>(embed);
    // The content itself could not be allocated, so there is nothing to initialise in this run.
    if (!content) return;
    const int32_t answer = content->Init(embed, ACTIVEX_MODE_TYPE, u"");
    if (answer == 0) {
      EXPECT_EQ(plugins_.activex->GetClassId(), FLASH_CLASS);
      // The sweep reaches into this call too, so both results are valid; a failure here must still
      // give everything back below.
      const int32_t window = content->CreateWindow(50, 40);
      EXPECT_TRUE(window == 0 || window == STATUS_NO_MEMORY.Value());
    } else {
      EXPECT_EQ(answer, STATUS_NO_MEMORY.Value());
      // A failed Init must not keep a half-prepared control host.
      EXPECT_EQ(content->GetHost(), nullptr);
    }
    content.reset();
    EXPECT_EQ(Used(), used);
  });
  EXPECT_GT(failures, 0u);

  failures = SweepAllocationFailures([&] {
    Own<PluginContent> content = Make<PluginContent>(embed);
    if (!content) return;
    const int32_t answer = content->CreateInstance(64, 48);
    // An instance and an error must not come together: with an instance the answer is 0, and an
    // error has to be the memory one.
    if (content->HasInstance()) {
      EXPECT_EQ(answer, 0);
    } else if (answer != 0) {
      EXPECT_EQ(answer, STATUS_NO_MEMORY.Value());
      EXPECT_FALSE(content->HasInstance());
    }
    content.reset();
    EXPECT_EQ(Used(), used);
  });
  // The flag is global, so leaving it set would make the doubles of later tests record nothing.
  g_quiet = false;
  EXPECT_GT(failures, 0u);
}

}  // namespace
}  // namespace layout_test
