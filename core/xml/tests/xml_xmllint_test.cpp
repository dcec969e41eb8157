// The documents of tests/data/xmllint against xmllint: the same verdict for
// each, and for well-formed ones our tokens written in canonical form (with
// comments) equal to its --c14n output. None has external parts, and xmllint
// runs with --nonet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/utf_convert.h"
#include "core/xml/testing/xml_scan_recorder.h"
#include "core/xml/xml_scanner.h"

namespace {

// Rows where the scanner follows its own rules rather than libxml2's, each
// with the reason.
const std::map<std::string, std::string> kErrata = {
    {"dtd-entity-tab-in-attribute",
     "a character reference in an entity's text keeps its tab in an attribute value; libxml2 makes it a space"},
    {"depth-300", "elements nest up to 4096 deep; libxml2 stops at 256 without its huge option"},
    {"encoding-label-utf16", "the scanner reads decoded text; the declared encoding is the input source's concern"},
    {"xhtml-known-doctype", "a known XHTML doctype supplies the XHTML namespace as a default"},
    {"xml11-control-char-ref", "XML 1.1 allows a reference to U+0001; libxml2 reads 1.1 as 1.0"},
    {"xml11-nel-line-end", "XML 1.1 line ends include NEL; libxml2 reads 1.1 as 1.0"},
};

constexpr char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

std::string Utf8(const std::u16string& text) {
  std::string out(static_cast<size_t>(Utf8LengthOfUtf16(text.data(), static_cast<int>(text.size()))), '\0');
  EncodeUtf8(text.data(), static_cast<int>(text.size()), out.data());
  return out;
}

std::u16string Utf16(const std::string& bytes) {
  std::u16string out(static_cast<size_t>(Utf16LengthOfUtf8(bytes.data(), static_cast<int>(bytes.size()))), u'\0');
  DecodeUtf8(bytes.data(), static_cast<int>(bytes.size()), out.data());
  return out;
}

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult RunCommand(const std::string& command) {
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

  void OutsideRootBefore() {
    if (scopes_.empty() && root_seen_) out_ += u"\n";
  }
  void OutsideRootAfter() {
    if (scopes_.empty() && !root_seen_) out_ += u"\n";
  }

  void StartElement(const XmlToken& token) {
    static const Bindings kNone;
    const Bindings& parent = scopes_.empty() ? kNone : scopes_.back().bindings;
    Scope scope{parent, XmlRecordingSink::QName(token.Name())};
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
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
    for (const auto& [prefix, uri] : scope.bindings) {
      if (prefix == u"xml") continue;
      auto inherited = parent.find(prefix);
      std::u16string before = inherited == parent.end() ? u"" : inherited->second;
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
        uri = prefix == u"xml" ? std::u16string(kXmlNamespace) : scope.bindings[prefix];
      }
      sorted.push_back({uri, local, qname, value});
    }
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
        case u'\t': out_ += u"&#x9;"; break;
        case u'\n': out_ += u"&#xA;"; break;
        case u'\r': out_ += u"&#xD;"; break;
        default: out_ += c;
      }
    }
  }

  struct Scope {
    Bindings bindings;
    std::u16string name;
  };
  std::vector<Scope> scopes_;
  bool root_seen_ = false;
  std::u16string out_;
};

struct OurResult {
  bool well_formed = false;
  int32_t error = 0;
  std::u16string canonical;
};

OurResult Scan(const std::u16string& document, const std::vector<int32_t>& splits) {
  OurResult result;
  XmlTestInputStack stack(document, splits);
  XmlScanner scanner(nullptr, nullptr);
  CanonicalWriter writer;
  scanner.SetTokenHandler(&writer, false);
  scanner.SetInputStack(&stack, false);
  if (scanner.Start(&stack.Document()) != STATUS_OK) return result;
  Status status = STATUS_OK;
  for (int32_t guard = 0; guard < 100000; ++guard) {
    stack.Document().DeliverNext();
    status = scanner.Run(stack.Current());
    if (status != Status(XmlScanner::RUN_PAUSED)) break;
  }
  result.well_formed = status == Status(XmlScanner::RUN_ENDED);
  result.error = scanner.GetErrorCode();
  result.canonical = writer.Output();
  return result;
}

std::vector<std::filesystem::path> Fixtures() {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(NIMBO_TEST_DATA "/xmllint")) {
    if (entry.path().extension() == ".xml") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(XmlXmllintTest, SameVerdictsAndCanonicalFormAsXmllint) {
  ASSERT_EQ(RunCommand("xmllint --version >/dev/null 2>&1").status, 0) << "xmllint comes with tools/setup";
  std::vector<std::filesystem::path> paths = Fixtures();
  EXPECT_GE(paths.size(), 100u);
  int32_t well_formed = 0;
  std::set<std::string> differing;
  for (const std::filesystem::path& path : paths) {
    std::string name = path.stem().string();
    SCOPED_TRACE(name);
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string document = Utf16(bytes);

    std::string quoted = "'" + path.string() + "'";
    // No catalog: the DTDs installed with the system would otherwise be read.
    CommandResult check = RunCommand("XML_CATALOG_FILES=/nonexistent xmllint --noout --nonet " + quoted + " 2>&1");
    // Namespace errors leave the exit status at 0.
    bool theirs = check.status == 0 && check.output.find("namespace error") == std::string::npos;
    OurResult ours = Scan(document, {});
    OurResult split = Scan(document, XmlTestEverySplit(document.size()));
    EXPECT_EQ(split.well_formed, ours.well_formed);
    EXPECT_EQ(split.error, ours.error);
    EXPECT_EQ(split.canonical, ours.canonical);

    std::string canonical;
    if (theirs) canonical = RunCommand("XML_CATALOG_FILES=/nonexistent xmllint --c14n --nonet " + quoted + " 2>/dev/null").output;
    bool same = ours.well_formed == theirs && (!theirs || Utf8(ours.canonical) == canonical);
    if (kErrata.count(name)) {
      EXPECT_FALSE(same) << "listed as differing: " << kErrata.at(name);
      differing.insert(name);
      continue;
    }
    EXPECT_EQ(ours.well_formed, theirs) << "error " << ours.error << "; xmllint: " << check.output;
    if (ours.well_formed && theirs) {
      EXPECT_EQ(Utf8(ours.canonical), canonical);
      ++well_formed;
    }
  }
  EXPECT_EQ(differing.size(), kErrata.size());
  EXPECT_GE(well_formed, 50);
}

}  // namespace
