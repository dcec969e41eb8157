/*
 * Runs plug-ins and ActiveX controls inside replaced boxes, through services that
 * SetPluginServices installs for both content classes. PluginContent tries to make its instance
 * when layout gives it a size and tries again on activation and load progress; the URL, type and
 * handler decide between an instance, a background sound and a box marked as missing its plug-in.
 * ActiveXContent has to go through Init first, which builds the control's host and checks its
 * class, and gets its window when layout finishes or the box is activated. Windows start
 * off-screen and Paint moves them into place.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/language/language_module.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/services/plugin_parameters.h"
#include "core/layout/boxes/layout_cascade.h"
#include "core/layout/content/content_box_side.h"
#include "core/layout/content/content_extras.h"
#include "core/layout/factory/factory_services.h"
#include "core/layout/replaced/plugin_content_host.h"
#include "core/layout/replaced/replaced_content.h"
#include "core/layout/traversal/box_traversal.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

// For the operations that answer a status value.
#define RETURN_VALUE_IF_ERROR(expr)                                       \
  do {                                                                    \
    if (const Status status_of_expr_ = (expr); status_of_expr_.IsError()) \
      return status_of_expr_.Value();                                     \
  } while (0)

namespace {

// Replaced as a whole by SetPluginServices and not owned here. A service may be null, so the code
// tests the ones it needs.
PluginServices g_services;
// Not owned. CreateInstance points it at the latest content that asked for this mode, and Destroy,
// which the destructor also calls, clears it if it still points at the content being torn down.
PluginContent* g_windowless_flash = nullptr;

bool StartsWithNoCase(std::u16string_view text, const char* prefix) noexcept {
  const size_t length = std::strlen(prefix);
  // The length is tested first because the comparison reads that many characters, and a view need
  // not end in a terminator.
  return text.size() >= length && UniStrNCompareNoCase8(text.data(), prefix, length) == 0;
}

bool EqualsNoCase(std::u16string_view text, const char* other) noexcept {
  // A prefix as long as the whole text is the whole text, so the prefix test is enough once the
  // lengths agree.
  return text.size() == std::strlen(other) && StartsWithNoCase(text, other);
}

std::u16string_view View(const UniString& text) noexcept {
  return text.Data() ? std::u16string_view(text.Data(), text.Length()) : std::u16string_view();
}

std::u16string_view View(const uni_char* text) noexcept {
  // Null has to be caught here: building a view from a pointer reads through it to find the
  // length.
  return text ? std::u16string_view(text) : std::u16string_view();
}

std::u16string_view Attribute(MarkupNode* element, int32_t code) noexcept {
  // Looks the code up in the element's own namespace. An absent attribute comes back as an empty
  // view, so callers cannot tell it from an empty one.
  return View(
      element->GetAttributeAsString(code, element->NamespaceIndex(), false, false, nullptr));
}

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node && node->IsType(type, XML_NS_TYPE_HTML);
}

Status SetDecimal(int32_t value, UniString* out) noexcept {
  // The longest value, -2147483648, takes 11 characters and a terminator, so 16 leaves room.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return out->SetFrom8(text);
}

// The text after a "CLSID:" prefix; empty without one.
std::u16string_view AfterClsid(std::u16string_view text) noexcept {
  // The prefix is six characters long and matches in either case: "clsid:AB" gives "AB".
  return StartsWithNoCase(text, "CLSID:") ? text.substr(6) : std::u16string_view();
}

const ComputedStyle* StyleOf(ContentBoxSide* side, CascadeNode* node) noexcept {
  // The record kept during a layout pass comes first. Outside a pass the cascade is asked for the
  // node's style, and null comes back when neither has one, which makes the painters stop.
  if (side && side->GetStyle()) return side->GetStyle();
  LayoutCascade* cascade = LayoutCascade::Current();
  return cascade && node ? cascade->GetStyle(node) : nullptr;
}

// The content box at the traversal's origin, in document units.
PluginBox ContentBoxAt(BoxTraversal* traversal, const ComputedStyle* style, int32_t width,
                       int32_t height) noexcept {
  // With the origin at 100, a left extra of 5 and 10 across both sides, a box 200 wide gives x 105
  // and width 190. Extras larger than the box give a size of 0, not a negative one.
  PluginBox box;
  box.x = traversal->GetTranslationX() + content_extras::Left(style);
  box.y = traversal->GetTranslationY() + content_extras::Top(style);
  box.width = std::max(0, width - content_extras::Horizontal(style));
  box.height = std::max(0, height - content_extras::Top(style) - content_extras::Bottom(style));
  return box;
}

// The alt attribute, else the translation string, else "Image".
void GetBoxText(MarkupNode* element, UniString* text) noexcept {
  const std::u16string_view alt =
      element ? Attribute(element, HTML_ATTRIBUTE_ALT) : std::u16string_view();
  // An empty alt counts as none, and one that cannot be copied also moves on to the next choice.
  // ImageContent::GetAltText differs on both points.
  if (!alt.empty() && text->Set(alt.data(), static_cast<int>(alt.size())) == STATUS_OK) return;
  if (GetLanguageString(PLUGIN_BOX_STRING_ID, text) == STATUS_OK && text->Length() > 0) return;
  (void)text->Set(u"Image");
}

// In render modes 1 and 2 a positive height attribute is the height.
void ApplyHeightAttribute(MarkupNode* element, LayoutContext* context, int32_t* height) noexcept {
  const int32_t mode = context && context->document ? context->document->GetLayoutMode() : 0;
  if (!element || (mode != 1 && mode != 2)) return;
  const std::u16string_view text = Attribute(element, HTML_ATTRIBUTE_HEIGHT);
  int64_t value = 0;
  size_t i = 0;
  // Reads leading digits only, so "120px" gives 120, while "px" or "0" leaves the height as it
  // was.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // The limit is applied after each digit, so a long run of digits cannot overflow the sum.
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), REPLACED_SIZE_LIMIT);
  }
  if (i > 0 && value > 0) *height = static_cast<int32_t>(value);
}

}  // namespace

PluginInstance::~PluginInstance() = default;
ActiveXHost::~ActiveXHost() = default;
PluginHost::~PluginHost() = default;
ActiveXPermissionList::~ActiveXPermissionList() = default;
MimeActionSource::~MimeActionSource() = default;
BackgroundSoundPlayer::~BackgroundSoundPlayer() = default;
PluginScrollListener::~PluginScrollListener() = default;
PluginDocumentHost::~PluginDocumentHost() = default;

// Contents that already exist are not told; they use the new set from their next call on.
void SetPluginServices(const PluginServices& services) noexcept { g_services = services; }

const PluginServices& GetPluginServices() noexcept { return g_services; }

// --- PluginContent ---

PluginContent::PluginContent() noexcept = default;

// The document service is read at this moment, so it has to be still installed for the window to
// be destroyed with the content.
PluginContent::~PluginContent() { Destroy(g_services.document); }

PluginContent* PluginContent::GetWindowlessFlash() noexcept { return g_windowless_flash; }

std::u16string_view PluginContent::PlayerNameFor(std::u16string_view mime_type) noexcept {
  struct Player {
    const char* type;
    std::u16string_view name;
  };
  static constexpr Player PLAYERS[] = {
      {"application/pdf", u"Adobe Acrobat"},
      {"application/x-al-package", u"Anti-Leech"},
      {"application/x-director", u"Shockwave for Director"},
      {"application/x-mplayer2", u"Windows Media Player"},
      {"application/x-mtx", u"MetaStream 3"},
      {"application/x-mwf", u"Autodesk MapGuide"},
      {"application/x-shockwave-flash", u"Macromedia Flash Player"},
      {"application/x-spt", u"MDL\u00AE Chime"},
      {"audio/x-pn-realaudio-plugin", u"RealPlayer"},
      {"image/svg-xml", u"Adobe SVG Viewer"},
      {"video/quicktime", u"QuickTime"},
  };
  // Compares the whole type without regard to case. A type outside the table gives an empty name.
  for (const Player& player : PLAYERS) {
    if (EqualsNoCase(mime_type, player.type)) return player.name;
  }
  return {};
}

Status PluginContent::GetIntrinsicSize(CascadeNode* /*node*/, LayoutContext* context,
                                       int16_t* width, int32_t* height, int32_t* ratio) noexcept {
  *width = 150;
  *height = 150;
  *ratio = 0;
  // Only the height can change here, and only in modes 1 and 2; the width stays 150 until layout
  // decides.
  ApplyHeightAttribute(Element(), context, height);
  return STATUS_OK;
}

