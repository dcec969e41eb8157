// Test support for comparisons with xmllint: running it, UTF-8 both ways,
// and the canonical form (with comments) of a token stream, which its
// --c14n output is compared with.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/base/strings/utf_convert.h"
#include "core/xml/testing/xml_scan_recorder.h"

// Runs shell commands, converts between UTF-8 and UTF-16, and serialises a token stream into one
// string that can be compared with another serialiser's output. A reader hands its tokens to
// HandleToken, which appends to out_. The scopes_ stack holds one entry per open element, with its
// qualified name and the bindings in force, so an end tag and the namespace comparison need
// nothing but the top entry. End tags must balance start tags, because EndElement pops without
// looking. Output() is complete once the last token has been handled.
constexpr char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

// Measures first and then encodes into a string of exactly that size, because EncodeUtf8 is given
// no capacity. The length passes through int, so the text must stay below 2^31 units.
inline std::string Utf8(const std::u16string& text) {
  std::string out(static_cast<size_t>(Utf8LengthOfUtf16(text.data(), static_cast<int>(text.size()))), '\0');
  EncodeUtf8(text.data(), static_cast<int>(text.size()), out.data());
  return out;
}

inline std::u16string Utf16(const std::string& bytes) {
  std::u16string out(static_cast<size_t>(Utf16LengthOfUtf8(bytes.data(), static_cast<int>(bytes.size()))), u'\0');
  DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), out.data());
  return out;
}

// A status of -1 means that the command could not be started. Otherwise it is what pclose
// returned, a wait status and not a plain exit code: on Linux an exit code of 1 arrives as 256.
struct CommandResult {
  int status = -1;
  std::string output;
};

// The command goes through the shell, so quoting is the caller's business, and standard error is
// not captured. The pipe is read until fread returns 0 before pclose waits for the child. Blocks
// are appended by length, so zero bytes survive.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) result.output.append(block, got);
  result.status = pclose(pipe);
  return result;
}

// Canonical XML 1.0 with comments of the token stream: no declaration or
// DOCTYPE, empty elements as pairs, CDATA as escaped text, namespace
// declarations that differ from the parent's scope sorted by prefix, then
// attributes sorted by namespace URI and local name.
class CanonicalWriter : public XmlTokenSink {
 public:
  Result HandleToken(XmlToken* token) override {
    switch (token->Kind()) {
      case XML_TOKEN_START_TAG:
      case XML_TOKEN_EMPTY_TAG:
        StartElement(*token);
        if (token->Kind() == XML_TOKEN_EMPTY_TAG) EndElement();
        break;
      case XML_TOKEN_END_TAG:
        EndElement();
        break;
      case XML_TOKEN_TEXT:
      case XML_TOKEN_CDATA:
        // Text outside the root element, such as line breaks between top-level comments, is
        // dropped here; the newlines there come from the OutsideRoot helpers.
        if (!scopes_.empty()) EscapeText(XmlRecordingSink::Text(*token));
        break;
      case XML_TOKEN_COMMENT:
        OutsideRootBefore();
        out_ += u"<!--" + XmlRecordingSink::Text(*token) + u"-->";
        OutsideRootAfter();
        break;
      case XML_TOKEN_PI:
        OutsideRootBefore();
        out_ += u"<?" + XmlRecordingSink::QName(token->Name());
        // Without data no space is written, so a bare target gives <?p?>.
        if (token->DataLength() > 0) {
          out_ += u" " + std::u16string(token->Data(), static_cast<size_t>(token->DataLength()));
        }
        out_ += u"?>";
        OutsideRootAfter();
        break;
      default:
        break;
    }
    return RESULT_CONTINUE;
  }

  const std::u16string& Output() const { return out_; }

 private:
  using Bindings = std::map<std::u16string, std::u16string>;

  // Newlines separate top-level comments and PIs from the root: after them ahead of it, before
  // them behind it. <!--a--><r/><!--b--> gives <!--a-->, newline, <r></r>, newline, <!--b-->, with
  // no newline at the end.
  void OutsideRootBefore() {
    if (scopes_.empty() && root_seen_) out_ += u"\n";
  }
  void OutsideRootAfter() {
    if (scopes_.empty() && !root_seen_) out_ += u"\n";
  }

