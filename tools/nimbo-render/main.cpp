// nimbo-render: renders a URL to a PNG through the embedding interface as
// a front end would. Exit 0 written, 1 the load (or the run) failed, 2
// usage, 3 time-out.
//
// The run itself goes on in a child process whose temporary files live in
// a folder of its own: whichever way the child ends (its watchdog, a
// crash), its core thread has stopped writing there before the folder is
// removed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/nimbo-render/render_options.h"
#include "tools/nimbo-render/render_profile.h"
#include "tools/nimbo-render/render_session.h"

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "nimbo-render: %s\n%s", error.c_str(), RENDER_USAGE);
    return RENDER_EXIT_USAGE;
  }
  const char* base = std::getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/nimbo-render-run-XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::fprintf(stderr, "nimbo-render: cannot make a temporary folder\n");
    return RENDER_EXIT_LOAD_FAILED;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    RemoveFolderTree(folder);
    std::fprintf(stderr, "nimbo-render: cannot start the run\n");
    return RENDER_EXIT_LOAD_FAILED;
  }
  if (child == 0) {
    setenv("TMPDIR", folder.c_str(), 1);
    return RunRender(options, ProgramEmbedding());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  RemoveFolderTree(folder);
  if (WIFSIGNALED(status)) {
    // A crash stays a crash for the caller.
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    return RENDER_EXIT_LOAD_FAILED;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : RENDER_EXIT_LOAD_FAILED;
}
