// tv: URLs carry no data: the URL only gets the type of a television trigger.
#pragma once

#include "core/url/resource/url_loader.h"

class UrlTvLoader final : public UrlLoader {
 public:
  explicit UrlTvLoader(UrlRecord* record) noexcept;
  MessageParam NodeId() const noexcept override { return id_; }
  void HandleMessage(MessageId, MessageParam, MessageParam) override {}
  // Reports the request with the URL's name and finishes at once.
  int Load() override;
  size_t ReadRaw(uint8_t*, size_t) override { return 0; }
  void DestroyWhenIdle(Own<UrlLoader> self) override { self.reset(); }

 private:
  MessageParam id_;
};

// Loaded before it returns; the loader only ends the load when started.
Own<UrlLoader> LoadTvUrl(UrlResource* resource);
Own<UrlLoader> MakeTvLoader(UrlResource* resource, MessageRouter* router, const UrlHandle& referrer);