int32_t PluginContent::SetBorderBoxSize(CascadeNode* node, LayoutContext* context, int32_t width,
                                        int32_t height) noexcept {
  const int32_t answer = ReplacedContent::SetBorderBoxSize(node, context, width, height);
  ContentBoxSide* side = GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  // Without a style the content box cannot be worked out, so no instance is made and a later
  // layout has to do it.
  if (!style) return answer;
  const int32_t content_width = std::max(0, GetWidth() - content_extras::Horizontal(style));
  const int32_t content_height =
      std::max(0, GetHeight() - content_extras::Top(style) - content_extras::Bottom(style));
  // Other failures do not stop layout; only running out of memory is handed back.
  if (CreateInstance(content_width, content_height) == STATUS_NO_MEMORY.Value())
    return STATUS_NO_MEMORY.Value();
  return answer;
}

int32_t PluginContent::Activate(LayoutPageDocument* /*document*/) noexcept {
  // The used size is the last one given to CreateInstance, kept even when that call made nothing.
  // Two zeros mean layout has not reached it yet, and a box empty in either direction gets no
  // instance from here.
  if (instance_ || used_width_ == 0 || used_height_ == 0) return 0;
  return CreateInstance(used_width_, used_height_);
}

int32_t PluginContent::OnLoadProgress(LayoutPageDocument* document) noexcept {
  (void)Activate(document);
  return CONTENT_DONE;
}

void PluginContent::OnRepaintWanted() noexcept {
  if (instance_) instance_->RequestRepaint(1);
}

void PluginContent::Reposition(PluginDocumentHost* host, int32_t width, int32_t height) noexcept {
  if (!instance_) return;
  const int32_t screen_width = host->ToScreen(width);
  const int32_t screen_height = host->ToScreen(height);
  // Keeps the size but moves the rectangle just past the top left corner: 200 x 100 on the screen
  // goes to -200, -100. It is passed as not visible, and Paint later gives the real position.
  instance_->SetWindowRect(-screen_width, -screen_height, screen_width, screen_height, false);
}

