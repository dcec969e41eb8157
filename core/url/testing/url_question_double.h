// The embedding's question listener for tests: keeps what it was asked and
// told, and the questions, for the test to answer.
#pragma once

#include <string>
#include <vector>

#include "core/url/auth/url_questions.h"

// Logs callbacks as text in asked and takes ownership of the questions, so a test can answer them
// later. The two question callbacks also append to windows and questions, in step. A load failure
// adds only to notices and asked, so after one the indexes of asked no longer match those of
// questions.
class QuestionListenerDouble : public UrlQuestionListener {
 public:
  void AskUserName(MessageRouter* window, std::u16string_view url, std::u16string_view server,
                   std::u16string_view user, Own<UrlQuestion> question) override {
    windows.push_back(window);
    asked.push_back(std::u16string(url) + u"|" + std::u16string(server) + u"|" + std::u16string(user));
    questions.push_back(std::move(question));
  }
  void AskRedirect(MessageRouter* window, std::u16string_view from, std::u16string_view to,
                   Own<UrlQuestion> question) override {
    windows.push_back(window);
    asked.push_back(std::u16string(from) + u"->" + std::u16string(to));
    questions.push_back(std::move(question));
  }
  void NotifyLoadFailure(MessageRouter* window, std::u16string_view url) override {
    notices.push_back(window);
    asked.push_back(u"failed " + std::u16string(url));
  }
  // Borrowed pointer to the newest question, null when there is none; the list stays the owner.
  UrlQuestion* Last() const { return questions.empty() ? nullptr : questions.back().get(); }

  std::vector<std::u16string> asked;
  std::vector<Own<UrlQuestion>> questions;
  std::vector<MessageRouter*> notices;
  std::vector<MessageRouter*> windows;  // of the questions
};
