// Which name form each name-valued string attribute reads. The attributes
// are what pages, history, the console and the host see, so none of them
// shows a password; the request forms are only built by the loaders.
#pragma once

struct UrlAttributeNameForm {
  int form;            // a UrlNameForm
  bool with_fragment;  // the anchor follows the name
};

// Narrow ids 7 to 14 and, with the fragment, 15 to 22. False for any other id.
bool NarrowAttributeNameForm(int id, UrlAttributeNameForm* out) noexcept;
// Wide ids 9 to 13, 15 to 17, 19, 21, 23 and 33. False for any other id.
bool WideAttributeNameForm(int id, UrlAttributeNameForm* out) noexcept;
