// The data-file cases of typed declarations and their text
// (tests/data/declarations.txt): each case builds declarations into a list
// by commands, runs list operations, and compares what it prints: the
// declarations dumped by kind, the serialized list, an item's text. Every
// case must give its counted memory back when its lists are freed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/testing/core_fixture.h"
#include "core/doctree/names/colors.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/declarations/style_decl_list.h"
#include "core/style/names/css_names.h"
#include "core/style/testing/style_test_files.h"
#include "core/style/values/css_serialize.h"

namespace {

// One case of the data file. The line is that of its "===" header, so that a failure can be found
// in the file.
struct Case {
  std::string name;
  std::vector<std::string> commands;
  std::string expected;
  int line = 0;
};

// "=== name", command lines, "---", the expected lines; "#" lines are
// comments outside the expected text.
std::vector<Case> ReadCases(const std::string& path) {
  // A file that cannot be opened fails here and gives no cases, as the loop below then reads
  // nothing.
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::vector<Case> cases;
  std::string line;
  // 0 before the first header, 1 among the commands, 2 in the expected text. Lines are stored only
  // in parts 1 and 2, which a header must open, so cases.back() always has a case to refer to.
  int part = 0;
  int number = 0;
  while (std::getline(file, line)) {
    ++number;
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back({});
      cases.back().name = line.substr(4);
      cases.back().line = number;
      part = 1;
    } else if (part == 1 && line == "---") {
      part = 2;
    } else if (part == 1 && !line.empty() && line[0] != '#') {
      cases.back().commands.push_back(line);
    } else if (part == 2 && !line.empty() && line[0] != '#') {
      // Empty lines and lines starting with # are skipped in this part too, so neither can belong
      // to an expected text. The newline added to each kept line matches the one that ends each
      // line of output.
      cases.back().expected += line + "\n";
    }
  }
  return cases;
}

// Words separated by blanks; a double-quoted word (after an optional
// "TYPE:") keeps its blanks and its escapes \n \t \" \\ \uXXXX.
std::vector<std::u16string> SplitWords(const std::string& line) {
  const std::u16string text = StyleTextFromUtf8(line);
  std::vector<std::u16string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) break;
    std::u16string word;
    bool quoted = false;
    while (i < text.size() && (quoted || text[i] != ' ')) {
      const char16_t c = text[i++];
      if (c == '"') {
        // The quotes stay in the word: IsQuoted later tells "null" in quotes, a text, from a bare
        // null. An escaped quote never gets here, because the branch below consumes it together
        // with its backslash.
        quoted = !quoted;
        word += c;
      } else if (quoted && c == '\\' && i < text.size()) {
        const char16_t e = text[i++];
        if (e == 'n') word += u'\n';
        else if (e == 't') word += u'\t';
        else if (e == 'u' && i + 4 <= text.size()) {
          word += static_cast<char16_t>(std::stoi(std::string(text.begin() + i, text.begin() + i + 4), nullptr, 16));
          i += 4;
        } else word += e;
      } else {
        word += c;
      }
    }
    words.push_back(word);
  }
  return words;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // A backslash, the u, four digits and the terminator take 7 bytes; a char16_t never needs
      // more than four hex digits.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out;
}

// Prints a null pointer as the word null, so a missing text can be dumped like a present one.
std::string Narrow(const uni_char* text) { return text ? Narrow(std::u16string(text)) : "null"; }

// The length check keeps a lone quote from counting as both the opening and the closing one.
bool IsQuoted(const std::u16string& word) { return word.size() >= 2 && word.front() == '"' && word.back() == '"'; }

std::u16string Unquote(const std::u16string& word) { return IsQuoted(word) ? word.substr(1, word.size() - 2) : word; }

// %g writes up to six significant digits and drops trailing zeros: 1.50 prints as 1.5 and 12 as
// 12.
std::string FormatNumber(float number) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
  return text;
}