// Answers 0 both when an instance is running and when there is nothing to do yet, and an error
// value when a step fails. It is called repeatedly for the same content, so what earlier calls
// left behind, such as the window and the flags, decides where this one stops.
int32_t PluginContent::CreateInstance(int32_t width, int32_t height) noexcept {
  PluginDocumentHost* host = g_services.document;
  MarkupNode* element = Element();
  if (!host || !element) return 0;
  // Stored before the tests below, so that Activate can repeat the attempt with this size after an
  // early return.
  used_width_ = width;
  used_height_ = height;
  // A second layout only resizes the running instance; making it again would lose its state.
  if (instance_) {
    Reposition(host, width, height);
    return 0;
  }
  // A content that became a background sound stops here, so another layout does not start the
  // sound again.
  if ((plugin_flags_ & (FLAG_BACKGROUND_SOUND | FLAG_DO_NOT_INSTANTIATE)) != 0) return 0;
  if (!host->PluginsEnabled() || host->WindowBarsPlugins()) return 0;
  // Paint records a position, so a box not yet painted has no area to invalidate.
  if (dimensions_[DOCUMENT_X] != DIMENSION_UNSET) {
    host->Invalidate({dimensions_[DOCUMENT_X], dimensions_[DOCUMENT_Y], width, height});
  }

  // The data: an embed's src, or after a failed creation the data of the
  // object around it.
  UniString url;
  bool from_object = false;
  if (IsHtml(element, HTML_ELEMENT_EMBED) && (plugin_flags_ & FLAG_CREATION_FAILED) != 0 &&
      IsHtml(element->ParentNode(), HTML_ELEMENT_OBJECT)) {
    RETURN_VALUE_IF_ERROR(host->GetDataUrl(element->ParentNode(), &url));
    from_object = true;
  } else {
    RETURN_VALUE_IF_ERROR(host->GetDataUrl(element, &url));
  }

  UniString type;
  const std::u16string_view type_attribute = Attribute(element, HTML_ATTRIBUTE_TYPE);
  if (!type_attribute.empty() &&
      type.Set(type_attribute.data(), static_cast<int>(type_attribute.size())) != STATUS_OK) {
    return STATUS_NO_MEMORY.Value();
  }
  PluginUrlFacts facts;
  if (!url.IsEmpty()) RETURN_VALUE_IF_ERROR(host->GetUrlFacts(View(url), &facts));
  // Either sign is enough: the load state or the complete flag.
  const bool loaded = facts.load_state == PLUGIN_URL_LOADED || facts.complete;
  bool postponed = false;
  // Data still on its way splits three ways. With a type attribute the work goes on as far as the
  // window and the instance waits. With a type from the headers it goes on using that. With
  // neither it stops until more arrives.
  if (!url.IsEmpty() && !loaded && facts.load_state != PLUGIN_URL_FAILED &&
      facts.load_state != PLUGIN_URL_UNLOADED) {
    if (!type.IsEmpty()) {
      postponed = true;
    } else if (facts.load_state != PLUGIN_URL_LOADING || facts.mime_type.IsEmpty()) {
      // Nothing to choose a plug-in by until the headers give a type.
      return 0;
    }
  }
  // The element's type attribute takes precedence; the type that came with the data only fills the
  // gap.
  if (type.IsEmpty() && (loaded || !facts.mime_type.IsEmpty()) &&
      type.Set(facts.mime_type.CStr()) != STATUS_OK) {
    return STATUS_NO_MEMORY.Value();
  }
  if (type.IsEmpty() && url.IsEmpty()) return 0;

  // The flag reaches the instance through Paint, and for data without a handler it also decides
  // below whether to try a sound.
  SetPluginFlag(FLAG_VISIBLE,
                !element->HasAttribute(HTML_ATTRIBUTE_HIDDEN, XML_NS_INDEX_HTML, false));

  UniString handler;
  int32_t action = PLUGIN_ACTION_NONE;
  if (MimeActionSource* handlers = g_services.handlers) {
    action = handlers->DetermineAction(View(url), View(type), &handler);
    // A save answer without a handler gets a second try with the type for the URL's extension. The
    // new type is kept only if it finds a handler, but the new action replaces the old one either
    // way.
    if (handler.IsEmpty() && action == PLUGIN_ACTION_SAVE) {
      UniString by_extension;
      RETURN_VALUE_IF_ERROR(handlers->TypeForExtension(View(url), &by_extension));
      if (!by_extension.IsEmpty()) {
        action = handlers->DetermineAction(View(url), View(by_extension), &handler);
        if (!handler.IsEmpty() && type.Set(by_extension.CStr()) != STATUS_OK)
          return STATUS_NO_MEMORY.Value();
      }
    }
  }

  if (!handler.IsEmpty() && !type.IsEmpty()) {
    // After a failed creation the same data is not tried again. Only an embed that can use the
    // data of the object around it gets another attempt.
    if ((plugin_flags_ & FLAG_CREATION_FAILED) != 0 && !from_object) return 0;
    if (action == PLUGIN_ACTION_PLUGIN &&
        (StartsWithNoCase(View(type), "APPLICATION/X-MPLAYER2") ||
         StartsWithNoCase(View(type), "VIDEO/X-MS-WMV")) &&
        !host->ScriptingEnabled()) {
      // These two types are refused while scripting is off: the load is dropped and Paint shows
      // the text box. The match is by prefix, so a type with parameters after it is caught too.
      host->RemoveInlineLoad(element);
      SetMissingState(MISSING_OTHER_HANDLER);
      return 0;
    }
    SetPluginFlag(FLAG_WINDOWLESS, false);
    PluginParameters params;
    const std::u16string_view install_page = host->GetPluginInstallPage();
    UniString install_text;
    if (!install_page.empty() &&
        install_text.Set(install_page.data(), static_cast<int>(install_page.size())) != STATUS_OK)
      return STATUS_NO_MEMORY.Value();
    RETURN_VALUE_IF_ERROR(element->GetPluginParameters(install_text.CStr(), &params));
    // The plug-in always gets the laid-out size.
    UniString width_text;
    UniString height_text;
    if (SetDecimal(width, &width_text) != STATUS_OK ||
        SetDecimal(height, &height_text) != STATUS_OK)
      return STATUS_NO_MEMORY.Value();
    const int32_t count = params.Count();
    // The entries borrow their strings from params and the two size texts, so these have to live
    // until the plug-in host has answered. The extra element keeps the array from being empty when
    // there are no parameters.
    Own<const uni_char*[]> values = MakeOwnArray<const uni_char*>(static_cast<size_t>(count) + 1);
    if (!values) return STATUS_NO_MEMORY.Value();
    const bool flash = EqualsNoCase(View(type), "APPLICATION/X-SHOCKWAVE-FLASH");
    bool windowless = false;
    bool windowless_flash = false;
    for (int32_t i = 0; i < count; ++i) {
      const std::u16string_view name = View(params.Name(i));
      const std::u16string_view value = View(params.Value(i));
      values[i] = params.Value(i);
      // The page's own figure is replaced: a width of "100%" on a box laid out 640 wide reaches
      // the plug-in as "640".
      if (EqualsNoCase(name, "WIDTH")) {
        values[i] = width_text.CStr();
      } else if (EqualsNoCase(name, "HEIGHT")) {
        values[i] = height_text.CStr();
      } else if (EqualsNoCase(name, "WINDOWLESS") && EqualsNoCase(value, "TRUE")) {
        windowless = true;
      } else if (flash && EqualsNoCase(name, "WMODE") &&
                 (EqualsNoCase(value, "TRANSPARENT") || EqualsNoCase(value, "OPAQUE"))) {
        windowless = true;
        windowless_flash = true;
      }
    }
    SetPluginFlag(FLAG_WINDOWLESS, windowless);
    // A later content replaces an earlier one here, so the pointer stands for the newest and not
    // for each of them.
    if (windowless_flash) g_windowless_flash = this;

    const int32_t screen_width = host->ToScreen(width);
    const int32_t screen_height = host->ToScreen(height);
    // A window from an earlier call is used again, as after a postponed one, which also keeps the
    // scroll listener from being added twice.
    if (!window_) {
      const int32_t made = host->CreatePluginWindow(&window_, -screen_width, -screen_height,
                                                    screen_width, screen_height, windowless);
      if (made != 0) {
        window_ = nullptr;
        // Any failure but lack of memory answers 0 and leaves no window, so a later call starts
        // over from here.
        return made == STATUS_NO_MEMORY.Value() ? made : 0;
      }
      // Added together with the window, and Destroy removes it under the same test on the window.
      host->AddScrollListener(&scroll_item_);
    }
    // The window is ready but the data is not; a later call from load progress comes back through
    // here to make the instance.
    if (postponed) return 0;
    PluginHost* plugins = g_services.plugins;
    if (plugins) {
      // The request holds views and pointers into locals of this function, so it is good only for
      // the length of the call.
      PluginInstanceRequest request;
      request.library = View(handler);
      request.window = window_;
      request.embedding_mode = host->IsFullPagePluginDocument() ? 2 : 1;
      request.mime_type = View(type);
      request.count = count;
      request.names = params.Names();
      request.values = values.get();
      request.element = element;
      request.data_url = View(url);
      request.url_from_object = from_object;
      RETURN_VALUE_IF_ERROR(plugins->CreateInstance(request, this, &instance_));
    }
    // Reached without a plug-in service as well. The flag then lets a later call fall back to the
    // object's data, or stop early.
    if (!instance_) {
      SetPluginFlag(FLAG_CREATION_FAILED, true);
      return 0;
    }
    // An instance that could not be given its stream goes again, so the
    // next activation starts afresh.
    if (const Status started = StartInstance(host, element, View(url), View(type));
        started != STATUS_OK) {
      // The service cannot be null here, since the instance came from it a few steps above.
      plugins->DestroyInstance(std::move(instance_));
      instance_.reset();
      return started.Value();
    }
    // A fresh instance waits off-screen until the first Paint.
    Reposition(host, width, height);
    return 0;
  }

  if (!handler.IsEmpty()) {
    if (facts.load_state == PLUGIN_URL_LOADING && !facts.mime_type.IsEmpty())
      host->RemoveInlineLoad(element);
    return 0;
  }
  const bool hidden = (plugin_flags_ & FLAG_VISIBLE) == 0;
  // Data without a handler can still be played if it would only be saved or if the element is
  // hidden.
  if (action == PLUGIN_ACTION_SAVE || hidden) {
    // Nothing is decided before the data is complete; load progress calls again.
    if (!loaded) return 0;
    UniString file;
    // The players take a file and not a URL, so the data has to be in the disk cache first.
    // Content that is neither wave nor MIDI goes on to the missing state below.
    RETURN_VALUE_IF_ERROR(host->MoveToDiskCache(View(url), &file));
    if (!file.IsEmpty() &&
        (facts.content_type == PLUGIN_CONTENT_WAVE || facts.content_type == PLUGIN_CONTENT_MIDI)) {
      return PlayAsSound(host, View(file), facts.content_type);
    }
  }
  if (action == PLUGIN_ACTION_NONE || action == PLUGIN_ACTION_UNKNOWN)
    host->RemoveInlineLoad(element);
  // Set before the details are gathered, so the box paints as missing even if collecting them
  // fails.
  SetMissingState(MISSING_NOT_REGISTERED);
  RETURN_VALUE_IF_ERROR(FillMissingInfo(host));
  return 0;
}

