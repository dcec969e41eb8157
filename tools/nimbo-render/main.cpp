// nimbo-render: renders a URL to a PNG through the embedding interface as
// a front end would. Exit 0 written, 1 the load (or the run) failed, 2
// usage, 3 time-out.
#include <cstdio>
#include <string>

#include "tools/nimbo-render/render_options.h"
#include "tools/nimbo-render/render_session.h"

int main(int argc, char** argv) {
  RenderOptions options;
  std::string error;
  if (!ParseRenderOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "nimbo-render: %s\n%s", error.c_str(), RENDER_USAGE);
    return RENDER_EXIT_USAGE;
  }
  return RunRender(options, ProgramEmbedding());
}
