#include "app/core_composition.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "app/built_skin_source.h"
#include "app/device_pref_module.h"
#include "app/druv_page_field_services.h"
#include "app/druv_page_services.h"
#include "app/druv_skin_source.h"
#include "app/druv_system_connections.h"
#include "app/druv_system_screen.h"
#include "app/druv_view_clip_records.h"
#include "app/druv_window_favicons.h"
#include "app/saved_page_markup_walk.h"
#include "app/saved_page_style_walk.h"
#include "app/simple_origin_pattern.h"
#include "core/base/language/language_module.h"
#include "core/base/memory/own.h"
#include "core/base/module/utilities_module.h"
#include "core/base/status/raise.h"
#include "core/display/bitmaps/display_bitmaps.h"
#include "core/display/sheets/builtin_sheets_module.h"
#include "core/display/tree/container_view_node.h"
#include "core/display/tree/port_view_platform_factory.h"
#include "core/display/view/display_widget_view_factory.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/css_length_converter.h"
#include "core/doctree/hooks/style_text_hooks.h"
#include "core/doctree/names/markup_names.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/encodings/mime/deflate_decoder.h"
#include "core/encodings/mime/header_value_decode.h"
#include "core/encodings/mime/wbxml_decoder.h"
#include "core/file/core_file_bytes_reader.h"
#include "core/file/error_log_console_module.h"
#include "core/forms/select_widget_binding.h"
#include "core/graphics/decoders/png_image_decoder.h"
#include "core/graphics/images/display_bitmap_helpers.h"
#include "core/graphics/images/image_factories.h"
#include "core/graphics/images/image_module.h"
#include "core/layout/cascade/svg_computed_props.h"
#include "core/layout/text/font_run_cursor.h"
#include "core/mail/mime_message_reader.h"
#include "core/modules/module_slots.h"
#include "core/net/ftp/ftp_control_link.h"
#include "core/net/http_info.h"
#include "core/net/http_server_entry.h"
#include "core/net/http_server_link.h"
#include "core/net/loaders/file_loader.h"
#include "core/net/loaders/ftp_loader.h"
#include "core/net/loaders/host_expansion_loader.h"
#include "core/net/loaders/http_loader.h"
#include "core/net/loaders/http_loader_module.h"
#include "core/net/loaders/internal_loader.h"
#include "core/net/loaders/sniff_content.h"
#include "core/net/loaders/tv_loader.h"
#include "core/pages/loading/document_support_module.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/pages/windows/browser_window_list.h"
#include "core/port/font_engine.h"
#include "core/port/port_data_table.h"
#include "core/prefs/console_pref_adapter.h"
#include "core/prefs/pref_module.h"
#include "core/script/compiler/script_program_file.h"
#include "core/script/host/script_engine.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/script_engine_globals.h"
#include "core/security/cert/cert_library.h"
#include "core/security/crypto/random_pool.h"
#include "core/security/crypto/tls_hash.h"
#include "core/security/security_module.h"
#include "core/security/settings/builtin_authorities.h"
#include "core/security/settings/bundle_certificate_source.h"
#include "core/security/settings/personal_certificates.h"
#include "core/security/tls/tls_client_link.h"
#include "core/security/tls/tls_server_info.h"
#include "core/security/tls/tls_settings.h"
#include "core/style/computed/cascade_pools_module.h"
#include "core/style/computed/length_resolution.h"
#include "core/style/computed/list_marker.h"
#include "core/style/computed/style_item_pool_module.h"
#include "core/style/computed/viewport_meta.h"
#include "core/style/fonts/fonts_module.h"
#include "core/style/media/media_environment.h"
#include "core/style/module/style_module.h"
#include "core/url/auth/digest_auth.h"
#include "core/url/cache/disk_cache.h"
#include "core/url/cache/private_data.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/model/url_host.h"
#include "core/url/pages/feed_page.h"
#include "core/url/pages/generated_page.h"
#include "core/url/pages/internal_file_source.h"
#include "core/url/pages/module_pages.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_record.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/text/resolver_level_source.h"
#include "embed/calls/druv_settings_services.h"
#include "embed/druv_embedding_module.h"
#include "embed/lists/druv_connections.h"
#include "embed/screen/druv_screen_info.h"
#include "embed/screen/druv_screen_module.h"
#include "platforms/winmob/port/port_objects_module.h"
#include "platforms/winmob/port/win_connection_manager.h"
#include "platforms/winmob/port/win_network.h"