// Registers the element for scripting, then opens the stream on the URL's final target and
// describes it. An error at any step goes back to CreateInstance, which destroys the instance.
Status PluginContent::StartInstance(PluginDocumentHost* host, MarkupNode* element,
                                    std::u16string_view url, std::u16string_view type) noexcept {
  RETURN_IF_ERROR(host->RegisterScriptablePlugin(element));
  // A plug-in may run without data; it then gets no stream, and that is a success.
  if (url.empty()) return STATUS_OK;
  UniString target;
  RETURN_IF_ERROR(host->GetFinalTarget(url, &target));
  PluginUrlFacts facts;
  RETURN_IF_ERROR(host->GetUrlFacts(View(target), &facts));
  RETURN_IF_ERROR(instance_->StartStream(View(target)));
  // The general type application/octet-stream says nothing about the content, so the type that
  // chose the plug-in is used in its place, as it is when the data came with none.
  const bool own_type = !facts.mime_type.IsEmpty() &&
                        !EqualsNoCase(View(facts.mime_type), "APPLICATION/OCTET-STREAM");
  return instance_->SetStreamInfo(View(target), own_type ? View(facts.mime_type) : type);
}

int32_t PluginContent::PlayAsSound(PluginDocumentHost* host, std::u16string_view file,
                                   int32_t content_type) noexcept {
  // Set before the tests below, so that data which is not played, because sounds are off or there
  // is no player, is not taken up again by the next layout.
  SetPluginFlag(FLAG_BACKGROUND_SOUND, true);
  BackgroundSoundPlayer* sounds = g_services.sounds;
  if (!sounds || !host->BackgroundSoundsEnabled()) return 0;
  if (content_type == PLUGIN_CONTENT_WAVE) {
    sounds->PlayWave(file, 1);
  } else {
    sounds->PlayMidi(file, 1);
  }
  return 0;
}

