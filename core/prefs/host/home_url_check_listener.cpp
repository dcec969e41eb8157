/*
 * Runs the home URL check once from the message loop instead of inside the caller. CreateOrRaise
 * subscribes and posts, and HandleMessage does the work and ends the object. Deletion, by the
 * holder or by itself, also ends the subscription through the destructor.
 */
#include "core/prefs/host/home_url_check_listener.h"

#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/status/raise.h"

HomeUrlChecker::~HomeUrlChecker() = default;

void HomeUrlCheckListener::CreateOrRaise(MessageRouter* router, HomeUrlChecker* checker,
                                         HomeUrlCheckListener** holder) {
  if (!router) RaiseFailure(STATUS_ERROR);
  // Plain new: the listener deletes itself by contract once it has run.
  Own<HomeUrlCheckListener> listener(new HomeUrlCheckListener(router, checker, holder));
  RaiseIfError(router->Subscribe(listener.get(), MSG_HOME_URL_CHECK, 0));
  router->Post(MSG_HOME_URL_CHECK, 0, 0, 0);
  *holder = listener.release();
}

HomeUrlCheckListener::~HomeUrlCheckListener() {
  if (router_) router_->UnsubscribeListener(this);
}

void HomeUrlCheckListener::HandleMessage(MessageId id, MessageParam, MessageParam) {
  if (id != MSG_HOME_URL_CHECK) return;
  // A missing checker counts as success.
  Status status = RecoveryFrame::Run([this] { return checker_ ? checker_->CheckHomeUrl() : STATUS_OK; });
  if (status.IsError()) RecordErrorCondition(status).Ignore();
  // The holder is cleared only if it still names this listener, and before the delete, after which
  // no member may be touched.
  if (holder_ && *holder_ == this) *holder_ = nullptr;
  delete this;
}