namespace {

// The stages readers are set up with.
class ReaderDecoderMaker final : public UrlReaderHook {
 public:
  Status MakeDecoder(DecoderKind kind, UrlReader* reader, Window* window,
                     Own<Data_Decoder>* out) override {
    switch (kind) {
      case DecoderKind::CHARSET:
        *out = MakeCharsetDataDecoder(reader, UrlReader::DecodingWindow(window));
        break;
      case DecoderKind::GZIP:
        *out = CreateDeflateDecoder(DEFLATE_KIND_GZIP);
        break;
      case DecoderKind::WBXML:
        *out = CreateWbxmlDecoder();
        break;
    }
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }

  Status AddContentEncodingDecoders(UrlReader* reader, std::string_view value) override {
    ListHead chain;
    const Status status = ::AddContentEncodingDecoders(&chain, value);
    // The stages made before a failure stay on the reader's chain, in order.
    reader->AppendDecoders(&chain);
    return status;
  }
};

// Digest credentials hash and draw their client nonces through the
// security layer.
class TlsDigestMd5 final : public DigestMd5 {
 public:
  explicit TlsDigestMd5(Own<TlsHash> hash) noexcept : hash_(std::move(hash)) {}
  void Update(const void* bytes, size_t length) override {
    hash_->Update(static_cast<const uint8_t*>(bytes), length);
  }
  bool Finish(uint8_t out[DIGEST_MD5_BYTES]) override {
    uint8_t raw[TlsHash::MAX_DIGEST_SIZE] = {};
    hash_->Final(raw);
    std::memcpy(out, raw, DIGEST_MD5_BYTES);
    WipeBytes(raw, sizeof raw);
    return hash_->DigestSize() == DIGEST_MD5_BYTES;
  }

 private:
  Own<TlsHash> hash_;
};

class TlsDigestCrypto final : public DigestCrypto {
 public:
  bool Ready() override { return TlsInitLibrary() != 0; }
  Own<DigestMd5> NewMd5() override {
    Status status = STATUS_OK;
    Own<TlsHash> hash = TlsCreateHash(TlsHash::MD5, &status);
    return hash ? MakeOwn<TlsDigestMd5>(std::move(hash)) : nullptr;
  }
  Status RandomBytes(uint8_t* buffer, size_t length) override {
    return RandomPool::TryBytes(buffer, length);
  }
};

// Program files are digested with the security layer's MD5.
bool ScriptProgramMd5(const ScriptByteSpan* spans, size_t count, uint8_t out[SCRIPT_MD5_BYTES]) {
  TlsDigest digest(TlsHash::MD5);
  if (digest.Hash().DigestSize() != SCRIPT_MD5_BYTES) return false;
  for (size_t i = 0; i < count; ++i) digest.Hash().Update(spans[i].bytes, spans[i].length);
  uint8_t raw[TlsHash::MAX_DIGEST_SIZE] = {};
  digest.Hash().Final(raw);
  std::memcpy(out, raw, SCRIPT_MD5_BYTES);
  return true;
}

// Widgets paint with the port's interface colours, made by module 3 first.
class UiLinkedWidgetsModule final : public WidgetsModule {
 public:
  void Init(const CoreStartupInfo& info) override;
};

// Module slot 23: the script engine's service listens for the collect
// message from the start; the engine itself starts with the embedding's
// instance (StartCoreScriptEngine), else on first use, and ends with the
// module.
class ScriptEngineModule final : public CoreModule {
 public:
  void Init(const CoreStartupInfo&) override { RaiseIfError(service.Listen(g_core.MainRouter())); }
  void Destroy() override {
    service.SetEngine(nullptr);
    ScriptEngine::Shutdown();
    service.StopListening();
  }
  ScriptEngineService service;
};

// An internal path answered from a source's file: the internal pages'
// handler of that one name.
struct SourceName {
  explicit SourceName(UniString name) noexcept : name(std::move(name)) {}
  UniString name;
};
class FileSourcePage final : SourceName, public InternalFileSourceLink, public InternalPageHandler {
 public:
  FileSourcePage(InternalFileSource* source, UniString name) noexcept
      : SourceName(std::move(name)),
        InternalPageHandler(std::u16string_view(SourceName::name.CStr(),
                                                static_cast<size_t>(SourceName::name.Length())),
                            false),
        source_(source) {}
  Mode ModeFor(const UrlHandle&) override { return PROVIDE_FILE; }
  void Provide(UniString* file_name, const UrlHandle& url, int* status) override {
    const Status opened = source_->Open(url, file_name);
    *status = opened.IsError() ? opened.Value() : 0;
  }

