// PortClipboard: clipboard text, which lives in the front end and is reached
// through host messages answered at once on the core thread.
#pragma once

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

class PortClipboard {
 public:
  static Status Create(Own<PortClipboard>* out);

  virtual ~PortClipboard() = default;
  virtual bool HasText() = 0;
  // STATUS_OK, or STATUS_ERROR when the front end refused or memory ran out.
  virtual Status SetText(const uni_char* text) = 0;
  virtual Status GetText(UniString* text) = 0;
  virtual Status SetBitmap(const void* bitmap) = 0;  // STATUS_ERROR: no bitmaps here
  virtual void SelectBuffer(bool pointer_selection) = 0;  // one buffer here
};
