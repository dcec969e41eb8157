/*
 * Keeps a plain pointer to the installed link and answers with a static fallback that covers
 * nothing while that pointer is null.
 */
#include "core/forms/password_manager_link.h"

namespace {

class NoSavedData : public PasswordManagerLink {
 public:
  bool KivaCoversElement(MarkupNode*) override { return false; }
};

NoSavedData g_no_saved_data;
PasswordManagerLink* g_link = nullptr;

}  // namespace

// Passing null brings the fallback back.
void PasswordManagerLink::Install(PasswordManagerLink* link) { g_link = link; }

PasswordManagerLink* PasswordManagerLink::Current() { return g_link != nullptr ? g_link : &g_no_saved_data; }
