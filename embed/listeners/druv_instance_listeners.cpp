#include "embed/listeners/druv_instance_listeners.h"

#include "core/base/module/core.h"
#include "core/url/model/url_host.h"
#include "embed/druv_instance.h"
#include "embed/listeners/druv_pending_requests.h"

namespace {

class AuthAnswer final : public DruvPendingAnswer {
 public:
  AuthAnswer(UrlAuthQueue* queue, AuthenticationRequest* request) noexcept : queue_(queue), request_(request) {}
  // Any answer by button refuses: credentials come through Supply.
  void Answer(int32_t, const char*) override {
    queue_->CancelCredentials(request_);
    queue_->ResumeAuthentication(request_);
  }
  void Supply(const char* user, const char* password) {
    const Status status = queue_->SupplyCredentials(user ? user : "", password ? password : "", request_);
    if (status == STATUS_NO_MEMORY) static_cast<void>(RecordErrorCondition(STATUS_NO_MEMORY));
    if (status.IsError()) queue_->CancelCredentials(request_);
    queue_->ResumeAuthentication(request_);
  }

 private:
  UrlAuthQueue* queue_;
  AuthenticationRequest* request_;
};

}  // namespace

void DruvUpdateListener::UpdateCheckFinished(Status status) {
  DruvHostMessage message;
  message.words[0] = status.IsOk() ? RESULT_UPDATED : RESULT_FAILED;
  sender_.Send(nullptr, CODE_CHECK_RESULT, &message);
}

DruvNoticeListener::~DruvNoticeListener() {
  if (installed_ && Core::Exists()) g_core.LowMemory()->SetReportHook(nullptr);
}

void DruvNoticeListener::Install() {
  if (!Core::Exists()) return;
  g_core.LowMemory()->SetReportHook(this);
  installed_ = true;
}

Status DruvNoticeListener::ReportLowMemoryStatus(Status status) {
  const int32_t code = status == STATUS_LOW_MEMORY ? CODE_MEMORY_LOW : CODE_OUT_OF_MEMORY;
  return Status(sender_.Send(nullptr, code, nullptr));
}

void DruvHostForwarder::AreaRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  DruvHostMessage message;
  message.words[0] = x;
  message.words[1] = y;
  message.words[2] = width;
  message.words[3] = height;
  sender_.Send(nullptr, CODE_AREA, &message);
}

void DruvHostForwarder::AreaGone() {
  DruvHostMessage message;
  message.words[1] = static_cast<intptr_t>(0x80000000u);
  sender_.Send(nullptr, CODE_AREA, &message);
}

void DruvHostForwarder::AreaShown(bool shown) {
  if (shown == shown_) return;
  shown_ = shown;
  sender_.Send(nullptr, shown ? CODE_SHOWN : CODE_HIDDEN, nullptr);
}

bool NativeEditBridge::Begin(void* window, const DruvNativeEditRequest& request) {
  if (requester_ || !request.requester) return false;
  HostText text(request.text);
  HostText second(request.second_text);
  DruvHostMessage message;
  message.words[0] = reinterpret_cast<intptr_t>(request.context);
  message.words[1] = text.Word();
  message.words[2] = request.x;
  message.words[3] = request.y;
  message.words[4] = request.width;
  message.words[5] = request.height;
  message.words[6] = request.control_kind | (request.multi_line ? 1 << 8 : 0);
  message.words[7] = request.max_length;
  message.words[8] = second.Word();
  if (sender_.Send(window, CODE_BEGIN, &message) != 0) return false;
  requester_ = request.requester;
  context_ = request.context;
  window_ = window;
  return true;
}

void NativeEditBridge::SendRect(int32_t code, int32_t x, int32_t y, int32_t width, int32_t height,
                                intptr_t last) {
  DruvHostMessage message;
  message.words[0] = reinterpret_cast<intptr_t>(context_);
  message.words[1] = reinterpret_cast<intptr_t>("");
  message.words[2] = x;
  message.words[3] = y;
  message.words[4] = width;
  message.words[5] = height;
  message.words[7] = last;
  message.words[8] = reinterpret_cast<intptr_t>("");
  sender_.Send(window_, code, &message);
}

void NativeEditBridge::Move(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (requester_) SendRect(CODE_MOVE, x, y, width, height, 0);
}

void NativeEditBridge::End(bool kept) {
  if (!requester_) return;
  SendRect(CODE_END, 0, 0, 0, 0, kept ? 1 : 0);
  requester_ = nullptr;
  context_ = nullptr;
  window_ = nullptr;
}

bool NativeEditBridge::AnswerText(const void* window, const uni_char* text) {
  if (!requester_ || window != window_) return false;
  requester_->OnEditText(text);
  return true;
}

bool NativeEditBridge::AnswerComposition(const void* window, const uni_char* text, int32_t first, int32_t second) {
  if (!requester_ || window != window_) return false;
  requester_->OnEditComposition(text, first, second);
  return true;
}

void DruvAuthenticationListener::Install(UrlAuthQueue* queue) {
  queue_ = queue;
  if (queue_) queue_->SetListener(this);
}

void DruvAuthenticationListener::Uninstall() {
  if (queue_) queue_->SetListener(nullptr);
  queue_ = nullptr;
}

Status DruvAuthenticationListener::AskCredentials(AuthenticationRequest* request) {
  DruvInstance* instance = sender_.Instance();
  const int kind = request->Kind();
  if (kind < AUTH_REQUEST_SERVER || kind > AUTH_REQUEST_PROXY_RETRY || !instance || !queue_) return STATUS_OK;
  Own<DruvPendingAnswer> answer = MakeOwn<AuthAnswer>(queue_, request);
  if (!answer) return STATUS_NO_MEMORY;
  const uintptr_t id = instance->PendingRequests().Add(this, std::move(answer));
  if (id == 0) return STATUS_NO_MEMORY;
  DruvHostMessage message;
  message.words[0] = static_cast<intptr_t>(id);
  message.words[1] = reinterpret_cast<intptr_t>(&DruvAnswerRequest);
  message.words[2] = kind;
  message.words[3] = reinterpret_cast<intptr_t>(request->Host() ? request->Host()->GetItemName() : "");
  message.words[4] = static_cast<intptr_t>(request->Port() & 0xFFFF);
  message.words[5] = reinterpret_cast<intptr_t>("");
  message.words[6] = reinterpret_cast<intptr_t>(request->Realm());
  message.words[7] = static_cast<intptr_t>(id);
  message.words[8] = reinterpret_cast<intptr_t>("");
  message.words[9] = request->MessageId();
  // Every question gets its one answer, also one the host will not show.
  if (sender_.Send(nullptr, CODE_AUTHENTICATION, &message) != 0) {
    static_cast<void>(instance->PendingRequests().Answer(id, HOST_BUTTON_CANCEL, nullptr));
  }
  return STATUS_OK;
}

bool DruvAuthenticationListener::Supply(DruvInstance* instance, uintptr_t id, const char* user, const char* password) {
  // Only a credential question takes credentials; any other keeps waiting.
  if (!instance || !dynamic_cast<AuthAnswer*>(instance->PendingRequests().Find(id))) return false;
  Own<DruvPendingAnswer> answer = instance->PendingRequests().Remove(id);
  static_cast<AuthAnswer*>(answer.get())->Supply(user, password);
  return true;
}

bool DruvAuthenticationListener::Cancel(DruvInstance* instance, uintptr_t id) {
  if (!instance || !dynamic_cast<AuthAnswer*>(instance->PendingRequests().Find(id))) return false;
  return instance->PendingRequests().Answer(id, HOST_BUTTON_CANCEL, nullptr);
}