// Collects what the missing box needs from the same parameters a plug-in would have been given.
// When a name comes twice the later value replaces the earlier one, and the player's name is
// looked up last because it depends on the type.
Status PluginContent::FillMissingInfo(PluginDocumentHost* host) noexcept {
  MarkupNode* element = Element();
  PluginParameters params;
  UniString install_text;
  const std::u16string_view install_page = host->GetPluginInstallPage();
  if (!install_page.empty())
    RETURN_IF_ERROR(install_text.Set(install_page.data(), static_cast<int>(install_page.size())));
  RETURN_IF_ERROR(element->GetPluginParameters(install_text.CStr(), &params));
  for (int32_t i = 0; i < params.Count(); ++i) {
    const std::u16string_view name = View(params.Name(i));
    const std::u16string_view value = View(params.Value(i));
    if (EqualsNoCase(name, "TYPE")) {
      RETURN_IF_ERROR(mime_type_.Set(value.data(), static_cast<int>(value.size())));
    } else if (EqualsNoCase(name, "SRC") || EqualsNoCase(name, "DATA")) {
      RETURN_IF_ERROR(host->ResolveUrl(value, &data_url_));
    } else if (EqualsNoCase(name, "PLUGINSPAGE") || EqualsNoCase(name, "PLUGINSPACE")) {
      RETURN_IF_ERROR(host->ResolveUrl(value, &plugin_page_));
    }
  }
  const std::u16string_view player = PlayerNameFor(View(mime_type_));
  return player_name_.Set(player.data(), static_cast<int>(player.size()));
}

int32_t PluginContent::Paint(BoxTraversal* traversal, CascadeNode* node) noexcept {
  PluginDocumentHost* host = g_services.document;
  const ComputedStyle* style = StyleOf(GetBoxSide(), node);
  if (!host || !style) return 0;
  const PluginBox box = ContentBoxAt(traversal, style, GetWidth(), GetHeight());
  // A missing plug-in shows its text and returns before a position is recorded.
  if (GetMissingState() != MISSING_NONE) {
    UniString text;
    GetBoxText(Element(), &text);
    host->DrawAltTextBox(box, View(text));
    return 0;
  }
  // Recorded even without an instance: CreateInstance invalidates this area later, and
  // OnViewScrolled moves from it.
  dimensions_[DOCUMENT_X] = box.x;
  dimensions_[DOCUMENT_Y] = box.y;
  if (!instance_) return 0;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  host->GetScrollPosition(&scroll_x, &scroll_y);
  // The document position less the scroll offset, then converted: x 300 with the view scrolled by
  // 120 gives ToScreen(180).
  dimensions_[SCREEN_X] = host->ToScreen(box.x - scroll_x);
  dimensions_[SCREEN_Y] = host->ToScreen(box.y - scroll_y);
  instance_->SetWindowRect(dimensions_[SCREEN_X], dimensions_[SCREEN_Y], host->ToScreen(box.width),
                           host->ToScreen(box.height), (plugin_flags_ & FLAG_VISIBLE) != 0);
  if (window_) {
    host->ShowPluginWindow(window_, true);
    if (host->IsUnderOpacity(Element())) host->SetPluginWindowDetached(window_, true);
  }
  return 0;
}

void PluginContent::OnViewScrolled() noexcept {
  PluginDocumentHost* host = g_services.document;
  // Only a windowless instance is moved here, between paints, using the position the last Paint
  // recorded.
  if (!host || !instance_ || (plugin_flags_ & FLAG_WINDOWLESS) == 0) return;
  if (dimensions_[DOCUMENT_X] == DIMENSION_UNSET) return;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  host->GetScrollPosition(&scroll_x, &scroll_y);
  instance_->Move(host->ToScreen(dimensions_[DOCUMENT_X] - scroll_x),
                  host->ToScreen(dimensions_[DOCUMENT_Y] - scroll_y));
}

