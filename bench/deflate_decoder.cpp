// A 100 MB gzip file of generated text pulled through DeflateDecoder in
// 6144-byte reads, against zcat of the same file as a whole process; the
// output is discarded in both. Both read the file from the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/encodings/mime/deflate_decoder.h"

namespace {

// Times in-process decompression against a zcat child process, both on one file that GzipFile
// creates on its first call. FileSource hands the decoder buffered file bytes and drops what the
// decoder has consumed. Throughput on both sides counts decompressed bytes, 104,857,600 or
// slightly more for the decoder.
constexpr size_t TEXT_BYTES = 100u << 20;
constexpr size_t READ_BYTES = 6144;

// A writable array, because mkdtemp replaces the X's in place; RemoveFile later reads the real
// name from it.
char g_folder[] = "/tmp/nimbo-bench-deflate-XXXXXX";

void RemoveFile() {
  // The file goes first, since rmdir removes only an empty folder.
  unlink((std::string(g_folder) + "/text.gz").c_str());
  rmdir(g_folder);
}

// Lines of words from a fixed generator, compressed once at the default
// level; removed when the program ends.
const std::string& GzipFile() {
  static const std::string path = [] {
    char* folder = mkdtemp(g_folder);
    if (!folder) std::abort();
    std::atexit(RemoveFile);
    std::string file = std::string(folder) + "/text.gz";
    gzFile out = gzopen(file.c_str(), "wb6");
    static const char* const WORDS[] = {"network", "reader", "chain", "inflate", "member", "header", "window",
                                        "buffer", "pocket", "device", "page", "style", "script", "table"};
    uint32_t seed = 16;
    std::string line;
    // Stops after the line that reaches TEXT_BYTES, so the text may be longer by part of a line
    // but never shorter.
    for (size_t written = 0, number = 0; written < TEXT_BYTES; written += line.size(), ++number) {
      line = std::to_string(number) + ":";
      // The top four bits give 0 to 15, hence 4 to 19 words per line.
      const int count = 4 + static_cast<int>((seed = seed * 1103515245u + 12345u) >> 28);
      for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        line += ' ';
        // Uses the higher bits because the low bits of such a generator repeat after short
        // periods. The 14 is the length of WORDS.
        line += WORDS[(seed >> 16) % 14];
      }
      line += '\n';
      gzwrite(out, line.data(), static_cast<unsigned>(line.size()));
    }
    gzclose(out);
    return file;
  }();
  return path;
}

// The stored data as a reader offers it: one 6144-byte read of the file per fetch.
class FileSource : public DataDecoderSource {
 public:
  explicit FileSource(const char* path) : fd_(open(path, O_RDONLY)), buffer_(READ_BYTES) {}
  ~FileSource() override { close(fd_); }
  size_t FetchMore(bool* more) override {
    // A full buffer skips the read: asking for zero bytes would return 0 and look like the end of
    // the file.
    if (used_ < buffer_.size() && !ended_) {
      const ssize_t n = read(fd_, buffer_.data() + used_, buffer_.size() - used_);
      if (n <= 0) ended_ = true;
      if (n > 0) used_ += static_cast<size_t>(n);
    }
    *more = !ended_;
    return used_;
  }
  const uint8_t* Data() const noexcept override { return buffer_.data(); }
  void Discard(size_t count) noexcept override {
    // The count must not exceed the bytes held. With 6144 held and 6000 discarded, the last 144
    // move to the front, where the next fetch appends to them.
    used_ -= count;
    if (used_ > 0) std::copy(buffer_.begin() + count, buffer_.begin() + count + used_, buffer_.begin());
  }
  bool IsFinished() const noexcept override { return ended_ && used_ == 0; }
  bool HasHandler() const noexcept override { return false; }

 private:
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  bool ended_ = false;
};

void BM_DeflateDecoder(benchmark::State& state) {
  const std::string& file = GzipFile();
  std::vector<uint8_t> out(READ_BYTES);
  size_t total = 0;
  for (auto _ : state) {
    Own<DeflateDecoder> decoder = CreateDeflateDecoder(DEFLATE_KIND_GZIP);
    FileSource source(file.c_str());
    total = 0;
    while (!decoder->IsFinished()) {
      bool reached = false;
      bool more = false;
      const size_t n = decoder->Read(out.data(), out.size(), &source, &reached, &more);
      total += n;
      // Without this, a stream that ends too early would keep the loop running forever.
      if (n == 0 && !more) break;
    }
    benchmark::DoNotOptimize(out.data());
    if (total < TEXT_BYTES || decoder->HasFailed()) state.SkipWithError("wrong output");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_DeflateDecoder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void BM_Zcat(benchmark::State& state) {
  const std::string& file = GzipFile();
  for (auto _ : state) {
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execlp("zcat", "zcat", file.c_str(), static_cast<char*>(nullptr));
      // Reached only if execlp fails. _exit skips the atexit handlers inherited from the parent,
      // which would otherwise delete the shared file.
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("zcat failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TEXT_BYTES));
}
// Wall time is needed because the work happens in the child, whose CPU time is not counted for the
// benchmark thread.
BENCHMARK(BM_Zcat)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

}  // namespace
