// Loading a disk cache index of 10,000 entries ("dcache4.url") against
// SQLite reading the same 10,000 rows of a table into memory. Both read
// their file from disk each iteration.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/base/records/record_file.h"
#include "core/url/cache/disk_cache.h"

namespace {

// Writes the same generated rows once as a record file index and once as an SQLite table, then
// times reading each back into memory. MakeRow is the single source of the data, so both stores
// hold equal content. The writing happens before the timed loop; inside it each iteration opens
// the file, loads it into a fresh container and compares the count with ENTRIES. An empty path
// from either writer means failure and skips the benchmark.
constexpr int ENTRIES = 10000;

// Seven texts followed by seven integers. The table's columns and the index tags 0x01 to 0x0E
// follow this order, and MakeRow fills the fields by position, so a change of order has to be made
// in all of them.
struct Row {
  std::string url, file, mime_type, charset, last_modified, etag, date;
  int64_t size, load_time, expires;
  int content_code, age, status, flags;
};

// The row depends on i alone, which makes both stores and all runs agree. For i = 9999 the file is
// "nbr02710c", the host number 999, the type "image/png" with content code 32, the size 10999, the
// age 39 and the flags 7.
Row MakeRow(int i) {
  // "nbr", five hex digits, "c" and the null take 10 bytes; even an eight-digit number would fit.
  char file[16];
  std::snprintf(file, sizeof file, "nbr%05Xc", i + 1);
  return Row{"http://www.site" + std::to_string(i % 1000) + ".example/p/" + std::to_string(i) + "/index.html",
             file,
             i % 3 ? "text/html" : "image/png",
             "utf-8",
             "Tue, 01 Jan 2026 00:00:00 GMT",
             "\"etag-" + std::to_string(i) + "\"",
             "Wed, 02 Jan 2026 10:00:00 GMT",
             1000 + i,
             1800000000 + i,
             1800086400 + i,
             i % 3 ? 0 : 32,
             i % 60,
             200,
             i % 8};
}

// A record file io over a host file.
class HostFileIo : public RecordFileIo {
 public:
  HostFileIo(const char* path, const char* mode) : file_(std::fopen(path, mode)) {}
  ~HostFileIo() override { Close().Ignore(); }
  bool IsOpen() const { return file_ != nullptr; }
  // A short read is no error: the count tells how much arrived, and 0 with STATUS_OK marks the end
  // of the file.
  Status Read(uint8_t* buffer, size_t length, size_t* read) override {
    *read = std::fread(buffer, 1, length, file_);
    return STATUS_OK;
  }
  Status Write(const uint8_t* bytes, size_t length) override {
    return std::fwrite(bytes, 1, length, file_) == length ? STATUS_OK : STATUS_ERROR;
  }
  Status Flush() override { return std::fflush(file_) == 0 ? STATUS_OK : STATUS_ERROR; }
  // Clearing the pointer makes a second call harmless, which the destructor relies on after an
  // explicit Close.
  Status Close() override {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    return STATUS_OK;
  }

