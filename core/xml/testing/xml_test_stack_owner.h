// A source stack's owner for tests: serves the URL doubles and keeps what
// the stack asked of it.
#pragma once

#include <string>
#include <vector>

#include "core/xml/testing/xml_test_url.h"
#include "core/xml/xml_text_source.h"

class XmlTestStackOwner : public XmlSourceStackOwner {
 public:
  XmlTestUrlService* urls = nullptr;
  XmlPage* page = nullptr;
  MessageRouter* router = nullptr;
  XmlUrl document;
  std::vector<std::u16string> console;
  int continues = 0;
  int more_wanted = 0;
  bool out_of_memory = false;
  // Given again when the stack asks to read the document once more.
  std::u16string document_text;

  XmlUrlService* Urls() noexcept override { return urls; }
  XmlPage* Page() noexcept override { return page; }
  MessageRouter* Router() noexcept override { return router; }
  XmlUrl DocumentUrl() noexcept override { return document; }
  void ContinueParse() noexcept override { ++continues; }
  void MoreTextWanted() noexcept override { ++more_wanted; }
  void ReportToConsole(std::u16string_view message) noexcept override { console.emplace_back(message); }
  void StopOutOfMemory() noexcept override { out_of_memory = true; }
  bool ReadDocumentAgain(XmlTextSource* source) noexcept override {
    return source->AppendText(document_text.data(), static_cast<int32_t>(document_text.size()), false, true) ==
           STATUS_OK;
  }
};
