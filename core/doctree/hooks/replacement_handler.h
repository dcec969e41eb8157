// An object that takes over a document's content: a text view of its data,
// or the output of a transformation written into it. While the document
// holds one, each chunk of data runs it in place of the parse.
#pragma once

#include <cstdint>

// Run's answer while the handler has more to do.
inline constexpr int32_t REPLACEMENT_WORKING = 2;

class ReplacementHandler {
 public:
  virtual ~ReplacementHandler();
  // It is writing into the document: the data it causes does not run it
  // again.
  virtual bool IsInWrite() const = 0;
  // REPLACEMENT_WORKING, another answer when done, or STATUS_NO_MEMORY's
  // value.
  virtual int32_t Run() = 0;
  virtual bool IsFinished() const = 0;
};
