/*
 * Runs nginx on a configuration composed in memory and turns its tab-separated access log into
 * Request records. Relative paths in CONFIG resolve against the prefix that Start passes with -p,
 * so they need no {dir}. Start fills in {user} and the test's directives, and leaves {port} to the
 * launcher. The fields of log_format must keep the order in which Requests reads them.
 */
#include "testing/nginx_peer.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace nimbo_testing {

namespace {

constexpr const char* CONFIG = R"(daemon off;
worker_processes 1;
pid nginx.pid;
error_log logs/error.log info;
{user}
events { worker_connections 64; }
http {
  log_format connections '$connection	$connection_requests	$status	$request';
  access_log logs/connections.log connections;
  client_body_temp_path temp/body;
  proxy_temp_path temp/proxy;
  fastcgi_temp_path temp/fastcgi;
  uwsgi_temp_path temp/uwsgi;
  scgi_temp_path temp/scgi;
  types {
    text/html html htm;
    text/plain txt;
    text/css css;
    application/javascript js;
    image/svg+xml svg;
    application/octet-stream bin;
  }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:{port};
    root html;
{directives}
  }
}
)";

std::string Program() {
  // Debian installs it for root's PATH only.
  return access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

bool NginxPeer::Start(const Options& options) {
  std::map<std::string, std::string> files;
  for (const auto& [path, content] : options.files) files["html/" + path] = content;
  files["logs/connections.log"] = "";
  // nginx creates temp/body and its siblings itself but not their parent, so this entry makes temp
  // exist.
  files["temp/.keep"] = "";
  // As root the workers run as nobody, who must read the served files.
  const bool root = geteuid() == 0;
  std::string config = ReplaceAll(CONFIG, "{user}", root ? "user nobody nogroup;" : "");
  // Directives go in after {user} is resolved, so a {user} in the test's text is left alone.
  config = ReplaceAll(config, "{directives}", options.server_directives);
  files["nginx.conf"] = config;
  if (root) peer_.ShareWithOtherUsers();
  peer_.FillInFile("nginx.conf");
  // -e sends messages from before the configuration is read to the same log instead of the
  // built-in path.
  return peer_.Start({Program(), "-p", "{dir}/", "-c", "nginx.conf", "-e", "logs/error.log"}, files);
}

std::vector<NginxPeer::Request> NginxPeer::Requests(size_t at_least, int timeout_ms) const {
  std::vector<Request> requests;
  for (const std::string& line : LogLines(peer_.Dir() + "/logs/connections.log", at_least, timeout_ms)) {
    std::istringstream fields(line);
    Request request;
    std::string field;
    // A line of 7, 2, 200 and GET /a.css HTTP/1.1 is the second request on connection 7, so the
    // client reused it.
    std::getline(fields, field, '\t');
    request.connection = std::atol(field.c_str());
    std::getline(fields, field, '\t');
    request.number = std::atol(field.c_str());
    std::getline(fields, field, '\t');
    request.status = std::atoi(field.c_str());
    std::getline(fields, request.request_line);
    requests.push_back(request);
  }
  return requests;
}

}  // namespace nimbo_testing