 private:
  FILE* file_;
};

// The index file as the cache writes it, built record by record.
std::string WriteIndex() {
  const std::string path = "/tmp/nimbo-bench-dcache4.url";
  // Declared before the RecordFile that is given its address, so it is destroyed after it.
  HostFileIo io(path.c_str(), "wb");
  RecordFile file;
  if (file.OpenForWriting(&io, DiskCache::FILE_APP_VERSION, 1, 4).IsError()) return "";
  // In name order, as the cache saves its index.
  std::vector<Row> rows;
  for (int i = 0; i < ENTRIES; ++i) rows.push_back(MakeRow(i));
  // The order is by bytes and not by number, so the rows of site10 come before those of site2.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.url < b.url; });
  for (const Row& r : rows) {
    // One record per row: the fields gather in it, and WriteInto then puts it into the file. Each
    // step runs only while the status is good, so the first failure survives to the check at the
    // end.
    FileRecord record(0x01, file);
    Status s = record.WriteStringRecord(0x01, r.url.c_str());
    if (s.IsOk()) s = record.WriteStringRecord(0x02, r.file.c_str());
    if (s.IsOk()) s = record.WriteStringRecord(0x03, r.mime_type.c_str());
    if (s.IsOk()) s = record.WriteStringRecord(0x04, r.charset.c_str());
    if (s.IsOk()) s = record.WriteStringRecord(0x05, r.last_modified.c_str());
    if (s.IsOk()) s = record.WriteStringRecord(0x06, r.etag.c_str());
    if (s.IsOk()) s = record.WriteStringRecord(0x07, r.date.c_str());
    if (s.IsOk()) s = record.WriteInt64Record(0x08, r.size);
    if (s.IsOk()) s = record.WriteInt64Record(0x09, r.load_time);
    if (s.IsOk()) s = record.WriteInt64Record(0x0A, r.expires);
    if (s.IsOk()) s = record.WriteIntRecord(0x0B, r.content_code);
    if (s.IsOk()) s = record.WriteIntRecord(0x0C, r.age);
    if (s.IsOk()) s = record.WriteIntRecord(0x0D, r.status);
    if (s.IsOk()) s = record.WriteIntRecord(0x0E, r.flags);
    if (s.IsOk()) s = record.WriteInto(file);
    if (s.IsError()) return "";
  }
  // Closing can still fail after every record was accepted, so the path is handed out only once
  // that has succeeded.
  return file.Close().IsOk() ? path : "";
}

std::string WriteDatabase() {
  const std::string path = "/tmp/nimbo-bench-dcache.sqlite";
  // A database left by an earlier run would make CREATE TABLE fail and the inserts collide on the
  // primary key.
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return "";
  // The BEGIN puts all inserts into one transaction; without it SQLite would commit each row by
  // itself.
  sqlite3_exec(db,
               "CREATE TABLE cache(url TEXT PRIMARY KEY, file TEXT, mime_type TEXT, charset TEXT, last_modified TEXT,"
               " etag TEXT, date TEXT, size INTEGER, load_time INTEGER, expires INTEGER, content_code INTEGER,"
               " age INTEGER, status INTEGER, flags INTEGER); BEGIN;",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO cache VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
  for (int i = 0; i < ENTRIES; ++i) {
    const Row r = MakeRow(i);
    const std::string* texts[] = {&r.url, &r.file, &r.mime_type, &r.charset, &r.last_modified, &r.etag, &r.date};
    // Parameters count from 1, so the texts take 1 to 7 and the integers below 8 to 14.
    // SQLITE_TRANSIENT has SQLite copy the text, because bindings outlast sqlite3_reset while the
    // row does not outlast its turn of the loop.
    for (int t = 0; t < 7; ++t) sqlite3_bind_text(insert, t + 1, texts[t]->c_str(), -1, SQLITE_TRANSIENT);
    const int64_t ints[] = {r.size, r.load_time, r.expires, r.content_code, r.age, r.status, r.flags};
    for (int n = 0; n < 7; ++n) sqlite3_bind_int64(insert, n + 8, ints[n]);
    sqlite3_step(insert);
    // A stepped statement has to be reset before it can be bound again.
    sqlite3_reset(insert);
  }
  // sqlite3_close refuses to close a connection that still has an open statement.
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

void BM_DiskCacheIndexLoad(benchmark::State& state) {
  const std::string path = WriteIndex();
  if (path.empty()) {
    state.SkipWithError("could not write the index");
    return;
  }
  for (auto _ : state) {
    DiskCache cache;
    HostFileIo io(path.c_str(), "rb");
    if (cache.Load(&io).IsError() || cache.GetCount() != ENTRIES) {
      state.SkipWithError("the index did not load whole");
      return;
    }
    benchmark::DoNotOptimize(cache.TotalBytes());
  }
}
BENCHMARK(BM_DiskCacheIndexLoad)->Unit(benchmark::kMillisecond);

void BM_SqliteRowsLoad(benchmark::State& state) {
  const std::string path = WriteDatabase();
  if (path.empty()) {
    state.SkipWithError("could not write the database");
    return;
  }
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    // The reads below go by column number, so they depend on the column order in CREATE TABLE.
    sqlite3_prepare_v2(db, "SELECT * FROM cache", -1, &select, nullptr);
    std::vector<Row> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
      Row r;
      std::string* texts[] = {&r.url, &r.file, &r.mime_type, &r.charset, &r.last_modified, &r.etag, &r.date};
      // Columns count from 0, unlike the parameters of the insert. The pointer SQLite returns is
      // valid only until the next step, so the text is copied out.
      for (int t = 0; t < 7; ++t) texts[t]->assign(reinterpret_cast<const char*>(sqlite3_column_text(select, t)));
      r.size = sqlite3_column_int64(select, 7);
      r.load_time = sqlite3_column_int64(select, 8);
      r.expires = sqlite3_column_int64(select, 9);
      r.content_code = sqlite3_column_int(select, 10);
      r.age = sqlite3_column_int(select, 11);
      r.status = sqlite3_column_int(select, 12);
      r.flags = sqlite3_column_int(select, 13);
      rows.push_back(std::move(r));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (rows.size() != ENTRIES) {
      state.SkipWithError("the rows did not load whole");
      return;
    }
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_SqliteRowsLoad)->Unit(benchmark::kMillisecond);

}  // namespace