  void StartElement(const XmlToken& token) {
    static const Bindings kNone;
    // This refers into scopes_, so it must not be used after the push_back below, which may move
    // the entries.
    const Bindings& parent = scopes_.empty() ? kNone : scopes_.back().bindings;
    Scope scope{parent, XmlRecordingSink::QName(token.Name())};
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    // Declarations are gathered from the whole tag before any prefix is resolved, since <e p:a="1"
    // xmlns:p="urn:p"> uses p before declaring it.
    for (int32_t i = 0; i < token.AttributeCount(); ++i) {
      const XmlTokenAttribute* attribute = token.Attribute(i);
      std::u16string prefix(attribute->name.prefix, static_cast<size_t>(attribute->name.prefix_length));
      std::u16string local(attribute->name.local, static_cast<size_t>(attribute->name.local_length));
      std::u16string value(attribute->value, static_cast<size_t>(attribute->value_length));
      if (prefix == u"xmlns") {
        scope.bindings[local] = value;
      } else if (prefix.empty() && local == u"xmlns") {
        scope.bindings[u""] = value;
      } else {
        attributes.emplace_back(XmlRecordingSink::QName(attribute->name), value);
      }
    }
    out_ += u"<" + scope.name;
    // The map iterates in key order, and the default namespace has the empty key, so xmlns comes
    // before any xmlns:p.
    for (const auto& [prefix, uri] : scope.bindings) {
      if (prefix == u"xml") continue;
      auto inherited = parent.find(prefix);
      std::u16string before = inherited == parent.end() ? u"" : inherited->second;
      // An inherited empty default counts as not declared. So xmlns="" is dropped at the root, but
      // written under a parent with xmlns="urn:d", where it undoes that default.
      bool declared_before = inherited != parent.end() && !(prefix.empty() && before.empty());
      if (declared_before ? before == uri : (prefix.empty() && uri.empty())) continue;
      out_ += prefix.empty() ? u" xmlns=\"" : u" xmlns:" + prefix + u"=\"";
      EscapeAttribute(uri);
      out_ += u"\"";
    }
    struct Sorted {
      std::u16string uri, local, qname, value;
    };
    std::vector<Sorted> sorted;
    for (const auto& [qname, value] : attributes) {
      size_t colon = qname.find(u':');
      std::u16string uri;
      std::u16string local = qname;
      if (colon != std::u16string::npos) {
        std::u16string prefix = qname.substr(0, colon);
        local = qname.substr(colon + 1);
        // The xml prefix is bound without a declaration, so its URI is supplied here. An attribute
        // without a prefix keeps an empty URI and sorts before those in a namespace.
        uri = prefix == u"xml" ? std::u16string(kXmlNamespace) : scope.bindings[prefix];
      }
      sorted.push_back({uri, local, qname, value});
    }
    // The prefix plays no part: z:a in urn:1 comes before a:a in urn:2.
    std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
      return a.uri != b.uri ? a.uri < b.uri : a.local < b.local;
    });
    for (const Sorted& attribute : sorted) {
      out_ += u" " + attribute.qname + u"=\"";
      EscapeAttribute(attribute.value);
      out_ += u"\"";
    }
    out_ += u">";
    scopes_.push_back(std::move(scope));
    root_seen_ = true;
  }

  void EndElement() {
    out_ += u"</" + scopes_.back().name + u">";
    scopes_.pop_back();
  }

  void EscapeText(const std::u16string& text) {
    for (char16_t c : text) {
      switch (c) {
        case u'&': out_ += u"&amp;"; break;
        case u'<': out_ += u"&lt;"; break;
        case u'>': out_ += u"&gt;"; break;
        // A literal carriage return would be read back as a line feed, so it is written as a
        // reference.
        case u'\r': out_ += u"&#xD;"; break;
        default: out_ += c;
      }
    }
  }

  void EscapeAttribute(const std::u16string& text) {
    for (char16_t c : text) {
      switch (c) {
        case u'&': out_ += u"&amp;"; break;
        case u'<': out_ += u"&lt;"; break;
        case u'"': out_ += u"&quot;"; break;
        // Tab, line feed and carriage return would turn into spaces when the attribute is parsed
        // again; references keep them. A > needs no escape here.
        case u'\t': out_ += u"&#x9;"; break;
        case u'\n': out_ += u"&#xA;"; break;
        case u'\r': out_ += u"&#xD;"; break;
        default: out_ += c;
      }
    }
  }

  // Holds the full set of bindings in force, inherited ones included, not just those the element
  // declares.
  struct Scope {
    Bindings bindings;
    std::u16string name;
  };
  std::vector<Scope> scopes_;
  // Stays true once set, so one writer serves one document.
  bool root_seen_ = false;
  std::u16string out_;
};
