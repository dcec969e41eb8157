#include "testing/ftp_peers.h"

#include <unistd.h>

#include <algorithm>

namespace nimbo_testing {

namespace {

// The account tools/setup makes; anonymous users and the virtual user run as it.
constexpr const char* FTP_ACCOUNT = "nimboftp";

constexpr const char* VSFTPD_CONFIG = R"(listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={port}
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
no_anon_password=YES
anon_root={dir}/root
ftp_username=nimboftp
nopriv_user=nobody
secure_chroot_dir={dir}/empty
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file={dir}/vsftpd.log
pasv_enable=YES
connect_from_port_20=NO
dirmessage_enable=NO
use_localtime=NO
)";

}  // namespace

std::string VsftpdProgram() { return "/opt/nimbo-peers/vsftpd/usr/sbin/vsftpd"; }

bool VsftpdPeer::Start(const Options& options) {
  std::map<std::string, std::string> files;
  for (const auto& [path, content] : options.files) files["root/" + path] = content;
  // Hidden from listings; makes the folder whatever the test serves.
  files["root/.keep"] = "";
  files["empty/.keep"] = "";
  files["vsftpd.log"] = "";
  files["vsftpd.conf"] = std::string(VSFTPD_CONFIG) + options.directives + "\n";
  // The anonymous user reads the files and must not own or write the root.
  peer_.ShareWithOtherUsers();
  peer_.FillInFile("vsftpd.conf");
  return peer_.Start({VsftpdProgram(), "{dir}/vsftpd.conf"}, files);
}

std::vector<std::string> VsftpdPeer::ProtocolLog(size_t at_least, int timeout_ms) const {
  return LogLines(peer_.Dir() + "/vsftpd.log", at_least, timeout_ms);
}

size_t VsftpdPeer::Logins(size_t at_least, int timeout_ms) const {
  for (int waited = 0;; waited += 50) {
    std::vector<std::string> lines = ProtocolLog();
    const size_t logins = static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("] OK LOGIN:") != std::string::npos;
    }));
    if (logins >= at_least || waited >= timeout_ms) return logins;
    usleep(50 * 1000);
  }
}

bool PureFtpdPeer::Start(const Options& options) {
  std::map<std::string, std::string> files;
  for (const auto& [path, content] : options.files) files["home/" + path] = content;
  files["home/.keep"] = "";
  files["password.txt"] = options.password + "\n";
  peer_.ShareWithOtherUsers();
  // The database is made in the peer's folder, then the server replaces the
  // shell. The password is hashed with SHA-512 crypt rather than pure-pw's
  // argon2, which spends seconds of processor time on the hash and on each
  // login: a loaded machine stretches that past any wait.
  const std::string script =
      std::string("uid=$(id -u ") + FTP_ACCOUNT + ") && gid=$(id -g " + FTP_ACCOUNT +
      ") && hash=$(openssl passwd -6 -stdin < {dir}/password.txt) &&"
      " printf '%s:%s:%s:%s::%s/./::::::::::::\\n' \"$0\" \"$hash\" \"$uid\" \"$gid\""
      " {dir}/home > {dir}/pureftpd.passwd &&"
      " pure-pw mkdb {dir}/pureftpd.pdb -f {dir}/pureftpd.passwd &&"
      " exec pure-ftpd -S 127.0.0.1,{port} -E -A -l puredb:{dir}/pureftpd.pdb";
  return peer_.Start({"sh", "-c", script, options.user}, files);
}

}  // namespace nimbo_testing