void PluginContent::HideWindow() noexcept {
  PluginDocumentHost* host = g_services.document;
  // Hides the window without ending the instance; the next Paint shows it again.
  if (host && instance_ && window_) host->ShowPluginWindow(window_, false);
}

void PluginContent::Destroy(PluginDocumentHost* host) noexcept {
  // The instance goes before its window, because it was created with that window and may use it
  // while shutting down. Everything is reset afterwards, so a second call finds nothing to do. The
  // used size is kept, so Activate can make a new instance.
  if (instance_ && g_services.plugins) g_services.plugins->DestroyInstance(std::move(instance_));
  instance_.reset();
  if (g_windowless_flash == this) g_windowless_flash = nullptr;
  if (host && window_) {
    host->RemoveScrollListener(&scroll_item_);
    host->DestroyPluginWindow(window_);
  }
  window_ = nullptr;
  for (int32_t& dimension : dimensions_) dimension = DIMENSION_UNSET;
}

void PluginContent::Deactivate(LayoutPageDocument* /*document*/) noexcept {
  PluginDocumentHost* host = g_services.document;
  if (!host) return;
  // The instance survives losing its box, with its window hidden, unless the document is going
  // away or the content must not run.
  if (host->IsBeingDiscarded() || (plugin_flags_ & FLAG_DO_NOT_INSTANTIATE) != 0) {
    Destroy(host);
  } else if (instance_ && window_) {
    host->ShowPluginWindow(window_, false);
  }
}

Status PluginContent::HandleEvent(int32_t event_type, int32_t /*x*/, int32_t /*y*/,
                                  int32_t /*buttons*/, int32_t /*modifiers*/) noexcept {
  PluginDocumentHost* host = g_services.document;
  const int32_t missing = GetMissingState();
  // Only a missing plug-in has something to say, and only as the pointer comes over it or moves;
  // other events end here with success.
  if (!host || missing == MISSING_NONE ||
      (event_type != PLUGIN_EVENT_POINTER_OVER && event_type != PLUGIN_EVENT_POINTER_MOVE)) {
    return STATUS_OK;
  }
  UniString text;
  if (missing == MISSING_NOT_REGISTERED) {
    UniString format;
    RETURN_IF_ERROR(GetLanguageString(PLUGIN_MISSING_STRING_ID, &format));
    // The translation is the format and the player's name its argument.
    const Status formatted = text.AppendFormat(format.CStr(), player_name_.CStr());
    if (formatted == STATUS_NO_MEMORY) return formatted;
    // A translation that does not format is shown as it is.
    if (formatted != STATUS_OK) RETURN_IF_ERROR(text.Set(format.CStr()));
  } else {
    RETURN_IF_ERROR(GetLanguageString(PLUGIN_ELSEWHERE_STRING_ID, &text));
  }
  host->SetStatusMessage(View(text));
  return STATUS_OK;
}

// --- ActiveXContent ---

ActiveXContent::ActiveXContent() noexcept = default;

ActiveXContent::~ActiveXContent() {
  // The control's host goes first, while the window it was created in still exists.
  host_.reset();
  if (window_ && g_services.document) g_services.document->DestroyPluginWindow(window_);
}

// Accepts the 38 characters with braces or the 36 without, telling them apart by length and by
// where the dashes stand, and writes the braced form. With the brace in front, dashes at 8, 13, 18
// and 23 move to 9, 14, 19 and 24. The result has no terminator, so callers pass its length of 38
// along.
bool ActiveXContent::CanonicalClassId(std::u16string_view text, char16_t (&out)[38]) noexcept {
  if (text.size() == 38) {
    if (text[0] != u'{' || text[9] != u'-' || text[14] != u'-' || text[19] != u'-' ||
        text[24] != u'-' || text[37] != u'}') {
      return false;
    }
    std::copy(text.begin(), text.end(), out);
    return true;
  }
  if (text.size() == 36) {
    if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-') return false;
    out[0] = u'{';
    std::copy(text.begin(), text.end(), out + 1);
    out[37] = u'}';
    return true;
  }
  return false;
}

std::u16string_view ActiveXContent::FindActiveXClass(MarkupNode* element) noexcept {
  if (!element) return {};
  const std::u16string_view named = AfterClsid(Attribute(element, HTML_ATTRIBUTE_CLASSID));
  // A class named by the element settles it, and the permission list is not asked here; Init does
  // the checking.
  if (!named.empty()) return named;
  PluginDocumentHost* host = g_services.document;
  MimeActionSource* handlers = g_services.handlers;
  ActiveXPermissionList* permissions = g_services.permissions;
  if (!host || !handlers || !permissions) return {};
  UniString url;
  if (host->GetDataUrl(element, &url) != STATUS_OK) return {};
  const std::u16string_view type = Attribute(element, HTML_ATTRIBUTE_TYPE);
  UniString handler;
  const int32_t action = handlers->DetermineAction(View(url), type, &handler);
  if (handler.IsEmpty()) return {};
  // A plug-in action looks the class up by the handler's name; other actions use the element's
  // type.
  return permissions->ClassForName(action == PLUGIN_ACTION_PLUGIN ? View(handler) : type);
}

bool ActiveXContent::IsClassAllowed(std::u16string_view class_id, int32_t mode) noexcept {
  ActiveXPermissionList* permissions = g_services.permissions;
  char16_t braced[38];
  if (!permissions || !CanonicalClassId(class_id, braced)) return false;
  uint32_t modes = 0;
  // An unlisted class runs nowhere, whatever the list's defaults say.
  if (!permissions->FindClass(std::u16string_view(braced, 38), &modes)) return false;
  // The list holds one bit per mode: modes 5 allows mode 4 (5 & 4 = 4) but not mode 2 (5 & 2 = 0).
  // A mode of 0 or less is refused.
  return mode > 0 && (modes & static_cast<uint32_t>(mode)) != 0;
}

