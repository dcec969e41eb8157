// A URL service and a message context for part readers, and the helpers
// that feed a message in pieces and read back what its part URLs hold.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/status/raise.h"
#include "core/base/testing/core_fixture.h"
#include "core/encodings/charsets/charset_module.h"
#include "core/encodings/mime/charset_data_decoder.h"
#include "core/encodings/mime/wbxml_decoder.h"
#include "core/mail/mime_body_part.h"
#include "core/mail/mime_part_factory.h"
#include "core/mail/mime_part_list.h"
#include "core/prefs/pref_module.h"
#include "core/url/resource/cache_content.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_service.h"

// The reader side of the composition: WBXML and charset stages.
class ReaderStages final : public UrlReaderHook {
 public:
  Status MakeDecoder(DecoderKind kind, UrlReader* reader, Window*, Own<Data_Decoder>* out) override {
    if (kind == DecoderKind::GZIP) return STATUS_NOT_SUPPORTED;
    if (kind == DecoderKind::WBXML) {
      *out = CreateWbxmlDecoder();
    } else {
      *out = MakeCharsetDataDecoder(reader, nullptr);
    }
    return *out ? STATUS_OK : STATUS_NO_MEMORY;
  }
  Status AddContentEncodingDecoders(UrlReader*, std::string_view) override { return STATUS_NOT_SUPPORTED; }
};

// Preferences and charsets running (converters without tables: ASCII,
// Latin-1 and the Unicode forms need none) and readers with their stages;
// installed into a g_core that exists.
struct ReaderModules {
  Status Install() {
    RETURN_IF_ERROR(g_core.InstallModule(PrefModule::SLOT, &prefs));
    RETURN_IF_ERROR(g_core.InstallModule(CharsetModule::SLOT, &charsets));
    RETURN_IF_ERROR(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }));
    SetUrlReaderHook(&stages);
    return STATUS_OK;
  }
  // Before g_core's modules go.
  void Remove() noexcept { SetUrlReaderHook(nullptr); }

  ReaderStages stages;
  PrefModule prefs;
  CharsetModule charsets;
};

struct Seen {
  std::string type;
  std::string data;
  const MimePartReader* part;
};

// Base is a test class that makes g_core in its SetUp (CoreFixture, or one
// that also installs modules).
template <class Base>
class MailFixtureOn : public Base {
 public:
  static std::string Data(const UrlHandle& url) {
    UrlResource* resource = url.IsEmpty() ? nullptr : url.EnsureResource();
    CacheContent* content = resource ? resource->Content() : nullptr;
    if (!content) return "<none>";
    std::string bytes(content->Size(), '\0');
    content->CopyAt(0, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
  }

 protected:
  void SetUp() override {
    Base::SetUp();
    ASSERT_EQ(service_.Init(), STATUS_OK);
    context_ = MakeOwn<MimeMessageContext>(&service_);
    ASSERT_TRUE(context_);
  }
  void TearDown() override {
    context_.reset();
    Base::TearDown();
  }

  // The header block is parsed, the body fed in pieces of chunk bytes, and
  // the part finished.
  Status Read(std::string_view headers, std::string_view body, size_t chunk, Own<MimePartReader>* out) {
    RETURN_IF_ERROR(CreateMimePartFromText(context_.get(), nullptr, headers, MimePartSettings(), UrlHandle(), out));
    for (size_t at = 0; at < body.size(); at += chunk) {
      const std::string_view piece = body.substr(at, chunk);
      RETURN_IF_ERROR((*out)->Feed(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
    }
    return (*out)->Finish();
  }

  // A plain-text part keeps its text in its first piece.
  static const MimePartReader* Single(const Own<MimePartReader>& part) {
    const auto* list = dynamic_cast<const MimePartList*>(part.get());
    return list && list->FirstPart() ? list->FirstPart() : part.get();
  }
  // Every single part under the reader, in message order.
  static void Collect(const MimePartReader* part, std::vector<Seen>* out) {
    if (const auto* list = dynamic_cast<const MimePartList*>(part)) {
      for (const MimePartReader* sub = list->FirstPart(); sub; sub = MimePartList::NextPart(sub)) Collect(sub, out);
      return;
    }
    const UrlHandle url = part->GetPartUrl();
    if (url.IsEmpty()) return;
    out->push_back({Text(url, URL_STR_MIME_TYPE), Data(url), part});
  }
  static std::string Describe(const std::vector<Seen>& parts) {
    std::string text;
    for (const Seen& s : parts) text += "[" + s.type + ":" + s.data + "]";
    return text;
  }

  static std::string Name(const UrlHandle& url) {
    ByteString name;
    EXPECT_EQ(url.CopyStringAttribute(URL_STR_NAME, &name), STATUS_OK);
    return name.CStr();
  }
  static std::string Text(const UrlHandle& url, int id) {
    ByteString text;
    EXPECT_EQ(url.CopyStringAttribute(id, &text), STATUS_OK);
    return text.CStr();
  }

  UrlService service_;
  Own<MimeMessageContext> context_;
};

using MailFixture = MailFixtureOn<CoreFixture>;
