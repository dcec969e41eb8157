// The network side of a URL loader: a layer of the node chain with no
// parent, posting to the core's main router under its node id, whose
// children's up-calls reach the URL side.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/net/net_node.h"
#include "core/url/resource/url_loader.h"

class UrlHandle;

// Kind 29: the answer slot receives a UrlHandle of the loaded URL.
inline constexpr int URL_PROGRESS_QUERY_URL = 29;
// Kind 35: the answer slot receives the router of the URL's first listener
// (the window to ask in), or null.
inline constexpr int URL_PROGRESS_QUERY_WINDOW = 35;

class NetUrlLoader : public NetLayer, public UrlLoader {
 public:
  explicit NetUrlLoader(UrlRecord* record) noexcept;
  ~NetUrlLoader() override;

  using NetNode::ReportProgress;
  using UrlLoader::ReportProgress;
  using NetLayer::ReadRaw;
  using NetNode::Stop;
  using UrlLoader::Stop;

  MessageParam NodeId() const noexcept override { return Id(); }
  int Load() override = 0;
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override = 0;
  // The URL side's pull reads what the node has.
  size_t ReadRaw(uint8_t* buffer, size_t size) override;
  void DestroyWhenIdle(Own<UrlLoader> self) override;

  // Up-calls of the children.
  void OnDataReady(MessageParam argument) override;
  void OnDataReady() override { UrlLoader::OnDataReady(); }
  void ReportProgress(int kind, int value, const char* text, void* answer) override;

 protected:
  // Posts on the main router with the loader's id; NETERR_NO_MEMORY is
  // recorded first.
  void PostFailure(int error);
  void PostFinished() { Post(MSG_NODE_FINISHED, 0); }
  // A post from inside Load: the resource listens only once the start
  // returned, and the router keeps no message nobody listens for, so the
  // loader holds the message's place itself (and ignores it).
  void PostDuringStart(MessageId id, MessageParam second);
  UrlHandle Url() const;
};
