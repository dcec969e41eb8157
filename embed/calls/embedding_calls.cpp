// The calls the embedding layer answers itself: the stored function of a
// host message (type 172), which never marshals.
#include "embed/calls/druv_call_router.h"
#include "embed/druv_call_types.h"

namespace {
constexpr uint32_t CALL_STORED_FUNCTION = 172;
}  // namespace

int32_t DruvRunEmbeddingCall(DruvCall& call) {
  if (call.row->type != CALL_STORED_FUNCTION) return DRUV_NOT_AVAILABLE;
  // The record a host message handed out: its function and its data.
  const auto* stored = call.Pointer<const DruvStoredFunction>(0);
  if (!stored->function) return -3;
  stored->function(stored->data, call.Pointer<void>(1));
  return 0;
}
