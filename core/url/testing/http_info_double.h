// Keeps whatever HTTP-information values a test sets, the way the network
// layer's record will answer them.
#pragma once

#include <map>

#include "core/base/memory/own.h"
#include "core/url/resource/url_attribute_record.h"

// Each kind of value has its own map from id to value, so one id can hold a number, a URL and a
// text side by side. The maps are public: a test can fill or inspect them without the setters.
class HttpInfoDouble final : public UrlAttributeRecord {
 public:
  std::map<int, int32_t> ints;
  std::map<int, uintptr_t> words;
  std::map<int, UrlHandle> urls;
  std::map<int, UniString> texts;
  std::map<int, ByteString> strings;

  int32_t GetIntAttribute(int id) const override {
    auto it = ints.find(id);
    // An id never set reads as 0, the same as one set to 0.
    return it == ints.end() ? 0 : it->second;
  }
  Status SetIntAttribute(int id, int32_t value) override {
    ints[id] = value;
    return STATUS_OK;
  }
  void GetOtherAttribute(int id, uintptr_t* word) const override {
    auto it = words.find(id);
    // An unknown id leaves *word as the caller had it, so the caller should initialise it.
    if (it != words.end()) *word = it->second;
  }
  Status SetOtherAttribute(int id, uintptr_t word) override {
    words[id] = word;
    return STATUS_OK;
  }
  UrlHandle GetUrlAttribute(int id) const override {
    auto it = urls.find(id);
    return it == urls.end() ? UrlHandle() : it->second;
  }
  Status SetUrlAttribute(int id, const UrlHandle& url) override {
    urls[id] = url;
    return STATUS_OK;
  }

  const ByteString* GetStringAttribute(int id) const override {
    auto it = strings.find(id);
    // Points into the map: it stays valid while the entry exists, but a later set of the same id
    // changes the text behind it.
    return it == strings.end() ? nullptr : &it->second;
  }
  Status CopyStringAttribute(int id, ByteString* out) const override {
    auto it = strings.find(id);
    // Where GetStringAttribute answers null, the copy succeeds with an empty string.
    return out->Set(it == strings.end() ? "" : it->second.CStr());
  }
  Status SetStringAttribute(int id, std::string_view text) override {
    return strings[id].Set(text.data(), static_cast<int>(text.size()));
  }

  const UniString* GetUniStringAttribute(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
  }
  Status CopyUniStringAttribute(int id, UniString* out) const override {
    auto it = texts.find(id);
    return it == texts.end() ? out->Set(nullptr) : out->Set(it->second.CStr(), it->second.Length());
  }
  Status SetUniStringAttribute(int id, std::u16string_view text) override {
    return texts[id].Set(text.data(), static_cast<int>(text.size()));
  }

  // The record is ignored, so each double starts with no values.
  static Own<UrlAttributeRecord> Make(UrlRecord*) { return MakeOwn<HttpInfoDouble>(); }
};