 private:
  InternalFileSource* source_;
};

Status JoinFileSource(InternalFileSource* source) {
  UniString name;
  RETURN_IF_ERROR(name.SetFromUtf8(source->Name().data(), static_cast<int>(source->Name().size())));
  Own<FileSourcePage> page = MakeOwn<FileSourcePage>(source, std::move(name));
  if (!page) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(RegisterInternalPageHandler(page.get()));
  source->Attach(std::move(page));
  return STATUS_OK;
}

// The pages whose modules are not part of the program yet are written
// with what there is: the feed reader without a feed store, the debug page
// without a debugger connection.
Status WriteFeedsPage(const UrlHandle& url, int) {
  FeedPageFiles files;
  RETURN_IF_ERROR(GetFeedPageFiles(&files));
  GeneratedPage page(url, PAGE_FORM_XHTML_BASIC);
  return WriteFeedPage(&page, files, FEED_PAGE_NO_FEED);
}

Status WriteDebuggerPage(const UrlHandle& url, int) { return WriteDebugPage(url, nullptr); }

// The built-in authorities' certificates come from the system's bundle,
// read the first time a store needs them.
class SystemAuthorityBundle final : public BuiltinCertificateSource {
 public:
  static constexpr const char* PATH = "/etc/ssl/certs/ca-certificates.crt";

  Status CertificateFor(const BuiltinAuthority& row, size_t index, ByteArrayRecord& der) override {
    if (!read_) {
      read_ = true;
      std::ifstream in(PATH, std::ios::binary);
      const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      RETURN_IF_ERROR(bundle_.Load(reinterpret_cast<const uint8_t*>(pem.data()), pem.size()));
    }
    return bundle_.CertificateFor(row, index, der);
  }

 private:
  bool read_ = false;
  BundleCertificateSource bundle_;
};

// Built on first use and kept until the process ends: a module's storage
// outlives DestroyModules, as g_core's does.
struct RealModules {
  RealModules() noexcept : preferences(&port_objects), language(&language_reader) {
    console.SetPreferences(&console_preferences);
  }