// Passes the element's attributes and then its param elements to the host, and may change the
// class on the way. CLASSID and TYPE both write class_id, so the one that comes later in the list
// decides.
Status ActiveXContent::AddParameters(MarkupNode* element, UniString* class_id) noexcept {
  const uni_char* const* names = nullptr;
  const uni_char* const* values = nullptr;
  const int32_t count = element->GetParamList(&names, &values);
  bool has_src = false;
  for (int32_t i = 0; i < count; ++i) {
    const std::u16string_view name = View(names[i]);
    const std::u16string_view value = View(values[i]);
    // The page's sizes are left out because CreateWindow adds the laid-out ones.
    if (EqualsNoCase(name, "WIDTH") || EqualsNoCase(name, "HEIGHT")) continue;
    if (EqualsNoCase(name, "CLASSID") && StartsWithNoCase(value, "CLSID:")) {
      char16_t braced[38];
      if (CanonicalClassId(AfterClsid(value), braced)) {
        RETURN_IF_ERROR(class_id->Set(braced, 38));
      } else {
        class_id->Delete(0);
      }
    } else if (EqualsNoCase(name, "TYPE") && g_services.permissions) {
      const std::u16string_view listed = g_services.permissions->ClassForName(value);
      if (!listed.empty())
        RETURN_IF_ERROR(class_id->Set(listed.data(), static_cast<int>(listed.size())));
    } else if (EqualsNoCase(name, "SRC") && !value.empty()) {
      has_src = true;
    }
    RETURN_IF_ERROR(host_->AddParameter(name, value));
  }
  // Param elements inside, not those of a nested object or applet.
  MarkupNode* node = element->FirstChildNode();
  // Walks the subtree in document order without recursion: down to a first child, else on to the
  // next sibling, else up until an ancestor has one. Reaching the element itself ends the walk,
  // which keeps it from running on into the rest of the page.
  while (node) {
    const bool nested = IsHtml(node, HTML_ELEMENT_OBJECT) || IsHtml(node, HTML_ELEMENT_APPLET);
    if (IsHtml(node, HTML_ELEMENT_PARAM)) {
      const std::u16string_view name = Attribute(node, HTML_ATTRIBUTE_NAME);
      if (!name.empty())
        RETURN_IF_ERROR(host_->AddParameter(name, Attribute(node, HTML_ATTRIBUTE_VALUE)));
    }
    // A nested object or applet is stepped over with its children, since the params inside belong
    // to it.
    if (!nested && node->FirstChildNode()) {
      node = node->FirstChildNode();
      continue;
    }
    while (node && node != element && !node->NextSiblingNode()) node = node->ParentNode();
    if (!node || node == element) break;
    node = node->NextSiblingNode();
  }
  // An embed whose attributes gave no src still gets one when the document can work out its data
  // URL.
  if (!has_src && IsHtml(element, HTML_ELEMENT_EMBED) && g_services.document) {
    UniString src;
    RETURN_IF_ERROR(g_services.document->GetDataUrl(element, &src));
    if (!src.IsEmpty()) RETURN_IF_ERROR(host_->AddParameter(u"src", View(src)));
  }
  return STATUS_OK;
}

// Builds the control's host in order: class, parameters, base URL, permission check, control. A
// setup failure answers STATUS_NO_MEMORY whatever its cause, a class that is not allowed answers
// -9, and both leave host_ empty so that CreateWindow does nothing.
int32_t ActiveXContent::Init(MarkupNode* element, int32_t mode,
                             std::u16string_view class_id) noexcept {
  mode_ = mode;
  host_.reset();
  PluginHost* plugins = g_services.plugins;
  if (!plugins || !element) return STATUS_NO_MEMORY.Value();
  if (plugins->CreateActiveXHost(&host_) != STATUS_OK || !host_) {
    host_.reset();
    return STATUS_NO_MEMORY.Value();
  }
  UniString chosen;
  char16_t braced[38];
  // The class may come with or without the "CLSID:" prefix. One in neither accepted form leaves
  // chosen empty, and the element's attributes may still supply it.
  if (CanonicalClassId(AfterClsid(class_id).empty() ? class_id : AfterClsid(class_id), braced) &&
      chosen.Set(braced, 38) != STATUS_OK) {
    host_.reset();
    return STATUS_NO_MEMORY.Value();
  }
  Status status = AddParameters(element, &chosen);
  // Set only after the parameters are read, because they can replace the class passed in.
  if (status == STATUS_OK && !chosen.IsEmpty()) status = host_->SetClassId(View(chosen));
  if (status == STATUS_OK && g_services.document) {
    UniString base;
    status = g_services.document->GetBaseUrl(&base);
    if (status == STATUS_OK) status = host_->SetBaseUrl(View(base));
  }
  if (status != STATUS_OK) {
    host_.reset();
    return STATUS_NO_MEMORY.Value();
  }
  // Asks the host which class it ended up with, not the argument, and does so before the control
  // is created.
  if (!IsClassAllowed(host_->GetClassId(), mode)) {
    host_.reset();
    return -9;
  }
  return host_->CreateControl();
}

int32_t ActiveXContent::ContentWidth() const noexcept {
  ContentBoxSide* side = const_cast<ActiveXContent*>(this)->GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  // Without a style there are no extras to take off, so the whole box width stands in.
  return style ? std::max(0, GetWidth() - content_extras::Horizontal(style)) : GetWidth();
}

