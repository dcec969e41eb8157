/*
 * Writes the scripts out as JSON, starts a Python server on them through the launcher, and reads
 * back the event log kept in the peer's folder. Start fixes the whole scenario before launch,
 * while Events rereads commands.txt from its beginning on each call and Commands filters that
 * result. Neither of the two waits, so a caller must know that the client has got far enough.
 */
#include "testing/ftp_scripted_server.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace nimbo_testing {

namespace {

std::string JsonText(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    }
  }
  return out + "\"";
}

// A size of 0 is written as 1, so {0, 5} gives [1, 5] and no chunk is empty.
std::string JsonSizes(const std::vector<size_t>& sizes) {
  std::string out = "[";
  for (size_t size : sizes) out += (out.size() > 1 ? ", " : "") + std::to_string(size == 0 ? 1 : size);
  return out + "]";
}

std::string RuleJson(const FtpRule& rule) {
  std::string json = "{\"match\": " + JsonText(rule.match) + ", \"reply\": " + JsonText(rule.reply) +
                     ", \"chunks\": " + JsonSizes(rule.chunks) + ", \"gap_ms\": " + std::to_string(rule.gap_ms) +
                     ", \"times\": " + std::to_string(rule.times) + ", \"after\": " + JsonText(rule.after);
  // Without transfer, a rule's mark, data, data_chunks and keep_data are dropped silently.
  if (rule.transfer) {
    json += ", \"mark\": " + JsonText(rule.mark) + ", \"data\": " + JsonText(rule.data) +
            ", \"data_chunks\": " + JsonSizes(rule.data_chunks) +
            ", \"keep_data\": " + (rule.keep_data ? "true" : "false");
  }
  return json + "}";
}

std::string ReadSource(const char* name) {
  std::ifstream in(std::string(NIMBO_TESTING_DIR "/") + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two digits make a byte, so 504153 gives PAS; an odd last digit is ignored.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

}  // namespace

bool FtpScriptedServer::Start(const std::vector<FtpScript>& scripts) {
  std::string sessions;
  for (const FtpScript& script : scripts) {
    std::string rules;
    for (const FtpRule& rule : script.rules) rules += (rules.empty() ? "\n    " : ",\n    ") + RuleJson(rule);
    sessions += (sessions.empty() ? "\n  " : ",\n  ") + std::string("{\"greeting\": ") + JsonText(script.greeting) +
                ", \"chunks\": " + JsonSizes(script.chunks) + ", \"gap_ms\": " + std::to_string(script.gap_ms) +
                ", \"rules\": [" + rules + "]}";
  }
  return peer_.Start({"python3", "peer.py", "{port}", "{dir}"},
                     {{"peer.py", ReadSource("scripted_server.py")},
                      {"scripted_ftp.py", ReadSource("scripted_ftp.py")},
                      {"scenario.json", "{\"ftp\": [" + sessions + "\n]}\n"}},
                     TestPeer::Ready::READY_FILE);
}

std::vector<FtpScriptedServer::Event> FtpScriptedServer::Events() const {
  std::vector<Event> events;
  std::ifstream in(peer_.Dir() + "/commands.txt");
  Event event;
  std::string hex;
  while (in >> event.session >> event.ms >> event.kind >> hex) {
    // An empty line is logged as -, because >> cannot read an empty field.
    event.line = hex == "-" ? std::string() : FromHex(hex);
    events.push_back(event);
  }
  return events;
}

std::vector<std::string> FtpScriptedServer::Commands(int session) const {
  std::vector<std::string> lines;
  for (const Event& event : Events()) {
    if (event.session == session && event.kind == "cmd") lines.push_back(event.line);
  }
  return lines;
}

}  // namespace nimbo_testing