  // The embedding layer's start-up puts the font engine here.
  FontEngineModule font_engine;
  PortObjectsModule port_objects;
  UtilitiesModule utilities;
  DevicePrefModule preferences;
  ConsolePrefAdapter console_preferences;
  ErrorLogConsoleModule console;
  CharsetModule charsets;
  CoreFileBytesReader language_reader;
  LanguageModule language;
  MarkupModule markup;
  StyleModule style;
  CascadePoolsModule cascade_pools;
  StyleItemPoolModule style_item_pool;
  FontsModule fonts;
  SvgStylePoolModule svg_style_pool;
  SecurityModule security;
  UrlModule url;
  NetworkModule network;
  ConnectionsModule connections;
  HttpLoaderModule http_loaders;
  ScriptEngineModule script_engine;
  ImageModule images;
  MimeHandlerModule mime_handlers;
  BrowserWindowListModule window_list;
  BuiltinSheetsModule builtin_sheets;
  DisplayBitmaps display_bitmaps;
  ReaderDecoderMaker reader_decoders;
  TlsDigestCrypto digest_crypto;
  SystemAuthorityBundle authority_bundle;
  PersonalCertificateSource personal_certificates;
  StoredContentSniffer sniffer;
  ImageStyleSheetSource image_style_sheet;
  DruvSystemScreen system_screen;
  DruvViewClipRecords view_clip_records;
  DruvSystemConnections system_connections{&connections};
  DruvSkinRegistrySource skin_source;
  DruvWindowPageSearch page_search;
  DruvWindowPageSelection page_selection;
  DruvWindowSpatialNavigation spatial_navigation;
  DruvWindowFavicons window_icons;
  DruvFocusedFieldEdit focused_edit;
  DruvWindowPageScripts page_scripts;
  DruvPagePendingForms pending_forms;
  DruvScreenModule screen;
  UiLinkedWidgetsModule widgets;
  DisplayWidgetViewFactory widget_views;
  PortViewPlatformFactory platform_views;
  DocumentSupportModule document_support;
  ResolverLevelSource run_levels;
  OriginChecker origin_checker;
};

// Never freed: modules must outlive every DestroyModules up to the process's end.
RealModules* g_modules = nullptr;

void UiLinkedWidgetsModule::Init(const CoreStartupInfo& info) {
  SetUiDefaults(g_modules ? g_modules->port_objects.UiDefaults() : nullptr);
  WidgetsModule::Init(info);
}

// The disk cache keeps a URL's "Link" records, which are the network layer's.
Status EachCachedLink(const UrlHandle& url, DiskCacheLinkHooks::Visit visit, void* context) {
  auto* link = reinterpret_cast<const HttpLinkRecord*>(url.GetOtherAttribute(URL_PTR_LINKS));
  for (; link; link = link->NextLink()) {
    RETURN_IF_ERROR(visit(context, link->Value().CStr(), link->Target().CStr()));
  }
  return STATUS_OK;
}

Status AddStoredLink(const UrlHandle& url, std::string_view value, std::string_view target,
                     const NameValueList& parameters) {
  UrlResource* resource = url.EnsureResource();
  auto* info = resource ? dynamic_cast<UrlHttpInfo*>(resource->EnsureHttpInfo()) : nullptr;
  if (!info) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(info->AddLink(value));
  HttpLinkRecord* last = info->FirstLink();
  while (last->NextLink()) last = last->NextLink();
  return last->SetFromStored(value, target, parameters);
}

// The content sniffer takes an image format for final: "cannot tell yet"
// is no format to it.
int DetectImageFormat(const uint8_t* bytes, size_t length) {
  ImageManagerImpl* manager = g_modules ? g_modules->images.Manager() : nullptr;
  if (!manager) return -1;
  const int32_t type = manager->DetectType(bytes, int32_t(std::min<size_t>(length, INT32_MAX)));
  return type > 0 ? type : -1;
}

bool IsShownImageType(int32_t content_code) {
  ImageManagerImpl* manager = g_modules ? g_modules->images.Manager() : nullptr;
  return manager && manager->IsTypeSupported(content_code);
}

}  // namespace

