// HomeUrlCheckListener: runs the core group's check of its "Home URL" once,
// soon after start: it posts itself the home-URL check message, runs the
// check when it arrives and then deletes itself.
#pragma once

#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"

class MessageRouter;

// The check the core preference group offers.
class HomeUrlChecker {
 public:
  virtual ~HomeUrlChecker();
  virtual Status CheckHomeUrl() = 0;
};

class HomeUrlCheckListener : public MessageListener {
 public:
  // Makes the listener, kept in *holder until it is done: it subscribes to
  // the check message on the router (a failure raises) and posts it with no
  // delay. checker is not owned and must outlive the listener; the holder
  // may delete a listener that has not run yet.
  static void CreateOrRaise(MessageRouter* router, HomeUrlChecker* checker, HomeUrlCheckListener** holder);
  ~HomeUrlCheckListener() override;

  // Runs the check in a recovery frame, records a failure as an error
  // condition, clears the holder and deletes the listener.
  void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

 private:
  HomeUrlCheckListener(MessageRouter* router, HomeUrlChecker* checker, HomeUrlCheckListener** holder) noexcept
      : router_(router), checker_(checker), holder_(holder) {}

  MessageRouter* router_;
  HomeUrlChecker* checker_;
  HomeUrlCheckListener** holder_;
};