int32_t ActiveXContent::ContentHeight() const noexcept {
  ContentBoxSide* side = const_cast<ActiveXContent*>(this)->GetBoxSide();
  const ComputedStyle* style = side ? side->GetStyle() : nullptr;
  return style
             ? std::max(0, GetHeight() - content_extras::Top(style) - content_extras::Bottom(style))
             : GetHeight();
}

int32_t ActiveXContent::CreateWindow(int32_t width, int32_t height) noexcept {
  PluginDocumentHost* host = g_services.document;
  // A control gets one window; a repeated call, or one after a failed Init, does nothing and
  // answers 0.
  if (!host || !host_ || window_ || host_->HasControlWindow()) return 0;
  if (!host->PluginsEnabled() || host->WindowBarsPlugins()) return 0;
  UniString width_text;
  UniString height_text;
  if (SetDecimal(width, &width_text) != STATUS_OK ||
      SetDecimal(height, &height_text) != STATUS_OK ||
      host_->AddParameter(u"WIDTH", View(width_text)) != STATUS_OK ||
      host_->AddParameter(u"HEIGHT", View(height_text)) != STATUS_OK) {
    return STATUS_NO_MEMORY.Value();
  }
  if (width == 0 || height == 0) return 0;
  const int32_t made = host->CreatePluginWindow(&window_, -width, -height, width, height, false);
  if (made != 0) {
    window_ = nullptr;
    return made == STATUS_NO_MEMORY.Value() ? made : 0;
  }
  // A layout that ran before there was a window left its size here. It is applied once and
  // cleared, so it is not used again after a later layout.
  if (pending_width_ != 0 || pending_height_ != 0) {
    host->MovePluginWindow(window_, 0, 0, host->ToScreen(pending_width_),
                           host->ToScreen(pending_height_), false);
    pending_width_ = 0;
    pending_height_ = 0;
  }
  return host_->CreateControlInWindow(window_, width, height, mode_);
}

Status ActiveXContent::GetIntrinsicSize(CascadeNode* /*node*/, LayoutContext* context,
                                        int16_t* width, int32_t* height, int32_t* ratio) noexcept {
  *width = 400;
  *height = 300;
  *ratio = 0;
  ApplyHeightAttribute(Element(), context, height);
  return STATUS_OK;
}

int32_t ActiveXContent::Layout(CascadeNode* node, LayoutContext* context) noexcept {
  const int32_t answer = ReplacedContent::Layout(node, context);
  // Read after the base class has laid the box out. With a window and a view the size is applied
  // at once; otherwise it waits for CreateWindow.
  pending_width_ = ContentWidth();
  pending_height_ = ContentHeight();
  PluginDocumentHost* host = g_services.document;
  if (window_ && host && host->HasView()) {
    host->MovePluginWindow(window_, 0, 0, host->ToScreen(pending_width_),
                           host->ToScreen(pending_height_), false);
    pending_width_ = 0;
    pending_height_ = 0;
  }
  return answer;
}

int32_t ActiveXContent::FinishLayout(LayoutContext* context) noexcept {
  // Layout stops only when memory runs out. Other answers let it finish, and a box left without a
  // window paints its text.
  if (!window_ && CreateWindow(ContentWidth(), ContentHeight()) == STATUS_NO_MEMORY.Value())
    return CONTENT_STOP;
  return ReplacedContent::FinishLayout(context);
}

int32_t ActiveXContent::Paint(BoxTraversal* traversal, CascadeNode* node) noexcept {
  PluginDocumentHost* host = g_services.document;
  const ComputedStyle* style = StyleOf(GetBoxSide(), node);
  if (!host || !style) return 0;
  const PluginBox box = ContentBoxAt(traversal, style, GetWidth(), GetHeight());
  if (!window_) {
    UniString text;
    GetBoxText(Element(), &text);
    host->DrawAltTextBox(box, View(text));
    return 0;
  }
  host->ClearRect(box);
  // The frame lies one unit outside the content on each side: a box at 10, 10 of 100 x 50 is
  // framed at 9, 9 with 102 x 52.
  host->DrawRect({box.x - 1, box.y - 1, box.width + 2, box.height + 2});
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  host->GetScrollPosition(&scroll_x, &scroll_y);
  // The window is placed in the view and not in the document, so the scroll offset comes off
  // before the conversion to screen units.
  host->MovePluginWindow(window_, host->ToScreen(box.x - scroll_x),
                         host->ToScreen(box.y - scroll_y), host->ToScreen(box.width),
                         host->ToScreen(box.height), true);
  host->ShowPluginWindow(window_, true);
  return 0;
}

int32_t ActiveXContent::Activate(LayoutPageDocument* /*document*/) noexcept {
  PluginDocumentHost* host = g_services.document;
  if (!host) return 0;
  // Deactivate only hid the window if the document stayed, so showing it again is enough.
  if (window_) {
    host->ShowPluginWindow(window_, true);
    return 0;
  }
  return CreateWindow(ContentWidth(), ContentHeight());
}

void ActiveXContent::Deactivate(LayoutPageDocument* /*document*/) noexcept {
  PluginDocumentHost* host = g_services.document;
  if (!host) return;
  // While the document lives the control keeps running out of sight, ready for Activate.
  if (!host->IsBeingDiscarded()) {
    if (window_) host->ShowPluginWindow(window_, false);
    return;
  }
  // The control is destroyed before the window that holds it, and the pointer is cleared so that
  // the destructor does not destroy the window twice.
  if (host_) host_->DestroyControl();
  if (window_) host->DestroyPluginWindow(window_);
  window_ = nullptr;
}
