// What the URL layer puts to the user about a load, through the
// embedding's listener (its methods 45 to 47): whether to go on with a
// user name the server was not given before, whether to repeat a form
// post at a 307 redirect, and the notice of a load that got no final
// answer. Both answers come back to the waiting resource as messages on
// the main router (44 and 45), the URL's id first, so a resource that went
// meanwhile is simply not told; the notice has no answer.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/messages/message_ids.h"
#include "core/base/status/status.h"
#include "core/url/resource/url_loader.h"

class MessageRouter;
class UrlHandle;
class UrlQuestion;

// The second parameter of the answer message: URL_ANSWER_YES, URL_ANSWER_NO
// (url_loader.h) or this.
inline constexpr int URL_ANSWER_OTHER = 2;

// The listener owns each question it is given: it may answer long after
// the load that asked has gone.
class UrlQuestionListener {
 public:
  virtual ~UrlQuestionListener() = default;
  // Each method names the window it is about: the router of the load's
  // first listener.
  // Method 45: the URL, its server and the user name, escapes decoded.
  virtual void AskUserName(MessageRouter* window, std::u16string_view url, std::u16string_view server,
                           std::u16string_view user, Own<UrlQuestion> question) = 0;
  // Method 46: the post that was answered and where it would go again.
  virtual void AskRedirect(MessageRouter* window, std::u16string_view from, std::u16string_view to,
                           Own<UrlQuestion> question) = 0;
  // Method 47: a load of the window behind the router got no final answer
  // after an unasked "100 Continue"; the URL as shown to the user. The
  // loader keeps its request.
  virtual void NotifyLoadFailure(MessageRouter* window, std::u16string_view url) = 0;
};
void SetUrlQuestionListener(UrlQuestionListener* listener) noexcept;
UrlQuestionListener* GetUrlQuestionListener() noexcept;

// One question waiting for the user. Its first answer posts the message to
// the router with the target as first parameter; later ones are ignored.
class UrlQuestion {
 public:
  UrlQuestion(MessageRouter* router, MessageId answer_id, MessageParam target) noexcept
      : router_(router), answer_id_(answer_id), target_(target) {}
  // 1 yes, 2 no; anything else answers URL_ANSWER_OTHER.
  void Answer(int answer);
  bool IsAnswered() const noexcept { return answered_; }

 private:
  MessageRouter* router_;
  MessageId answer_id_;
  MessageParam target_;
  bool answered_ = false;
};

// Whether a load of the URL from a document must ask first: it carries a
// user name or a password that its server (host and port) was not given
// before. The accepted names are kept on the URL's host.
Status NeedsUserNameQuestion(const UrlHandle& url, bool* ask);
// The URL's user name is accepted for its server from now on: the user
// typed the URL, or said yes. Nothing for a URL without one.
Status AcceptUserName(const UrlHandle& url);
// Asks through the listener; the answer comes to the router as
// MSG_URL_USERNAME_ANSWER for the URL's record. False without a listener
// or when the question cannot be made.
bool AskUserNameQuestion(const UrlHandle& url, MessageRouter* window, MessageRouter* router);
// A 307 answer to a post (method 1) or put (4) that would go to an http or
// https URL asks before the body is sent again.
bool NeedsRedirectQuestion(int method, int status, int target_type) noexcept;
// The answer comes to the router as MSG_URL_REDIRECT_ANSWER for the
// answered URL's record.
bool AskRedirectQuestion(const UrlHandle& from, const UrlHandle& to, MessageRouter* window, MessageRouter* router);
// The notice of a load of the window behind the router that ended with
// NETERR_NO_FINAL_ANSWER. False without a listener, or when the text
// cannot be made.
bool SendUrlFailureNotice(const UrlHandle& url, MessageRouter* window);