Status InstallCoreModules() {
  if (!Core::Exists()) return STATUS_ERROR;
  if (!g_modules) {
    g_modules = MakeOwn<RealModules>().release();
    if (!g_modules) return STATUS_NO_MEMORY;
  }
  RealModules& modules = *g_modules;
  struct Slot {
    int slot;
    CoreModule* module;
  } slots[] = {
      {MODULE_SLOT_FONT_ENGINE, &modules.font_engine},
      {MODULE_SLOT_PORT_OBJECTS, &modules.port_objects},
      {MODULE_SLOT_UTILITIES, &modules.utilities},
      {MODULE_SLOT_PREFERENCES, &modules.preferences},
      {MODULE_SLOT_CONSOLE, &modules.console},
      {MODULE_SLOT_CHARSETS, &modules.charsets},
      {MODULE_SLOT_LANGUAGE, &modules.language},
      {MODULE_SLOT_MARKUP, &modules.markup},
      {MODULE_SLOT_URL, &modules.url},
      {MODULE_SLOT_STYLE, &modules.style},
      {MODULE_SLOT_CASCADE_POOLS, &modules.cascade_pools},
      {MODULE_SLOT_STYLE_ITEM_POOL, &modules.style_item_pool},
      {MODULE_SLOT_FONTS, &modules.fonts},
      {MODULE_SLOT_SVG, &modules.svg_style_pool},
      {MODULE_SLOT_SECURITY, &modules.security},
      {MODULE_SLOT_NETWORK, &modules.network},
      {MODULE_SLOT_CONNECTIONS, &modules.connections},
      {MODULE_SLOT_HTTP_LOADERS, &modules.http_loaders},
      {MODULE_SLOT_SCRIPT_ENGINE, &modules.script_engine},
      {MODULE_SLOT_IMAGES, &modules.images},
      {MODULE_SLOT_DOCUMENT_SUPPORT, &modules.document_support},
      {MODULE_SLOT_MIME_HANDLERS, &modules.mime_handlers},
      {MODULE_SLOT_WINDOW_LIST, &modules.window_list},
      {MODULE_SLOT_EMBEDDING, &DruvEmbeddingModule::Get()},
      {MODULE_SLOT_SCREEN, &modules.screen},
      {MODULE_SLOT_WIDGETS, &modules.widgets},
      {MODULE_SLOT_ORIGIN_CHECKER, &modules.origin_checker},
  };
  for (const Slot& s : slots) RETURN_IF_ERROR(g_core.InstallModule(s.slot, s.module));
  // The browser's, WML and user sheets load as the windows start.
  modules.window_list.SetBuiltinSheets(&modules.builtin_sheets);
  // Images are tiled, faded and given frame bitmaps by the display code.
  DisplayBitmapHelpers::Install(&modules.display_bitmaps);
  // Widget hosts (a view's bars, a drop-down's pop-up) get their nodes and
  // views from the view tree, whose containers sit on the port's views.
  modules.widgets.SetViewFactory(&modules.widget_views);
  ContainerViewNode::SetPlatformFactory(&modules.platform_views);
  // Selects are shown as list boxes and drop-downs.
  SelectBindingMaker::Install(SelectWidgetBindingMaker::Shared());
  // PNG images decode through the port's decoder over the PNG core.
  PngDecoderFactory::SetDecoderMaker(&PngImageDecoder::Make);
  // Pages no window shows stay cached within the budget's "Document" limit.
  modules.window_list.KeepCachedDocuments(&modules.script_engine.service);
  // The shared screen locks through the system; the core asks it about the device screen.
  DruvScreenDevice::Install(&modules.system_screen);
  // The host's view records clip the native children of its windows.
  DruvViewRecords::Install(&modules.view_clip_records);
  // The host lists and chooses the connection manager's destinations.
  DruvSetConnections(&modules.system_connections);
  // The host's skin colours and values come from the skins module.
  DruvSetSkinSource(&modules.skin_source);
  // The host's find, select-all and keypad moves reach the window's pages.
  DruvSetPageSearch(&modules.page_search);
  DruvSetPageSelection(&modules.page_selection);
  DruvSetSpatialNavigation(&modules.spatial_navigation);
  DruvSetWindowIcons(&modules.window_icons);
  // The host's edit calls, scripts and unsent-form check reach the pages.
  DruvSetFocusedEdit(&modules.focused_edit);
  DruvSetPageScripts(&modules.page_scripts);
  DruvSetPendingForms(&modules.pending_forms);
  modules.port_objects.SetScreenInfoFactory(&DruvScreenInfo::Create);
  // Media queries ask the port's screen about the device.
  SetMediaScreenSource(
      []() -> PortScreenInfo* { return g_modules ? g_modules->port_objects.ScreenInfo() : nullptr; });
  SetUrlSocketAddressFactory(&PortSocketAddress::Create);
  SetImageTypeDetector(&DetectImageFormat);
  // A URL is an image when its content is a type the image module shows.
  SetImageTypeCheck(&IsShownImageType);
  // The tree measures CSS lengths with the style code's rules.
  SetCssLengthConverter(&CssLengthToPixelsForTree);
  SetUrlHttpInfoFactory(&MakeUrlHttpInfo);
  DiskCacheLinkHooks links;
  links.each_link = &EachCachedLink;
  links.add_stored = &AddStoredLink;
  SetDiskCacheLinkHooks(links);
  // System colours in pages are the device's UI colours.
  modules.markup.SetSystemColorSourceGetter(
      []() -> PortUiDefaults* { return g_modules->port_objects.UiDefaults(); });
  UrlHostSecurityHooks hooks;
  hooks.forget_sessions = &TlsForgetHostSessions;
  hooks.expire_client_certificates = &TlsExpireHostClientCertificates;
  hooks.forget_credentials = &TlsForgetHostCredentials;
  hooks.delete_server_info = &TlsDeleteHostServerInfo;
  SetUrlHostSecurityHooks(hooks);
  SetHttpServerVersionNotice(&TlsServerInfo::SetServerQuirks);
  SetHttpTlsLinkMaker(&TlsMakeHttpLink);
  // FTP server entries log in through the control link.
  SetFtpLinkMaker(&FtpControlLink::Make);
  // Clearing authentication and security data reaches the security settings.
  SetSecurityDataClearer([] {
    if (TlsSettings* settings = TlsSettings::Global()) settings->ClearPrivateData();
  });
  SetDigestCrypto(&modules.digest_crypto);
  SetBuiltinAuthorities(nullptr, 0, &modules.authority_bundle);
  SetTlsClientCertificateSource(&modules.personal_certificates);
  ScriptProgramFile::SetMd5(&ScriptProgramMd5);
  SetHeaderValueDecoder(&DecodeHeaderParameterValue);
  SetMimeMessagePartMaker(&MakeMimeMessageReader);
  SetUrlReaderHook(&modules.reader_decoders);
  // http and https URLs are loaded by the network layer's HTTP loader.
  SetUrlLoaderMaker(URL_TYPE_HTTP, &MakeUrlHttpLoader);
  SetUrlLoaderMaker(URL_TYPE_HTTPS, &MakeUrlHttpLoader);
  // Local files, internal pages and tv URLs are loaded by the core itself.
  SetUrlLoaderMaker(URL_TYPE_FILE, &UrlFileLoader::Make);
  SetUrlLoaderMaker(URL_TYPE_INTERNAL, &MakeInternalLoader);
  SetUrlLoaderMaker(URL_TYPE_TV, &MakeTvLoader);
  // ftp URLs are served by the FTP server entries the HTTP loaders' module holds.
  SetFtpLoaderServerSource([]() -> FtpServerEntryList* { return g_modules ? g_modules->http_loaders.FtpServers() : nullptr; });
  SetUrlLoaderMaker(URL_TYPE_FTP, &UrlFtpLoader::Make);
  // Bare host names are tried with the expansion prefixes and suffixes.
  SetUrlHostExpansionMaker(&UrlHostExpansionLoader::Make);
  // Saved pages find their style sheets' resources by the CSS tokenizer,
  // and their pages' resources by the markup lexer.
  SetStyleTokenWalkMaker(&MakeCssStyleTokenWalk);
  SetPageMarkupWalkMaker(&MakeMarkupLexerPageWalk);
  SetUrlContentSniffer(&modules.sniffer);
  // Sniffing knows a tag by the markup layer's element table.
  SetHtmlTagCodeLookup([](std::string_view name) -> int {
    int32_t code = LookupHtmlTagCode(name);
    return code == MARKUP_UNKNOWN_ELEMENT ? 0 : code;
  });
  // The page's viewport meta element and its counters are read and
  // numbered by the style code.
  StyleTextHooks style_text;
  style_text.parse_viewport = &ViewportMeta::Parse;
  style_text.compute_viewport = &ViewportMeta::Compute;
  style_text.list_marker_text = [](int32_t value, int32_t style, uni_char* out, int32_t capacity) {
    return FormatListMarker(value, style, {}, out, capacity, false);
  };
  SetStyleTextHooks(style_text);
  // Characters find their Unicode block in the platform's table.
  FontFaceRegistry::SetDataTableLookup(&PortDataTable::Lookup);
  // A text starts in the face the layout's word cutting would switch to.
  FontFaceRegistry::SetFaceSwitcher(&FontRunCursor::PickFaceForText);
  SetInternalFileSourceJoiner(&JoinFileSource);
  SetInternalPageWriter(INTERNAL_PAGE_FEEDS, &WriteFeedsPage);
  SetInternalPageWriter(INTERNAL_PAGE_DEBUG, &WriteDebuggerPage);
  // Origins are compared by the security layer's checker, its patterns
  // compiled by the core's regular expressions.
  SetOriginPatternCompiler(&SimpleOriginPattern::Compile);
  SetUrlOriginCheck(&CheckUrlOrigin);
  // Widgets are drawn with the standard skin the build drew.
  CoreModule* skins = StandardSkinsModule();
  if (!skins) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(g_core.InstallModule(MODULE_SLOT_SKINS, skins));
  // Widget texts take their run levels from the full bidirectional resolver.
  TextRunHooks::InstallLevelSource(&modules.run_levels);
  return STATUS_OK;
}

