#include "core/style/computed/cascade_pools_module.h"

#include "core/base/status/raise.h"

CascadePoolsModule* CascadePoolsModule::active_ = nullptr;

CascadePoolsModule::~CascadePoolsModule() {
  if (active_ == this) active_ = nullptr;
}

void CascadePoolsModule::Init(const CoreStartupInfo& /*info*/) {
  Own<StyleItem[]> buffer = MakeOwnArray<StyleItem>(STYLE_ITEM_BUFFER_SLOTS);
  if (!buffer) RaiseNoMemory();
  style_pool_.AllocateSlots();
  Status nodes = RecoveryFrame::Run([this] { node_pool_.AllocateSlots(); });
  if (nodes != STATUS_OK) {
    style_pool_.FreeSlots();
    RaiseFailure(nodes);
  }
  item_buffer_ = std::move(buffer);
  active_ = this;
}

void CascadePoolsModule::Destroy() {
  if (active_ == this) active_ = nullptr;
  style_pool_.FreeSlots();
  node_pool_.FreeSlots();
  item_buffer_.reset();
}
