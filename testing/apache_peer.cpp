/*
 * Composes an apache configuration and its password files in memory, then hands them to the
 * launcher as a map from relative path to content. Start runs htdigest or htpasswd for the users,
 * fills {user}, {modules} and {guards} into CONFIG, and leaves {dir} and {port} for the launcher.
 * A failed password tool ends Start before the server is launched. Requests parses the log the
 * server writes, so CONFIG's log format and that parser must change together.
 */
#include "testing/apache_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace nimbo_testing {

namespace {

constexpr const char* MODULES = "/usr/lib/apache2/modules/";

// MaxRequestWorkers may not exceed ServerLimit times ThreadsPerChild, here 1 x 16. Tabs separate
// the log fields.
constexpr const char* CONFIG = R"(ServerRoot "{dir}"
DefaultRuntimeDir "{dir}/run"
PidFile "{dir}/run/apache.pid"
Mutex file:{dir}/run default
ErrorLog "{dir}/logs/error.log"
LogLevel warn
{user}
Listen 127.0.0.1:{port}
ServerName 127.0.0.1
{modules}
StartServers 1
ServerLimit 1
ThreadsPerChild 16
MaxRequestWorkers 16
MinSpareThreads 1
MaxSpareThreads 16
KeepAlive On
MaxKeepAliveRequests 100
TypesConfig /dev/null
AddType text/html .html
AddType text/plain .txt
LogFormat "%{remote}p	%>s	%u	%r" requests
CustomLog "{dir}/logs/requests.log" requests
DocumentRoot "{dir}/html"
<Directory "{dir}/html">
  Require all granted
</Directory>
{guards}
)";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the pattern is not
  // expanded again. The pattern must not be empty, or the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Program() { return access("/usr/sbin/apache2", X_OK) == 0 ? "/usr/sbin/apache2" : "apache2"; }

// Runs a program in a session of its own (so htdigest reads its password
// from standard input, not a terminal) and answers what it wrote, or
// nothing with *error set.
std::string RunWithInput(const std::vector<std::string>& argv, const std::string& input, std::string* error) {
  int in[2], out[2];
  // Close-on-exec leaves the child just the copies that dup2 makes on descriptors 0 and 1. If it
  // inherited in[1], it would hold its own input open and never read end of file.
  if (pipe2(in, O_CLOEXEC) != 0) {
    *error = strerror(errno);
    return {};
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    *error = strerror(errno);
    close(in[0]);
    close(in[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (std::string& arg : args) raw.push_back(arg.data());
  raw.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, raw[0], &actions, &attributes, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent gives up the child's ends: with out[1] still open here, the read loop would never
  // see end of file.
  close(in[0]);
  close(out[1]);
  std::string output;
  if (spawned == 0) {
    (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    char buffer[512];
    // Reading to the end comes before waitpid, since a child blocked on a full pipe would never
    // exit.
    for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(got));
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) *error = argv[0] + " failed";
  } else {
    close(in[1]);
    *error = "cannot start " + argv[0] + ": " + strerror(spawned);
  }
  close(out[0]);
  // *error must be empty on entry: a leftover message would discard good output.
  return error->empty() ? output : std::string();
}

}  // namespace

bool ApachePeer::Start(const Options& options) {
  error_.clear();
  std::map<std::string, std::string> files;
  for (const auto& [path, content] : options.files) files["html/" + path] = content;
  files["html/.keep"] = "";
  files["logs/requests.log"] = "";
  files["run/.keep"] = "";
  std::string guards;
  for (const Guard& guard : options.guards) {
    const bool digest = guard.scheme == "Digest";
    const std::string users = std::string(digest ? "digest-" : "basic-") + guard.realm + ".users";
    // Guards with the same scheme and realm share one file: two Basic guards of realm Staff both
    // name basic-Staff.users, and htpasswd runs for the first alone. Digest hashes include the
    // realm, so they cannot serve another one.
    if (!files.count(users)) {
      std::string& lines = files[users];
      for (const User& user : options.users) {
        if (digest) {
          // htdigest asks for the password twice, hence two lines; htpasswd -i reads it once.
          lines += RunWithInput({"htdigest", "-c", "/dev/stdout", guard.realm, user.name},
                                user.password + "\n" + user.password + "\n", &error_);
        } else {
          lines += RunWithInput({"htpasswd", "-i", "-n", "-B", user.name}, user.password + "\n", &error_);
        }
        if (!error_.empty()) return false;
      }
    }
    guards += "<Location \"" + guard.path + "\">\n  AuthType " + guard.scheme + "\n  AuthName \"" + guard.realm +
              "\"\n  AuthUserFile \"{dir}/" + users + "\"\n";
    if (digest) guards += "  AuthDigestProvider file\n  AuthDigestDomain \"" + guard.path + "\"\n  AuthDigestQop auth\n";
    guards += "  Require valid-user\n</Location>\n";
  }
  std::string modules;
  for (const char* name : {"mpm_event", "authn_core", "authn_file", "authz_core", "authz_user", "auth_basic",
                           "auth_digest", "mime"}) {
    modules += std::string("LoadModule ") + name + "_module " + MODULES + "mod_" + name + ".so\n";
  }
  // As root the children run as nobody, who must read the files.
  const bool root = geteuid() == 0;
  std::string config = ReplaceAll(CONFIG, "{user}", root ? "User nobody\nGroup nogroup" : "");
  config = ReplaceAll(config, "{modules}", modules);
  // The guards go in last, so a {user} or {modules} inside a test's realm stays as written.
  files["apache.conf"] = ReplaceAll(config, "{guards}", guards);
  if (root) peer_.ShareWithOtherUsers();
  peer_.FillInFile("apache.conf");
  return peer_.Start({Program(), "-d", "{dir}", "-f", "{dir}/apache.conf", "-DFOREGROUND"}, files);
}

std::vector<ApachePeer::Request> ApachePeer::Requests(size_t at_least, int timeout_ms) const {
  std::vector<Request> requests;
  for (const std::string& line : LogLines(peer_.Dir() + "/logs/requests.log", at_least, timeout_ms)) {
    std::istringstream fields(line);
    Request request;
    std::string field;
    // Split at tabs, a line of 51234, 200, - and GET /a.txt HTTP/1.1 gives connection 51234,
    // status 200, user - and the rest as request_line.
    std::getline(fields, field, '\t');
    request.connection = std::atoi(field.c_str());
    std::getline(fields, field, '\t');
    request.status = std::atoi(field.c_str());
    std::getline(fields, request.user, '\t');
    std::getline(fields, request.request_line);
    requests.push_back(request);
  }
  return requests;
}

}  // namespace nimbo_testing
