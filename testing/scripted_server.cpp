#include "testing/scripted_server.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace nimbo_testing {

namespace {

// Every byte outside printable ASCII as \u00XX, which the script reads back as Latin-1.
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

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

}  // namespace

ServerScript& ServerScript::Step(const std::string& fields) {
  json_.insert(json_.size() - 1, (json_.size() > 2 ? ", {" : "{") + fields + "}");
  return *this;
}

ServerScript& ServerScript::ReadRequest() { return Step("\"kind\": \"request\""); }

ServerScript& ServerScript::Read(size_t count) {
  return Step("\"kind\": \"read\", \"count\": " + std::to_string(count));
}

ServerScript& ServerScript::ReadUntil(const std::string& text) {
  return Step("\"kind\": \"until\", \"text\": " + JsonText(text));
}

ServerScript& ServerScript::Send(const std::string& bytes, const std::vector<size_t>& chunks, int gap_ms) {
  std::string sizes;
  for (size_t size : chunks) sizes += (sizes.empty() ? "" : ", ") + std::to_string(size == 0 ? 1 : size);
  return Step("\"kind\": \"send\", \"text\": " + JsonText(bytes) + ", \"chunks\": [" + sizes +
              "], \"gap_ms\": " + std::to_string(gap_ms));
}

ServerScript& ServerScript::Sleep(int ms) { return Step("\"kind\": \"sleep\", \"ms\": " + std::to_string(ms)); }
ServerScript& ServerScript::Stall() { return Step("\"kind\": \"stall\""); }
ServerScript& ServerScript::Close() { return Step("\"kind\": \"close\""); }
ServerScript& ServerScript::Reset() { return Step("\"kind\": \"reset\""); }

bool ScriptedServer::Start(const std::vector<ServerScript>& scripts, const std::map<std::string, std::string>& tls_files) {
  std::ifstream in(NIMBO_TESTING_DIR "/scripted_server.py");
  std::stringstream script;
  script << in.rdbuf();
  std::string scenario = "[";
  for (const ServerScript& one : scripts) scenario += (scenario.size() > 1 ? ",\n" : "\n") + one.Json();
  scenario += "\n]\n";
  std::map<std::string, std::string> files = tls_files;
  files["peer.py"] = script.str();
  files["scenario.json"] = scenario;
  return peer_.Start({"python3", "peer.py", "{port}", "{dir}"}, files, TestPeer::Ready::READY_FILE);
}

std::vector<ScriptedServer::Arrival> ScriptedServer::Arrivals() const {
  std::vector<Arrival> arrivals;
  std::ifstream in(peer_.Dir() + "/arrivals.txt");
  Arrival arrival;
  std::string hex;
  while (in >> arrival.connection >> arrival.ms >> hex) {
    arrival.sent = hex == ">";
    arrival.bytes = hex == "-" || arrival.sent ? std::string() : FromHex(hex);
    arrivals.push_back(arrival);
  }
  return arrivals;
}

std::string ScriptedServer::Received(int connection) const {
  std::string bytes;
  for (const Arrival& arrival : Arrivals()) {
    if (arrival.connection == connection && !arrival.sent) bytes += arrival.bytes;
  }
  return bytes;
}

}  // namespace nimbo_testing
