/*
 * Drives the port's threads, clocks, time zone cache, file status, number text, system information
 * and locale formatting on a simulated device. A test sets the device state through `StandIn`
 * (manual clock, zone, locale, shell results) or by writing files and registry values, calls the
 * port code and compares the answer. Two clocks are in play: `StandIn` moves the device's tick and
 * wall time, while the fixture's `clock_` with `RunDue` moves the core's timers. `InitCore` comes
 * first wherever the refresher, the system information or `PortStat` is used. Thread tests wait on
 * events and thread handles, so their outcome does not hang on scheduling.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include <wince/file.h>
#include <wince/kernel.h>
#include <wince/locale.h>
#include <wince/registry.h>
#include <wince/window.h>

#include "core/base/messages/message_listener.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/port/port_thread.h"
#include "platforms/winmob/port/language_file.h"
#include "platforms/winmob/port/language_ids.h"
#include "platforms/winmob/port/port_objects_module.h"
#include "platforms/winmob/port/port_time.h"
#include "platforms/winmob/port/tests/port_fixture.h"
#include "platforms/winmob/port/win_system_info.h"

namespace {

using wince::StandIn;

// Adds to one counter from both `Run` and `OnFinished`, so a completed thread shows 2. The counter
// is only pointed to and has to outlive the thread.
class CountingThread : public PortThread {
 public:
  explicit CountingThread(std::atomic<int>* runs) : runs_(runs) {}
  uint32_t Run() override {
    ++*runs_;
    // An arbitrary value that the test looks for as the thread's exit code.
    return 5;
  }
  void OnFinished() override { ++*runs_; }

 private:
  std::atomic<int>* runs_;
};

using PortThreadTest = wince::DeviceFixture;

TEST_F(PortThreadTest, StartsSuspendedAndResumes) {
  std::atomic<int> runs{0};
  CountingThread thread(&runs);
  EXPECT_EQ(thread.Resume(), -1);  // no handle yet
  ASSERT_EQ(thread.Start(nullptr, true, true, 16 * 1024), STATUS_OK);
  EXPECT_EQ(StandIn::ThreadStackRequest(thread.Handle()), 16u * 1024);
  // The wait has to time out: a thread that was not suspended would finish well within 20 ms and
  // signal its handle. The zero count then shows that `Run` was not entered.
  EXPECT_EQ(wince::WaitForSingleObject(thread.Handle(), 20), wince::WAIT_TIMEOUT);
  EXPECT_EQ(runs, 0);
  EXPECT_NE(thread.SetPriority(wince::THREAD_PRIORITY_BELOW_NORMAL), 0);
  EXPECT_EQ(wince::GetThreadPriority(thread.Handle()), wince::THREAD_PRIORITY_BELOW_NORMAL);
  // The answer is the suspend count before the call, so 1 means the thread was suspended once and
  // now runs. The -1 further up was the failure answer of an object with no thread.
  EXPECT_EQ(thread.Resume(), 1);
  EXPECT_EQ(wince::WaitForSingleObject(thread.Handle(), wince::INFINITE), wince::WAIT_OBJECT_0);
  // One from `Run` and one from `OnFinished`: both have to happen before the handle is signalled,
  // or this read could see 1.
  EXPECT_EQ(runs, 2);
  wince::DWORD code = 0;
  wince::GetExitCodeThread(thread.Handle(), &code);
  EXPECT_EQ(code, 5u);
  // The same object starts again while it still holds the finished thread's handle. When creation
  // fails the handle has to read null, not the old value.
  StandIn::InjectFault(wince::Fault::THREAD_CREATE, wince::ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(thread.Start(nullptr, false, false, 0), STATUS_ERROR);
  EXPECT_EQ(thread.Handle(), nullptr);
}

// Has to be created with `new`, because the object deletes itself when its thread ends. The caller
// must not touch the pointer once `Start` has succeeded.
class SelfDeletingThread : public PortThread {
 public:
  explicit SelfDeletingThread(wince::HANDLE done) : done_(done) { SetSelfDelete(true); }
  // The destructor is the one place that signals, so a wait on the event succeeds only if the
  // object was really deleted. It runs before the base class's destructor.
  ~SelfDeletingThread() override { wince::SetEvent(done_); }
  uint32_t Run() override { return 0; }

 private:
  wince::HANDLE done_;
};

TEST_F(PortThreadTest, SelfDeletingThreadEndsOnItsOwn) {
  // The second argument makes this a manual-reset event: it stays set after a wait. Without the
  // reset at the top of each round, the next wait would return on the previous round's signal.
  wince::HANDLE done = wince::CreateEventW(nullptr, wince::TRUE, wince::FALSE, nullptr);
  for (int i = 0; i < 20; ++i) {
    wince::ResetEvent(done);
    auto* thread = new SelfDeletingThread(done);
    ASSERT_EQ(thread->Start(nullptr, false, true, 16 * 1024), STATUS_OK);
    // Waits on the event, not on the thread's handle, since the object that holds the handle may
    // already be gone.
    EXPECT_EQ(wince::WaitForSingleObject(done, wince::INFINITE), wince::WAIT_OBJECT_0);
  }
  wince::CloseHandle(done);
}

// Stays inside `Run` between two events, so a test can act on a thread that is known to be
// running. The handles are borrowed; the test closes them.
class WaitingThread : public PortThread {
 public:
  WaitingThread(wince::HANDLE started, wince::HANDLE go) : started_(started), go_(go) {}
  uint32_t Run() override {
    wince::SetEvent(started_);
    wince::WaitForSingleObject(go_, wince::INFINITE);
    return 0;
  }

 private:
  wince::HANDLE started_;
  wince::HANDLE go_;
};

TEST_F(PortThreadTest, TheCoreRegistryHoldsAndReleasesThreadsWhileTheyRun) {
  // Declared outside the block so that it outlives the thread registered in it and can be asked
  // for its count afterwards.
  ThreadRegistry registry;
  wince::HANDLE started = wince::CreateEventW(nullptr, wince::TRUE, wince::FALSE, nullptr);
  wince::HANDLE go = wince::CreateEventW(nullptr, wince::TRUE, wince::FALSE, nullptr);
  {
    WaitingThread thread(started, go);
    ASSERT_EQ(thread.Start(&registry, false, false, 0), STATUS_OK);
    // Once this returns the thread is inside `Run`, so the count and the calls that follow meet a
    // live thread and not one about to start.
    ASSERT_EQ(wince::WaitForSingleObject(started, wince::INFINITE), wince::WAIT_OBJECT_0);
    EXPECT_EQ(registry.Count(), 1u);
    // The stand-in cannot hold a running thread; the calls must still be
    // safe on one.
    registry.SuspendAll();
    registry.ResumeAll();
    // Has to come before the wait on the handle. `Run` blocks on this event without a time limit,
    // so the order reversed would never end.
    wince::SetEvent(go);
    ASSERT_EQ(wince::WaitForSingleObject(thread.Handle(), wince::INFINITE), wince::WAIT_OBJECT_0);
  }
  EXPECT_EQ(registry.Count(), 0u);  // closing the handle took it out

  // A thread of the port's own runs outside any registry.
  wince::ResetEvent(started);
  // `go` is a manual-reset event and still set, so this thread passes straight through `Run` and
  // needs no second signal.
  WaitingThread own(started, go);
  ASSERT_EQ(own.Start(nullptr, false, false, 0), STATUS_OK);
  ASSERT_EQ(wince::WaitForSingleObject(own.Handle(), wince::INFINITE), wince::WAIT_OBJECT_0);
  EXPECT_EQ(registry.Count(), 0u);
  wince::CloseHandle(started);
  wince::CloseHandle(go);
}

using ClockTest = PortFixture;

// Takes the three biases in minutes, where UTC is local time plus bias: -60 is a zone one hour
// ahead of UTC. The names and change-over dates stay zero.
wince::TIME_ZONE_INFORMATION Zone(int32_t bias, int32_t standard, int32_t daylight) {
  wince::TIME_ZONE_INFORMATION zone{};
  zone.Bias = bias;
  zone.StandardBias = standard;
  zone.DaylightBias = daylight;
  return zone;
}

TEST_F(ClockTest, MillisecondsInSecondFollowCalibration) {
  // The tick and the wall clock are set apart on purpose: the tick stands at 456 ms within its
  // second, the wall clock at 250 ms.
  StandIn::UseManualClock(123456, 1600000000250);
  ASSERT_EQ(ClockCalibrationPoint(), 0u);
  // Without a calibration point the answer is the tick modulo 1000, here 123456 % 1000.
  EXPECT_EQ(GetMillisecondsInSecond(), 456u);
  StartClockCalibration();
  // Whole seconds from here on, so whichever change the thread sees, the
  // point falls on a wall-clock second.
  StandIn::AdvanceClock(750);
  // The wall time after the step above: 250 + 750 ms completes the second.
  int64_t wall = 1600000001000;
  // The calibration thread may take its first reading only after the clock has moved and so miss
  // that change. Each turn therefore offers it one more second until it has set the point.
  while (ClockCalibrationPoint() == 0) {
    wince::Sleep(0);
    // Asked again after the yield, so the clock moves only while the point is still unset. `wall`
    // moves in step to stay the expected time.
    if (ClockCalibrationPoint() == 0) {
      StandIn::AdvanceClock(1000);
      wall += 1000;
    }
  }
  EXPECT_EQ(GetMillisecondsInSecond(), 0u);
  StandIn::AdvanceClock(123);
  EXPECT_EQ(GetMillisecondsInSecond(), 123u);
  // Wall time at the point plus the ticks since then: 1600000001123 if the first change was the
  // one seen.
  EXPECT_DOUBLE_EQ(GetCalibratedTimeMs(), static_cast<double>(wall + 123));
}

// On a frozen clock the second never changes: only the stop ends the thread,
// and the point stays unset.
TEST_F(ClockTest, StoppingTheCalibrationEndsItsThreadAndLeavesNoPoint) {
  StandIn::UseManualClock(5000, 1600000000250);
  StartClockCalibration();
  // A second start while the first is under way, and a stop with nothing running at the end, both
  // have to be harmless.
  StartClockCalibration();
  wince::Sleep(0);
  StopClockCalibration();
  EXPECT_EQ(ClockCalibrationPoint(), 0u);
  StopClockCalibration();
}

// The device tick has 32 bits. 0xFFFFFFF0 + 0x20 leaves 0x10 in them, and the 64-bit answer has to
// carry on past 0xFFFFFFFF. Differences are compared, not absolute values, so carries counted
// earlier do not matter.
TEST_F(ClockTest, TickKeepsRisingAcrossTheWrap) {
  StandIn::UseManualClock(0xFFFFFFF0ull, 0);
  // This reading is needed: a wrap shows only as a drop from an earlier tick.
  uint64_t before = GetTickCount64Ms();
  StandIn::AdvanceClock(0x20);
  uint64_t after = GetTickCount64Ms();
  EXPECT_EQ(after - before, 0x20u);
  EXPECT_GT(after, 0xFFFFFFFFull);
  DeviceClock clock;
  EXPECT_DOUBLE_EQ(clock.TickMs(), static_cast<double>(after));
  // A reading behind the last answer, as from a thread that another one
  // overtook, is no wrap.
  StandIn::UseManualClock(0x08, 0);
  // 0x08 is 8 behind the last low word, 0x10. Taken for a wrap it would throw the answer almost
  // 2^32 ms ahead, so the last answer is repeated.
  EXPECT_EQ(GetTickCount64Ms(), after);
  StandIn::UseManualClock(0x30, 0);
  // The step is counted from the last answer, not from the late reading: 0x30 - 0x10 = 0x20.
  EXPECT_EQ(GetTickCount64Ms(), after + 0x20);
}

// The result is in seconds: the standard or daylight bias, whichever the state selects, with the
// base bias added on request. In the third row (300 + 10) * 60 = 18600 with the base and 10 * 60 =
// 600 without it.
TEST_F(ClockTest, BiasFromTheTimeZoneInformation) {
  struct Case {
    int32_t bias, standard, daylight;
    // Selects the extra bias. The second row has a daylight bias of -60, but its state is standard
    // time, so the part without the base is 0.
    wince::DWORD state;
    int32_t with_base, without_base;
  } cases[] = {
      {60, 0, -60, wince::TIME_ZONE_ID_DAYLIGHT, 0, -3600},
      {-60, 0, -60, wince::TIME_ZONE_ID_STANDARD, -3600, 0},
      {300, 10, -60, wince::TIME_ZONE_ID_STANDARD, 18600, 600},
      {-330, 0, 0, wince::TIME_ZONE_ID_UNKNOWN, -19800, 0},
  };
  for (const Case& c : cases) {
    StandIn::SetTimeZone(Zone(c.bias, c.standard, c.daylight), c.state);
    EXPECT_EQ(GetTimeZoneBiasSeconds(true), c.with_base);
    EXPECT_EQ(GetTimeZoneBiasSeconds(false), c.without_base);
  }
}

TEST_F(ClockTest, RefresherRunsEvery15SecondsOnTheCoreTimer) {
  ASSERT_EQ(InitCore(), STATUS_OK);
  StandIn::SetTimeZone(Zone(-60, 0, -60), wince::TIME_ZONE_ID_STANDARD);
  ASSERT_EQ(StartTimeZoneRefresher(), STATUS_OK);
  // The zone is read at the start already; no timer has run yet.
  EXPECT_EQ(GetCachedTimeZoneBias(), -3600);
  StandIn::SetTimeZone(Zone(-60, 0, -60), wince::TIME_ZONE_ID_DAYLIGHT);
  // One millisecond short of the period the old value has to stand, although the zone has already
  // changed. The next millisecond brings -60 - 60 = -120 minutes, or -7200 seconds.
  clock_.Advance(14999);
  RunDue();
  EXPECT_EQ(GetCachedTimeZoneBias(), -3600);
  clock_.Advance(1);
  RunDue();
  EXPECT_EQ(GetCachedTimeZoneBias(), -7200);
  StandIn::SetTimeZone(Zone(0, 0, -60), wince::TIME_ZONE_ID_STANDARD);
  // A second full period shows that the timer repeats.
  clock_.Advance(15000);
  RunDue();
  EXPECT_EQ(GetCachedTimeZoneBias(), 0);
  StopTimeZoneRefresher();
  EXPECT_FALSE(IsTimeZoneRefresherRunning());
  // This zone would give 3600. The cache staying at 0 shows that no timer is left after the stop
  // and that the last value is kept.
  StandIn::SetTimeZone(Zone(60, 0, -60), wince::TIME_ZONE_ID_STANDARD);
  clock_.Advance(15000);
  RunDue();
  EXPECT_EQ(GetCachedTimeZoneBias(), 0);
}

TEST_F(ClockTest, LocalAndUtcTimesAgreeWithTheZone) {
  ASSERT_EQ(InitCore(), STATUS_OK);
  StandIn::UseManualClock(1000, 1600000000000);  // 2020-09-13 12:26:40 UTC
  // -120 - 60 = -180 minutes, so local time is three hours ahead of UTC: 15:26:40 against
  // 12:26:40.
  StandIn::SetTimeZone(Zone(-120, 0, -60), wince::TIME_ZONE_ID_DAYLIGHT);
  ASSERT_EQ(StartTimeZoneRefresher(), STATUS_OK);
  EXPECT_EQ(GetCachedTimeZoneBias(), -3 * 3600);
  wince::SYSTEMTIME local, utc;
  wince::GetLocalTime(&local);
  wince::GetSystemTime(&utc);
  EXPECT_EQ(local.wHour, 15);
  EXPECT_EQ(utc.wHour, 12);
  int64_t seconds = 0;
  ASSERT_TRUE(LocalSystemTimeToUnix(local, &seconds));
  EXPECT_EQ(seconds, 1600000000);
  // A month out of range is refused, not carried over into the next year.
  local.wMonth = 13;
  EXPECT_FALSE(LocalSystemTimeToUnix(local, &seconds));
  StopTimeZoneRefresher();
}

TEST_F(ClockTest, StatModes) {
  ASSERT_EQ(InitCore(), STATUS_OK);
  WriteHostFile("dir/a.EXE", "12");
  WriteHostFile("dir/a.b.exe", "");
  ASSERT_TRUE(wince::SetFileAttributesW(u"\\dir\\a.b.exe", wince::FILE_ATTRIBUTE_READONLY));
  PortStatRecord record;
  ASSERT_EQ(PortStat(u"\\dir", &record), STATUS_OK);
  // Modes follow the Unix layout, file type above nine permission bits: 0x41ff is octal 040777, a
  // directory. Below, 0x81ff is octal 0100777, a regular file, and 0x8124 is octal 0100444, with
  // the write and execute bits gone from the read-only file.
  EXPECT_EQ(record.mode, 0x41ff);
  ASSERT_EQ(PortStat(u"\\dir\\a.EXE", &record), STATUS_OK);
  EXPECT_EQ(record.mode, 0x81ff);
  EXPECT_EQ(record.size, 2u);
  EXPECT_EQ(record.link_count, 1);
  ASSERT_EQ(PortStat(u"\\dir\\a.b.exe", &record), STATUS_OK);
  EXPECT_EQ(record.mode, 0x8124);
  EXPECT_EQ(PortStat(u"\\dir\\none", &record), STATUS_ERROR);
}

TEST(Int64TextTest, DigitsInEveryRadixAndNoneOutsideTwoToThirtySix) {
  const struct {
    int64_t value;
    int radix;
    const char* text;  // null: refused
  } cases[] = {
      {-1234, 10, "-1234"},
      {0, 10, "0"},
      {INT64_MIN, 10, "-9223372036854775808"},
      {255, 16, "ff"},
      {5, 2, "101"},
      {35, 36, "z"},
      {-1, 16, "ffffffffffffffff"},
      {INT64_MIN, 2, "1000000000000000000000000000000000000000000000000000000000000000"},
      {7, 1, nullptr},
      {7, 0, nullptr},
      {7, -10, nullptr},
      {7, 37, nullptr},
  };
  // Only radix 10 writes a minus sign. The other radixes show the 64-bit pattern as unsigned: -1
  // in hexadecimal is sixteen f, and INT64_MIN in binary is a one and 63 zeros.
  for (const auto& c : cases) {
    // The longest text is 64 binary digits and the terminator, 65 bytes. The preset word makes it
    // visible that a refused radix empties the buffer.
    char text[66] = "untouched";
    const char* answer = Int64ToText(c.value, text, c.radix);
    if (c.text) {
      // Compares addresses: the digits have to begin at the first byte of the caller's buffer.
      EXPECT_EQ(answer, text) << c.radix;
      EXPECT_STREQ(text, c.text) << c.radix;
    } else {
      EXPECT_EQ(answer, nullptr) << c.radix;
      EXPECT_STREQ(text, "") << c.radix;
    }
  }
}


using SystemInfoTest = PortFixture;

Own<PortSystemInfo> MakeSystemInfo() {
  Own<PortSystemInfo> info;
  // A function that returns a value cannot use the ASSERT macros, so a failure is recorded here
  // and the caller still gets whatever `info` holds.
  EXPECT_EQ(PortSystemInfo::Create(&info), STATUS_OK);
  return info;
}

TEST_F(SystemInfoTest, NumbersCharsetsAndNames) {
  ASSERT_EQ(InitCore(), STATUS_OK);
  auto info = MakeSystemInfo();
  // The test makes no start call of its own; the refresher has to be running by the time the
  // object exists.
  EXPECT_TRUE(IsTimeZoneRefresherRunning());
  int64_t value = 0;
  EXPECT_EQ(info->ParseInt64("  42", &value), STATUS_OK);
  EXPECT_EQ(value, 42);
  // Leading blanks are skipped, but a minus sign is an error, and so is a number above INT64_MAX,
  // which is not clamped.
  EXPECT_EQ(info->ParseInt64("-1", &value), STATUS_ERROR);
  EXPECT_EQ(info->ParseInt64("x1", &value), STATUS_ERROR);
  EXPECT_EQ(info->ParseInt64("99999999999999999999", &value), STATUS_ERROR);
  ByteString text;
  // INT64_MIN has no positive counterpart in 64 bits, so its digits cannot be had by simply
  // negating it.
  ASSERT_EQ(info->FormatInt64(INT64_MIN, &text), STATUS_OK);
  EXPECT_STREQ(text.CStr(), "-9223372036854775808");
  EXPECT_STREQ(info->GetSystemCharset(), "windows-1252");
  wince::LocaleSettings japanese;
  japanese.ansi_code_page = 932;
  StandIn::SetLocale(japanese);
  // The code page is changed first and a new object made after it, which then reports the charset
  // of page 932.
  EXPECT_STREQ(MakeSystemInfo()->GetSystemCharset(), "shift_jis");
  EXPECT_STREQ(info->GetOsName(), "Microsoft Windows");
  EXPECT_STREQ(info->GetPlatformName(), "Windows Mobile");
  EXPECT_EQ(std::u16string(info->GetSourceViewer()), u"write.exe");
  EXPECT_EQ(info->ShellExecute(u"\\Windows\\a.exe", u""), STATUS_OK);
  ASSERT_EQ(StandIn::ShellLog().size(), 1u);
  EXPECT_EQ(StandIn::ShellLog()[0].parameters, u"");
  StandIn::SetShellExecuteResult(false);
  EXPECT_EQ(info->ShellExecute(u"\\Windows\\a.exe", u"x"), STATUS_ERROR);
  StandIn::SetFileTypeName(u".txt", u"Text Document");
  // Room for seven characters and the terminator: `Text Document` is cut to `Text Do` and the call
  // still succeeds. The type registered for `.txt` is found for `.TXT` as well.
  uni_char type[8];
  ASSERT_EQ(info->GetFileTypeName(u"\\a.TXT", type, 8), STATUS_OK);
  EXPECT_EQ(std::u16string(type), u"Text Do");
}

TEST_F(SystemInfoTest, LanguagesAndCountry) {
  ASSERT_EQ(InitCore(), STATUS_OK);
  auto info = MakeSystemInfo();
  struct Case {
    const char16_t* language;
    const char16_t* country;
    uint16_t language_id;
    const char* expected;
  } cases[] = {
      {u"en", u"US", 1033, "en_US,en"},       {u"nb", u"NO", 1044, "nb_NO,nb,no_NO,no"},
      {u"zh", u"HK", 3076, "zh_HK,zh_TW,zh"}, {u"zh", u"SG", 4100, "zh_SG,zh_CN,zh"},
      {u"de", u"", 1031, "de"},               {u"", u"", 31748, "zh_Hant,zh_TW,zh"},
      {u"", u"", 2068, "nn_NO,nn,no_NO,no"},  {u"", u"", 1, "en"},
      {u"", u"", 4, "zh_Hans,zh_CN,zh"},      {u"", u"", 1107, "km_KH,km"},
      {u"", u"", 21514, "es_US,es"},
  };
  // Lists run from the specific to the general, with related tags added: `nb` and `nn` are
  // followed by `no`, Hong Kong by `zh_TW`, Singapore by `zh_CN`. ISO names win over the
  // identifier, so `de` without a country stays plain `de` although 1031 is German of Germany.
  // With both names empty the identifier decides, and 1 ends at `en`.
  for (const Case& c : cases) {
    wince::LocaleSettings settings;
    settings.iso_language = c.language;
    settings.iso_country = c.country;
    settings.user_language = c.language_id;
    StandIn::SetLocale(settings);
    ByteString languages;
    ASSERT_EQ(info->GetSystemLanguages(&languages), STATUS_OK);
    EXPECT_STREQ(languages.CStr(), c.expected);
  }
  wince::LocaleSettings settings;
  settings.iso_country = u"DEU";
  settings.ui_language = 2052;
  StandIn::SetLocale(settings);
  // Three characters and the terminator at most. A two-letter country such as `SE` is returned as
  // set, while the three-letter `DEU` is not used.
  uni_char country[4];
  info->GetCountryCode(country);
  EXPECT_EQ(std::u16string(country), u"zh-");
  settings.iso_country = u"SE";
  StandIn::SetLocale(settings);
  info->GetCountryCode(country);
  EXPECT_EQ(std::u16string(country), u"SE");
}

// Every identifier has a lower-case language code and an upper-case country
// code (or a region number), the Chinese script rows aside.
TEST(LanguageIdTest, TableHoldsTheIdentifiersWithWellFormedCodes) {
  // Both length bounds are inclusive, so 2, 2 asks for exactly two characters. The same check
  // serves for letters and for digits.
  auto letters = [](const char* text, char low, char high, size_t min, size_t max) {
    const size_t length = strlen(text);
    if (length < min || length > max) return false;
    for (size_t i = 0; i < length; ++i) {
      if (text[i] < low || text[i] > high) return false;
    }
    return true;
  };
  int count = 0;
  // The counter is wider than the identifier: a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    const LanguageIdEntry* entry = FindLanguageId(static_cast<uint16_t>(id));
    if (!entry) continue;
    ++count;
    EXPECT_EQ(entry->id, id);
    EXPECT_TRUE(letters(entry->language, 'a', 'z', 2, 3)) << id;
    // These two carry a script in place of a country, as `zh_Hans` and `zh_Hant` in the language
    // test show.
    const bool script = id == 4 || id == 31748;
    EXPECT_TRUE(script || letters(entry->country, 'A', 'Z', 2, 2) || letters(entry->country, '0', '9', 3, 3)) << id;
  }
  // Pins the number of distinct identifiers; adding or removing one means changing this figure.
  EXPECT_EQ(count, 207);
}

TEST_F(SystemInfoTest, ProxyOverrideIsReadFromTheRegistryAndPersists) {
  ASSERT_EQ(InitCore(), STATUS_OK);
  auto info = MakeSystemInfo();
  UniString text;
  // Starts as true so that a call which writes nothing can be told from one that writes false.
  bool non_empty = true;
  info->GetProxyOverride(&text, &non_empty);
  EXPECT_TRUE(non_empty);  // unchanged without the value
  wince::HKEY key;
  ASSERT_EQ(wince::RegCreateKeyExW(wince::HKEY_CURRENT_USER,
                                   u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, nullptr, 0,
                                   wince::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  const char16_t value[] = u"*.local;<local>";
  // The size is in bytes and includes the terminator: 16 units of two bytes, 32 in all.
  ASSERT_EQ(wince::RegSetValueExW(key, u"ProxyOverride", 0, wince::REG_SZ, reinterpret_cast<const wince::BYTE*>(value),
                                  sizeof value),
            0);
  wince::RegCloseKey(key);
  StandIn::ReloadRegistry();
  // `info` was created before the value existed, so the registry is read at the call and not once
  // at creation. The semicolon between entries comes back as a comma.
  info->GetProxyOverride(&text, &non_empty);
  EXPECT_EQ(std::u16string(text.CStr()), u"*.local,<local>");
  EXPECT_TRUE(non_empty);
  // Neither on nor off, so the 0 below has to have been written by the call.
  int32_t enabled = 7;
  UniString proxy;
  info->GetProxyForScheme(u"http", &enabled, &proxy);
  EXPECT_EQ(enabled, 0);  // no connection manager
}

TEST_F(SystemInfoTest, LocaleComparesAndFormats) {
  Own<PortLocale> locale;
  ASSERT_EQ(PortLocale::Create(&locale), STATUS_OK);
  // The third argument limits the characters compared, with 0 for no limit; the fourth ignores
  // case.
  EXPECT_EQ(locale->Compare(u"abcX", u"abcY", 3, false), 0);
  EXPECT_LT(locale->Compare(u"abcX", u"abcY", 0, false), 0);
  EXPECT_EQ(locale->Compare(u"ABC", u"abc", 0, true), 0);
  EXPECT_LT(locale->Compare(u"ab", u"abc", 10, false), 0);  // stops at the terminator
  uni_char out[32];
  // Answers count the characters without the terminator: `1,234,567` is 9.
  EXPECT_EQ(locale->FormatInt(out, 32, 1234567, true), 9);
  EXPECT_EQ(std::u16string(out), u"1,234,567");
  EXPECT_EQ(locale->FormatInt64(out, 32, -5, false), 2);
  EXPECT_EQ(std::u16string(out), u"-5");
  EXPECT_EQ(locale->FormatDouble(out, 32, 0.05, 2, false), 4);
  EXPECT_EQ(std::u16string(out), u"0.05");
  EXPECT_EQ(locale->FormatDouble(out, 32, -1234.567, 1, true), 8);
  EXPECT_EQ(std::u16string(out), u"-1,234.6");
  EXPECT_EQ(locale->FormatInt(nullptr, 32, 1, false), 0);
  EXPECT_EQ(wince::StandIn::Locale().grouping, u"3;0");  // the user's settings stay as they were
  std::tm time{};
  // `tm_year` counts from 1900 and `tm_mon` from 0, so 120 and 8 mean September 2020.
  time.tm_year = 120;
  time.tm_mon = 8;
  time.tm_mday = 13;
  EXPECT_EQ(locale->FormatTime(out, 32, u"%Y-%m-%d", &time), 10u);
  EXPECT_EQ(std::u16string(out), u"2020-09-13");
  EXPECT_EQ(locale->FormatTime(out, 0, u"%Y", &time), 0u);
}

// A rule lists group sizes from the right. A closing 0 repeats the last size; without it the
// remaining digits stay together. For 1234567890, `3;2;0` splits off 890, then 67, 45 and 23 and
// leaves 1, while `3;2` stops after 67 and leaves 12345.
TEST_F(SystemInfoTest, GroupingFollowsTheLocalesWholeRule) {
  Own<PortLocale> locale;
  ASSERT_EQ(PortLocale::Create(&locale), STATUS_OK);
  const struct {
    const char16_t* rule;
    const char16_t* grouped;
  } cases[] = {
      {u"3;0", u"1,234,567,890"},  {u"3;2;0", u"1,23,45,67,890"}, {u"3", u"1234567,890"},
      {u"3;2", u"12345,67,890"},   {u"4;0", u"12,3456,7890"},     {u"0", u"1234567890"},
      {u"0;0", u"1234567890"},
  };
  for (const auto& c : cases) {
    wince::LocaleSettings settings;
    settings.grouping = c.rule;
    // `locale` was created before the loop, so it has to pick up the new rule on each call.
    StandIn::SetLocale(settings);
    uni_char out[32];
    const std::u16string grouped = c.grouped;
    EXPECT_EQ(locale->FormatInt64(out, 32, 1234567890, true), static_cast<int>(grouped.size()));
    EXPECT_EQ(std::u16string(out), grouped) << std::u16string(c.rule).size();
    EXPECT_EQ(locale->FormatInt(out, 32, 1234567890, false), 10);
    EXPECT_EQ(std::u16string(out), u"1234567890");
  }
}

}  // namespace
