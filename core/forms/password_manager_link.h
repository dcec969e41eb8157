// What forms ask of the password manager: whether its saved data for the
// page covers a control. Until the user-data area installs its own, the
// answer is no.
#pragma once

class MarkupNode;

class PasswordManagerLink {
 public:
  virtual ~PasswordManagerLink() = default;
  virtual bool KivaCoversElement(MarkupNode* element) = 0;

  static void Install(PasswordManagerLink* link);
  // The installed link, or one that answers no.
  static PasswordManagerLink* Current();
};
