/*
 * Passes connection questions to the manager and answers false to each when there is none.
 */
#include "core/url/service/url_network_status.h"

#include "core/base/module/core.h"
#include "core/url/model/url_authority.h"

UrlNetworkStatus::UrlNetworkStatus(ConnectionManager* manager) noexcept : manager_(manager) {
  if (manager_) manager_->SetNetworkStatusListener(this);
}

UrlNetworkStatus::~UrlNetworkStatus() {
  // Calls into the manager, which must therefore outlive this object.
  if (manager_) manager_->SetNetworkStatusListener(nullptr);
}

bool UrlNetworkStatus::IsConnected() { return manager_ && manager_->IsConnected(); }

bool UrlNetworkStatus::CheckUrlDestination(const UrlHandle& url) {
  if (!manager_ || url.IsEmpty()) return false;
  UniString name;
  const Status built = url.BuildUniName(URL_FORM_NO_CREDENTIALS, false, &name);
  // A name that cannot be built is recorded and answered as false, without asking the manager.
  if (built != STATUS_OK) {
    RecordErrorCondition(built).Ignore();
    return false;
  }
  return manager_->CheckUrlDestination(std::u16string_view(name.CStr(), static_cast<size_t>(name.Length())));
}

bool UrlNetworkStatus::TakeDeclined() {
  if (!manager_ || !manager_->IsDeclined()) return false;
  // Clearing the flag makes one refusal answer true just once.
  manager_->ClearDeclined();
  return true;
}
