// The user as the embedding's default listener for security questions:
// notes what each question shows and answers it through its dialog, at
// once or when the test says.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/security/cert/cert_dialog.h"
#include "core/security/tls/tls_question_windows.h"
#include "core/url/model/url_host.h"
#include "core/url/resource/url_attributes.h"

class DialogUser final : public TlsQuestionWindows, public TlsQuestionListener {
 public:
  struct Seen {
    int kind;
    uint32_t choices;
    uint32_t level;
    uint32_t description;
    std::vector<std::u16string> lines;
    std::u16string host;
    uint16_t port;
    bool expiry;
  };

  TlsQuestionListener* WindowListener(MessageRouter*) override { return nullptr; }
  TlsQuestionListener* DefaultListener() override { return this; }
  bool AskSecurityQuestion(CertDialog& question, uint32_t choices) override {
    if (!record) {
      open.push_back(&question);
      return true;
    }
    Seen seen{question.Kind(), choices, question.Error().Level(), question.Error().Description(), {}, u"",
              question.port, question.expiry_problem};
    for (int i = 0; i < question.WarningCount(); ++i) seen.lines.push_back(Text(*question.WarningLine(i)));
    if (question.host && question.host->GetHostName()) seen.host = question.host->GetHostName();
    lines = seen.lines;
    asked.push_back(seen);
    kinds.push_back(question.Kind());
    UniString url;
    urls.push_back(!question.url.IsEmpty() && question.url.BuildUniName(URL_STR_NAME, false, &url).IsOk()
                       ? Text(url)
                       : u"");
    if (on_ask) on_ask(question);
    if (!take) return false;
    if (later) {
      open.push_back(&question);
    } else {
      Give(question);
    }
    return true;
  }
  void WithdrawSecurityQuestion(CertDialog& question) override {
    ++withdrawn;
    open.erase(std::remove(open.begin(), open.end(), &question), open.end());
  }

  // The answer as the user interface gives it: a client certificate by its
  // 1-based place (none declines), else the choice, else by `answer`.
  void Give(CertDialog& question) {
    if (dismiss) {
      question.Answer(flag, 0);
    } else if (question.Kind() == CertDialog::KIND_CLIENT_CERTIFICATE && !choice) {
      if (chosen > 0) question.SetCurrent(chosen - 1);
      question.Answer(flag, chosen > 0 ? CertDialog::CHOICE_OK : CertDialog::CHOICE_DECLINE);
    } else {
      question.Answer(flag, choice ? choice : answer == 1 ? CertDialog::CHOICE_ACCEPT : CertDialog::CHOICE_DECLINE);
    }
    answered_error = question.Error().Description();
  }
  // The open question n answered now; it is the link's again.
  void AnswerOpen(size_t n) {
    CertDialog* question = open.at(n);
    open.erase(open.begin() + long(n));
    Give(*question);
  }

  static std::u16string Text(const UniString& text) {
    return std::u16string(text.CStr() ? text.CStr() : u"", size_t(text.Length()));
  }

  // 1 accepts; anything else declines.
  int answer = 1;
  // Given as it is when set (with `flag`).
  uint32_t choice = 0;
  bool flag = false;
  // Closed with no choice made.
  bool dismiss = false;
  // The dialog's error once answered.
  uint32_t answered_error = 0;
  // The client certificate picked, 1-based; 0 declines.
  int chosen = 0;
  // False: the question is not taken.
  bool take = true;
  // Questions wait in `open` for the test's word.
  bool later = false;
  // False: nothing is noted (nothing allocated), the question waits.
  bool record = true;
  std::function<void(CertDialog&)> on_ask;
  std::vector<CertDialog*> open;
  int withdrawn = 0;
  std::vector<Seen> asked;
  std::vector<int> kinds;
  std::vector<std::u16string> urls;
  // The texts of the last question's lines.
  std::vector<std::u16string> lines;
};
