// What the WML input checks ask of the page document a deck is shown in:
// whether it is a WML document, the window's WML context, the card being
// shown, and moving the keyboard focus to an input. The page area
// implements it.
//
// Core thread only.
#pragma once

class MarkupNode;
class WmlContext;

class WmlFormDocument {
 public:
  virtual ~WmlFormDocument() = default;
  virtual bool IsWmlDocument() = 0;
  // The window's context; null without one.
  virtual WmlContext* GetWmlContext() = 0;
  // The current card of the deck, else its first; null without cards.
  virtual MarkupNode* GetCurrentCard() = 0;
  // The interactive document drops its highlight and the window's focus
  // moves to the input.
  virtual void FocusInput(MarkupNode* input) = 0;
  // The window error boxes belong to; null for none.
  virtual void* GetMessageBoxWindow() = 0;
};