Status RegisterCoreInternalSources() {
  UrlModule* url = UrlModule::Current();
  if (!g_modules || !url || !url->Facade()) return STATUS_ERROR;
  return url->Facade()->RegisterInternalFileSource(&g_modules->image_style_sheet);
}

PortObjectsModule* CorePortObjects() noexcept {
  return g_modules ? &g_modules->port_objects : nullptr;
}

DevicePrefModule* CorePreferences() noexcept {
  return g_modules ? &g_modules->preferences : nullptr;
}

Status CommitCorePreferences() {
  DevicePrefModule* preferences = CorePreferences();
  if (!preferences || !preferences->Store()) return STATUS_OK;
  return RecoveryFrame::Run([preferences] { preferences->CommitFiles(); });
}

ScriptEngineService* CoreScriptEngineService() noexcept {
  return g_modules ? &g_modules->script_engine.service : nullptr;
}

Status StartCoreScriptEngine() {
  ScriptEngineService* service = CoreScriptEngineService();
  if (service == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(ScriptEngine::Start());
  service->SetEngine(ScriptEngine::Globals());
  return STATUS_OK;
}

ScriptMemorySettings CoreScriptMemorySettings() {
  ScriptMemorySettings settings;
  if (const PrefGroup* network = CurrentPrefGroup(PREF_GROUP_NETWORK)) {
    const int32_t index = network->FindInt("User Prefs", "Automatic RAM Cache");
    if (index >= 0) settings.automatic_ram_cache = network->GetInt(index) != 0;
  }
  if (const PrefGroup* script = CurrentPrefGroup(PREF_GROUP_SCRIPT)) {
    const int32_t index = script->FindInt("Cache", "ECMAScript");
    if (index >= 0) settings.ecmascript_kilobytes = script->GetInt(index);
  }
  return settings;
}

bool CheckCoreScriptMemory() {
  ScriptEngineService* service = CoreScriptEngineService();
  return service != nullptr &&
         service->CheckMemory(CoreScriptMemorySettings(), g_core.MemoryBudget());
}
