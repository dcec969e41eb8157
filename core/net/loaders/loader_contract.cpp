/*
 * Ties the node chain to the URL loader: calls coming up from child nodes are passed to the URL
 * side, and outcomes are posted under the node's id. Two query kinds are answered on the spot
 * through the answer slot, while the others go on with their text widened from UTF-8. The
 * destructor ends the subscriptions made under the id.
 */
#include "core/net/loaders/loader_contract.h"

#include <limits>

#include "core/base/module/core.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/net_errors.h"

NetUrlLoader::NetUrlLoader(UrlRecord* record) noexcept
    : NetLayer(nullptr, Core::Exists() ? g_core.MainRouter() : nullptr, nullptr), UrlLoader(record) {}

NetUrlLoader::~NetUrlLoader() {
  if (Target()) Target()->UnsubscribeByFilter(this, Id());
}

// The node counts in 32 bits, so a larger size is cut to 4294967295 and one call may fill less
// than was offered.
size_t NetUrlLoader::ReadRaw(uint8_t* buffer, size_t size) {
  const size_t most = std::numeric_limits<uint32_t>::max();
  return ReadRaw(buffer, static_cast<uint32_t>(size < most ? size : most));
}

void NetUrlLoader::DestroyWhenIdle(Own<UrlLoader> self) {
  // The node's own deferred deletion decides when it goes.
  if (self.get() != static_cast<UrlLoader*>(this)) return;
  (void)self.release();
  // The Own had to let go first, or it would delete the loader at return as well.
  NetNode::DestroyWhenIdle(this);
}

void NetUrlLoader::OnDataReady(MessageParam /*argument*/) { UrlLoader::OnDataReady(); }

UrlHandle NetUrlLoader::Url() const { return UrlHandle::OfRecord(Record()); }

void NetUrlLoader::ReportProgress(int kind, int value, const char* text, void* answer) {
  if (kind == URL_PROGRESS_QUERY_WINDOW) {
    if (answer) *static_cast<MessageRouter**>(answer) = Resource() ? Resource()->FirstListener() : nullptr;
    return;
  }
  if (kind == URL_PROGRESS_QUERY_URL) {
    if (answer) *static_cast<UrlHandle*>(answer) = Url();
    return;
  }
  UniString wide;
  // Text that fails to convert goes on as empty, so the progress itself still arrives.
  if (text && wide.SetFromUtf8(text) != STATUS_OK) {
    RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
    wide.Set(nullptr).Ignore();
  }
  UrlLoader::ReportProgress(kind, value, std::u16string_view(wide.CStr() ? wide.CStr() : u"", wide.Length()));
}

void NetUrlLoader::PostFailure(int error) {
  if (error == NETERR_NO_MEMORY) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  Post(MSG_NODE_FAILED, static_cast<MessageParam>(error));
}

void NetUrlLoader::PostDuringStart(MessageId id, MessageParam second) {
  if (Target() && Target()->Subscribe(this, id, Id()).IsError()) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  if (id == MSG_NODE_FAILED && second == NETERR_NO_MEMORY) RecordErrorCondition(STATUS_NO_MEMORY).Ignore();
  Post(id, second);
}
