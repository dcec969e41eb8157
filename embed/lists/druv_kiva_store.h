// What the host's password lists reach of the Kiva password store, which
// comes with the user data: app/ installs it, tests install a double.
// Without one the store is empty and no request is ever pending.
//
// Threads: the thread that runs implementations.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class BaseDocument;
// The store's own records of a question it asks; never read here.
struct DruvKivaSaveRequest;
struct DruvKivaChoice;

// Told of the store's questions and changes.
class DruvKivaEvents {
 public:
  virtual ~DruvKivaEvents() = default;
  // Whether to save the login a form sent: 0 when asked, -2 when it could
  // not be (the store then keeps the request to itself).
  virtual int32_t AskSave(DruvKivaSaveRequest* request) = 0;
  // Which of several logins fills a form: 0 or -2 as above.
  virtual int32_t ChooseLogin(DruvKivaChoice* choice) = 0;
  virtual void LoginAdded() = 0;
  virtual void LoginRemoved() = 0;
  virtual void PageAdded() = 0;
  virtual void PageRemoved() = 0;
};

class DruvKivaStore {
 public:
  virtual ~DruvKivaStore() = default;
  // Stored pages and site logins by index; null past the end.
  virtual const uni_char* PageUrl(int32_t index) = 0;
  // The value of the page's first stored form field.
  virtual const uni_char* PageFirstValue(int32_t index) = 0;
  virtual const uni_char* LoginUrl(int32_t index) = 0;
  virtual const uni_char* LoginUser(int32_t index) = 0;
  [[nodiscard]] virtual Status DeletePage(int32_t index) = 0;
  [[nodiscard]] virtual Status DeleteLogin(const uni_char* url, const uni_char* user) = 0;
  // The index-th site login that matches the site: its user name (the
  // store's own text) and its password read out into a block the caller
  // wipes and frees (CoreFree). STATUS_MISSING past the last one; another
  // error when the password cannot be read.
  [[nodiscard]] virtual Status ReadSiteLogin(const uni_char* site, int32_t index,
                                             const uni_char** user, uni_char** password) = 0;
  // Stores the site's login for the user, replacing the one it had.
  [[nodiscard]] virtual Status StoreSiteLogin(const uni_char* site, const uni_char* user,
                                              const uni_char* password) = 0;
  // Fills the document's forms with what the store holds for the page.
  [[nodiscard]] virtual Status FillForms(BaseDocument* document) = 0;

  virtual const uni_char* SaveRequestSite(DruvKivaSaveRequest* request) = 0;
  // Every request is answered once; 2 drops it.
  virtual void AnswerSave(DruvKivaSaveRequest* request, int32_t answer) = 0;
  virtual int32_t ChoiceCount(DruvKivaChoice* choice) = 0;
  virtual const uni_char* ChoiceUser(DruvKivaChoice* choice, int32_t index) = 0;
  // Each of these ends the choice but DeleteChoiceLogin.
  virtual void UseChoiceLogin(DruvKivaChoice* choice, int32_t index) = 0;
  virtual void CancelChoice(DruvKivaChoice* choice) = 0;
  virtual void DeleteChoiceLogin(DruvKivaChoice* choice, int32_t index) = 0;
  // Not owned; null removes.
  virtual void SetEvents(DruvKivaEvents* events) = 0;
};

// Not owned; null removes.
void DruvSetKivaStore(DruvKivaStore* store);
DruvKivaStore* DruvKivaStoreService();