class DeclarationCases : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    ASSERT_EQ(InitCore(), STATUS_OK);
    // The test reads the budget through this pointer before and after each case, so the setup
    // stops here without one.
    ASSERT_NE(g_core.MemoryBudget(), nullptr);
  }

  // A word such as #208 gives the property by its number, without a lookup; other words are looked
  // up by name. An unknown name is reported as a failure, but its negative id is still returned.
  int32_t Property(const std::u16string& word) {
    if (word.size() > 1 && word[0] == '#') return std::stoi(Narrow(word.substr(1)));
    const int32_t id = CssLookupPropertyName(word);
    EXPECT_GE(id, 0) << Narrow(word);
    return id;
  }

  // A word of digits, with or without a leading minus, is the code itself: 100 gives 100 and -1
  // gives -1. Keyword names may also begin with a hyphen, so one character that is no digit sends
  // the word to the lookup, and a lone hyphen goes there directly.
  int32_t Keyword(const std::u16string& word) {
    if (!word.empty() && (word[0] == '-' || (word[0] >= '0' && word[0] <= '9'))) {
      if (word.size() > 1 || (word[0] >= '0' && word[0] <= '9')) {
        bool numeric = true;
        for (size_t i = word[0] == '-' ? 1 : 0; i < word.size(); ++i) numeric &= word[i] >= '0' && word[i] <= '9';
        if (numeric) return std::stoi(Narrow(word));
      }
    }
    const int32_t id = CssLookupKeyword(word);
    EXPECT_GE(id, 0) << Narrow(word);
    return id;
  }

  // Base 0 lets the prefix choose the notation: 0x1F is 31, but 010 is octal and gives 8. A minus
  // wraps around, so -1 becomes 0xFFFFFFFF, which callers that cast to int32_t see as -1 again.
  static uint32_t Unsigned(const std::u16string& word) {
    return static_cast<uint32_t>(std::stoul(Narrow(word), nullptr, 0));
  }

  // A type and a value "TYPE:VALUE": a keyword name for 2048, a text for
  // the text types, an integer for 288 and the colour types, else a number.
  StyleArrayItem Item(const std::u16string& word, std::vector<std::u16string>* texts) {
    StyleArrayItem item{};
    const size_t colon = word.find(':');
    item.type = static_cast<uint16_t>(std::stoi(Narrow(word.substr(0, colon))));
    // A type without a colon is a whole item; its value stays zero from the initialization above.
    if (colon == std::u16string::npos) return item;
    const std::u16string value = word.substr(colon + 1);
    if (StyleItemHoldsText(item.type)) {
      texts->push_back(Unquote(value));
      item.text = nullptr;  // filled in once the texts stop moving
    } else if (item.type == CSS_VALUE_IDENT) {
      item.integer = Keyword(value);
    } else if (StyleItemHoldsNumber(item.type)) {
      item.number = std::stof(Narrow(value));
    } else {
      // Read as unsigned first, because a value with the top bit set, such as 0xFF000000, is out
      // of range for std::stoi.
      item.integer = static_cast<int32_t>(Unsigned(value));
    }
    return item;
  }

  // Writes one declaration as a line: the property name, the kind with its values, then the flags.
  // The data file is compared with this text exactly, so a change of format here means changing
  // the expected lines there.
  std::string Dump(const StyleDecl* d) {
    uni_char name[CSS_PROPERTY_NAME_LONGEST + 1];
    CssLowerPropertyName(d->PropertyId(), name);
    std::string out = Narrow(name);
    if (d->PropertyId() == STYLE_PROPERTY_INTERNAL_COLOR) out += "(208)";
    out += ": ";
    switch (d->GetKind()) {
      case STYLE_DECL_KEYWORD:
        out += "keyword " + std::to_string(d->GetCode());
        break;
      case STYLE_DECL_SHORT_LIST:
        out += "short-list";
        for (int32_t i = 0; i < d->GetCount(); ++i) out += " " + std::to_string(d->GetShortList()[i]);
        break;
      case STYLE_DECL_LONG:
        out += "long " + std::to_string(d->GetValue());
        break;
      case STYLE_DECL_STRING:
        out += "string " + std::to_string(static_cast<const StyleStringDecl*>(d)->StringKind()) + " ";
        out += d->GetString() ? "\"" + Narrow(d->GetString()) + "\"" : "null";
        break;
      case STYLE_DECL_NUMBER:
        out += "number " + FormatNumber(d->GetNumber(0)) + " " + std::to_string(d->GetUnit(0));
        break;
      case STYLE_DECL_NUMBER_PAIR:
        out += "pair";
        for (int32_t i = 0; i < 2; ++i) out += " " + FormatNumber(d->GetNumber(i)) + " " + std::to_string(d->GetUnit(i));
        break;
      case STYLE_DECL_ARRAY:
        out += "array";
        for (int32_t i = 0; i < d->GetCount(); ++i) {
          const StyleArrayItem& item = d->GetItems()[i];
          out += " " + std::to_string(item.type) + ":";
          if (StyleItemHoldsText(item.type)) out += "\"" + Narrow(item.text) + "\"";
          else if (StyleItemHoldsNumber(item.type)) out += FormatNumber(item.number);
          else out += std::to_string(item.integer);
        }
        break;
      case STYLE_DECL_FOUR_NUMBERS:
        out += "four";
        for (int32_t i = 0; i < 4; ++i) out += " " + FormatNumber(d->GetNumber(i)) + " " + std::to_string(d->GetUnit(i));
        break;
      case STYLE_DECL_COLOR_KEYWORD: {
        char value[16];
        // Hexadecimal keeps a value made by adding to 0x1800000 readable: keyword code 10 on top
        // of it prints as 0x180000A.
        std::snprintf(value, sizeof value, "0x%X", static_cast<unsigned>(d->GetValue()));
        out += std::string("color-keyword ") + value;
        break;
      }
    }
    // The flags print in this fixed order, whatever their order on the command line.
    if (d->IsImportant()) out += " !important";
    if (d->IsOrigin()) out += " origin";
    if (d->IsBuiltIn()) out += " built-in";
    return out + "\n";
  }

  std::string DumpList(const StyleDeclList* list) {
    std::string out;
    for (StyleDecl* d = list->FirstDecl(); d; d = d->NextDecl()) out += Dump(d);
    // An empty list still prints a line, so a dump of nothing can be told from a dump that did not
    // run.
    return out.empty() ? "(empty)\n" : out;
  }

  // Runs the commands; the output of each printing command in order.
  std::string Run(const Case& c) {
    // The main list and the other one. Each slot holds one reference, taken here and released at
    // the end; list only points at the current one and owns nothing.
    StyleDeclList* lists[2] = {StyleDeclList::Create(), StyleDeclList::Create()};
    lists[0]->AddRef();
    lists[1]->AddRef();
    StyleDeclList* list = lists[0];
    std::string out;
    for (const std::string& command : c.commands) {
      std::vector<std::u16string> w = SplitWords(command);
      std::string verb = Narrow(w[0]);
      // Flags at the end of a building command.
      bool important = false, origin = false, built_in = false;
      // Strips flags from the end, in whatever order they come, until a word is not a flag; the
      // verb itself is never taken. They must go before the arguments are read, since array and
      // short-list use every word that is left. A text "origin" in quotes is safe from this, as
      // its quotes are part of the word.
      while (w.size() > 1) {
        const std::string last = Narrow(w.back());
        if (last == "!important") important = true;
        else if (last == "origin") origin = true;
        else if (last == "built-in") built_in = true;
        else break;
        w.pop_back();
      }
      // A missing argument fails the test and yields an empty word. That word is static because
      // the result is a reference, which has to outlive the call.
      auto arg = [&](size_t i) -> const std::u16string& {
        static const std::u16string none;
        EXPECT_LT(i, w.size()) << command;
        return i < w.size() ? w[i] : none;
      };
      const Status status = RecoveryFrame::Run([&] {
        // Stays null for commands that build nothing, which keeps the built-in flag below away
        // from them.
        StyleDecl* made = nullptr;
        if (verb == "keyword") {
          made = list->AppendKeyword(Property(arg(1)), Keyword(arg(2)), important, origin);
        } else if (verb == "long") {
          made = list->AppendLong(Property(arg(1)), static_cast<int32_t>(Unsigned(arg(2))), important, origin);
        } else if (verb == "color-keyword") {
          made = list->AppendColorKeyword(Property(arg(1)), Unsigned(arg(2)), important, origin);
        } else if (verb == "named-color") {
          // The color table's own index is passed as the value, while system-color adds a keyword
          // code to a fixed base.
          const int32_t index = LookupColorKeywordIndex(arg(2));
          EXPECT_GE(index, 0) << command;
          made = list->AppendColorKeyword(Property(arg(1)), static_cast<uint32_t>(index), important, origin);
        } else if (verb == "system-color") {
          made = list->AppendColorKeyword(Property(arg(1)), 0x1800000u + static_cast<uint32_t>(Keyword(arg(2))),
                                          important, origin);
        } else if (verb == "string") {
          const std::u16string text = Unquote(arg(3));
          // Only a quoted word passes a text, and "" passes an empty one; a bare word such as null
          // passes a null pointer.
          made = list->AppendString(Property(arg(1)), IsQuoted(arg(3)) ? text.data() : nullptr,
                                    static_cast<int32_t>(text.size()), important, origin,
                                    std::stoi(Narrow(arg(2))), false);
        } else if (verb == "number") {
          made = list->AppendNumber(Property(arg(1)), std::stof(Narrow(arg(2))), Unsigned(arg(3)), important, origin);
        } else if (verb == "pair") {
          // The command gives number, unit, number, unit, but the call takes both numbers before
          // both units, hence the order 2, 4, 3, 5.
          made = list->AppendNumberPair(Property(arg(1)), std::stof(Narrow(arg(2))), std::stof(Narrow(arg(4))),
                                        Unsigned(arg(3)), Unsigned(arg(5)), important, origin);
        } else if (verb == "four") {
          float numbers[4];
          uint32_t units[4];
          for (int i = 0; i < 4; ++i) {
            // Numbers stand at words 2, 4, 6 and 8, each followed by its unit at 3, 5, 7 and 9.
            numbers[i] = std::stof(Narrow(arg(2 + 2 * i)));
            units[i] = Unsigned(arg(3 + 2 * i));
          }
          made = list->AppendFourNumbers(Property(arg(1)), units, numbers, important, origin);
        } else if (verb == "short-list") {
          std::vector<int16_t> entries;
          for (size_t i = 2; i < w.size(); ++i) {
            const std::u16string& e = w[i];
            // A leading k marks a keyword entry by setting the top bit: k5 becomes 0x8005, which
            // is -32763 as an int16_t. Other entries are plain numbers.
            entries.push_back(e[0] == 'k' ? static_cast<int16_t>(0x8000 | Keyword(e.substr(1)))
                                          : static_cast<int16_t>(std::stoi(Narrow(e))));
          }
          made = list->AppendShortList(Property(arg(1)), entries.data(), static_cast<int32_t>(entries.size()),
                                       important, origin);
        } else if (verb == "array") {
          std::vector<std::u16string> texts;
          texts.reserve(w.size());
          std::vector<StyleArrayItem> items;
          for (size_t i = 2; i < w.size(); ++i) items.push_back(Item(w[i], &texts));
          // Item pushed the texts in the order of the items, so counting through them again pairs
          // each item with its own. The pointers are taken only now because a short string keeps
          // its characters inside the object, and they would move with it if the vector grew. A
          // text item therefore needs its colon, even for an empty text, or there is no entry to
          // pair it with.
          size_t t = 0;
          for (StyleArrayItem& item : items) {
            if (StyleItemHoldsText(item.type)) item.text = texts[t++].data();
          }
          made = list->AppendArray(Property(arg(1)), items.data(), static_cast<int32_t>(items.size()), important,
                                   origin);
        } else if (verb == "other") {
          // Only changes which list later commands work on; both lists stay alive.
          list = lists[1];
        } else if (verb == "main") {
          list = lists[0];
        } else if (verb == "dump") {
          out += DumpList(list);
        } else if (verb == "serialize") {
          TextBuffer buffer;
          list->Serialize(&buffer);
          out += "\"" + Narrow(buffer.CStr()) + "\"\n";
        } else if (verb == "value") {
          // The value of the declaration at the index, with leading space
          // when asked.
          StyleDecl* d = list->FirstDecl();
          // Indexes count from 0, so the value command with 0 takes the first declaration.
          for (int i = std::stoi(Narrow(arg(1))); d && i > 0; --i) d = d->NextDecl();
          TextBuffer buffer;
          SerializeDeclarationValue(&buffer, d, w.size() > 2 && Narrow(w[2]) == "leading");
          out += "\"" + Narrow(buffer.CStr()) + "\"\n";
        } else if (verb == "item") {
          // The name starts as ? so that the output shows whether GetItemText wrote one. Its
          // status is printed as part of the line, also on success.
          uni_char name[CSS_PROPERTY_NAME_LONGEST + 1] = {'?', 0};
          TextBuffer value;
          bool imp = false;
          const Status s = list->GetItemText(std::stoi(Narrow(arg(1))), name, &value, &imp);
          out += "item " + std::to_string(s.Value()) + " \"" + Narrow(name) + "\" \"" + Narrow(value.CStr()) + "\"" +
                 (imp ? " !important" : "") + "\n";
        } else if (verb == "remove-overridden") {
          list->RemoveOverridden();
        } else if (verb == "merge") {
          // Merges the other list into the main one whichever is current. The word important has
          // no exclamation mark here, so the flag loop above has left it in place.
          const bool changed = lists[0]->Merge(lists[1], w.size() > 1 && Narrow(w[1]) == "important");
          out += std::string("merge ") + (changed ? "changed" : "unchanged") + "\n";
        } else if (verb == "take") {
          // The flag goes both ways: the optional number is what TakeProperty receives, and what
          // it holds afterwards is printed.
          int32_t flag = w.size() > 2 ? std::stoi(Narrow(w[2])) : 0;
          StyleDecl* taken = list->TakeProperty(Property(arg(1)), &flag);
          out += "take " + std::to_string(flag) + " " + (taken ? Dump(taken) : "null\n");
          // A taken declaration no longer belongs to the list, so it is deleted here, after its
          // dump; otherwise its memory would still be counted at the end of the case.
          delete taken;
        } else if (verb == "copy") {
          StyleDeclList* copy = list->CreateCopy();
          copy->AddRef();
          // The current list gives up its slot to the copy. The old pointer is still compared with
          // lists[0] after this, but no longer dereferenced, and list itself may change only once
          // the slot is found.
          list->Release();
          lists[list == lists[0] ? 0 : 1] = copy;
          list = copy;
        } else if (verb == "equals") {
          // equals I J: Equals of the declarations at I and J of the list.
          auto at = [&](int i) {
            // Walks to the index and gives null past the end, so equals prints no both for unequal
            // declarations and for an index out of range.
            StyleDecl* d = list->FirstDecl();
            while (d && i-- > 0) d = d->NextDecl();
            return d;
          };
          StyleDecl* a = at(std::stoi(Narrow(arg(1))));
          StyleDecl* b = at(std::stoi(Narrow(arg(2))));
          out += std::string("equals ") + (a && b && a->Equals(b) ? "yes" : "no") + "\n";
        } else {
          ADD_FAILURE() << "unknown command: " << command;
        }
        // The Append calls take no argument for this flag, so it is added once the declaration
        // exists.
        if (made && built_in) made->AddFlags(STYLE_DECL_BUILT_IN);
      });
      // A command that fails adds its status to the output and the next one still runs, so a case
      // can expect a failure and go on after it.
      if (!status.IsOk()) out += "status " + std::to_string(status.Value()) + "\n";
    }
    // Releases what the slots hold now, which after a copy command is the copy and not the list
    // created above.
    lists[0]->Release();
    lists[1]->Release();
    return out;
  }
};

TEST_F(DeclarationCases, DataFile) {
  const std::vector<Case> cases = ReadCases(std::string(NIMBO_TEST_DATA) + "/declarations.txt");
  // Without this check a missing or empty data file would pass, as the loop would have nothing to
  // run.
  ASSERT_FALSE(cases.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE("declarations.txt:" + std::to_string(c.line) + " " + c.name);
    // Measured anew for each case, so that memory left over is reported under the case that left
    // it and does not fail the following ones.
    const int32_t before = g_core.MemoryBudget()->Used();
    EXPECT_EQ(Run(c), c.expected);
    EXPECT_EQ(g_core.MemoryBudget()->Used(), before) << "counted memory left over";
  }
}

}  // namespace
