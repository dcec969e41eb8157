// The call table over all 301 types in both modes: how each call is carried,
// what is copied and freed, what it answers when memory runs out, and the
// contract its implementation checks first.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "embed/calls/druv_call_router.h"
#include "embed/calls/druv_call_table.h"
#include "embed/druv_async_queue.h"
#include "embed/druv_cached_calls.h"
#include "embed/druv_call_types.h"
#include "embed/druv_calls_api.h"
#include "embed/druv_interface.h"
#include "embed/druv_numbers.h"
#include "embed/tests/fake_druv_platform.h"
#include "embed/tests/fake_druv_services.h"

namespace {

using druv_test::FakeDruvPlatform;
using druv_test::FakeImplementation;

// Differs from 0, 1 and the negative failure values, so an answer from the fake can be told from a
// folded one and from a call that never arrived.
constexpr int32_t CORE_ANSWER = 5;

// The types whose function answers 0 rather than -1 when no record can be
// made, as the interface's conventions list them.
std::set<uint32_t> ZeroOnNoRecord() {
  // Written out by hand instead of being read from the table, so a wrong row in the table shows up
  // as a difference. The ranges below include both ends.
  std::set<uint32_t> types = {9, 10, 74, 178, 180, 181, 251, 252, 276, 277, 283, 284, 286, 287};
  for (uint32_t t = 223; t <= 230; ++t) types.insert(t);
  for (uint32_t t = 232; t <= 236; ++t) types.insert(t);
  for (uint32_t t = 238; t <= 249; ++t) types.insert(t);
  for (uint32_t t = 254; t <= 260; ++t) types.insert(t);
  for (uint32_t t = 267; t <= 271; ++t) types.insert(t);
  for (uint32_t t = 290; t <= 298; ++t) types.insert(t);
  return types;
}

// The bookmark, saved-page and user-agent calls whose marshalled answer is
// folded to 0 or 1.
std::set<uint32_t> FoldedAnswers() {
  // Each of these types is also in ZeroOnNoRecord, so for them a record that could not be made and
  // a core answer of 0 look the same to the caller.
  std::set<uint32_t> types = {223, 238, 245};
  for (uint32_t t = 232; t <= 236; ++t) types.insert(t);
  for (uint32_t t = 254; t <= 260; ++t) types.insert(t);
  for (uint32_t t = 267; t <= 270; ++t) types.insert(t);
  return types;
}

// Must not be asked about the end of a kinds string: strchr also finds the terminating zero and
// would answer true for it. The callers stop their loops before that.
bool IsCopyKind(char kind) {
  return std::strchr("SURBQKC", kind) != nullptr;
}

// The rows the sweeps call through the table: those it carries, less the
// pointer event (queued moves merge) and the calls that answer from their
// caches first (214, 215, 261).
bool SweptThroughTable(uint32_t type) {
  const DruvCallRow& row = DruvCallRowOf(type);
  if (row.mode == DruvRowMode::NONE || row.mode == DruvRowMode::DIRECT) return false;
  return type != DRUV_CALL_SEND_POINTER_EVENT && type != 214 && type != 215 && type != 261;
}

// Live arguments for a row: every pointer points at something the kind
// allows, so a copy can be compared with its source.
struct LiveArguments {
  char text8[8] = "text";
  uni_char text16[8] = u"text";
  DruvRect rect{1, 2, 3, 4};
  DruvSearchRequest search{1, 2, 3, 4, nullptr, nullptr};
  const char* cookie_texts[3] = {"a=b", nullptr, "example.org"};
  DruvCookieTexts cookie;
  uint8_t bytes[16] = {9, 8, 7, 6, 5, 4, 3, 2};
  // Zeros, so a record that holds 0 for an in-out argument shows that the value was read through
  // the pointer and the pointer itself was not passed on.
  intptr_t in_out[8] = {};
  uintptr_t scratch[8][8] = {};
  int handle = 0;
  // The words point into this object's own members, so it must not be copied or moved, and it has
  // to outlive the records that use it. After an asynchronous call that means a Flush before it
  // goes out of scope.
  std::vector<uintptr_t> words;

  // Makes one word per kind letter, so an index into kinds is also an index into words. That holds
  // for a colour too, although it takes four words once it is in a record.
  explicit LiveArguments(const DruvCallRow& row) {
    for (int i = 0; i < 3; ++i) cookie.texts[i] = cookie_texts[i];
    int scratch_used = 0;
    for (const char* kind = row.kinds; *kind; ++kind) {
      switch (*kind) {
        // The 8 also works as a length, since it stays within the 16 bytes of the buffer.
        case 'w': words.push_back(8); break;
        case 'h': words.push_back(reinterpret_cast<uintptr_t>(&handle)); break;
        case 'p':
        case 'o': words.push_back(reinterpret_cast<uintptr_t>(scratch[scratch_used++ % 8])); break;
        case 's':
        case 'S': words.push_back(reinterpret_cast<uintptr_t>(text8)); break;
        case 'u':
        case 'U': words.push_back(reinterpret_cast<uintptr_t>(text16)); break;
        case 'i': words.push_back(reinterpret_cast<uintptr_t>(&in_out[words.size() % 8])); break;
        case 'R': words.push_back(reinterpret_cast<uintptr_t>(&rect)); break;
        case 'B': words.push_back(reinterpret_cast<uintptr_t>(bytes)); break;
        case 'Q': words.push_back(reinterpret_cast<uintptr_t>(&search)); break;
        case 'K': words.push_back(reinterpret_cast<uintptr_t>(&cookie)); break;
        case 'C': words.push_back(reinterpret_cast<uintptr_t>(bytes)); break;
        // Four different bytes, so the test can check the order in which the colour is split up.
        case 'c': words.push_back(0x11223344u); break;
        // An unknown letter adds no word and would shift the arguments after it, so it has to fail
        // loudly.
        default: ADD_FAILURE() << "kind " << *kind; break;
      }
    }
  }
};

// Gives all call types the same handler, which logs what arrived and answers CORE_ANSWER. A test
// then compares the logged words with what it passed, or replaces the handler of a single type to
// look inside the copies.
class DruvCallTableTest : public ::testing::Test {
 protected:
  // Runs before the first SetUp takes its byte count, so what is allocated here belongs to the
  // baseline and does not look like a leak.
  static void SetUpTestSuite() { druv_test::MakeFirstUseObjects(); }

  void SetUp() override {
    DruvAsyncQueue::Get().ResetForTests();
    // Entries cached by an earlier test would answer calls without a record and would upset the
    // byte count if they were freed later.
    DruvClearCachesForTests();
    bytes_ = CoreAllocator::BytesInUse();
    platform_ = std::make_unique<FakeDruvPlatform>();
    implementation_ = std::make_unique<FakeImplementation>();
    DruvInstall(platform_.get(), implementation_.get());
    for (uint32_t type = 0; type <= DRUV_CALL_LAST; ++type) {
      implementation_->On(type, [this](DruvCallRecord& record) { Seen(record); });
    }
    // Room up front: the log allocates nothing while a test counts.
    arrivals_.reserve(1 << 16);
  }

  void TearDown() override {
    EXPECT_EQ(DRUV_Shutdown(), 0);
    DruvAsyncQueue::Get().ResetForTests();
    DruvInstall(nullptr, nullptr);
    implementation_.reset();
    platform_.reset();
    // Swapping with an empty vector gives the storage back, which clear would not do; the byte
    // count follows directly.
    std::vector<Arrival>().swap(arrivals_);
    EXPECT_EQ(CoreAllocator::BytesInUse(), bytes_);
  }

  void StartDirect() {
    ASSERT_EQ(DRUV_Start(), 0);
    ASSERT_EQ(DRUV_CreateInstance(&instance_, nullptr, nullptr), 0);
  }

  // The Flush is part of the switch: the core thread leaves its start-up loop only when a record
  // arrives after the wake.
  void StartMarshalled() {
    StartDirect();
    EXPECT_EQ(DRUV_Wake(instance_), -2);
    Flush();
  }

  // Every record posted before has run once a synchronous call returns.
  void Flush() { ASSERT_EQ(DRUV_GetWindowType(nullptr), CORE_ANSWER); }

  // Runs on the caller in direct mode and on the core thread once marshalled. The log has no lock,
  // so a test reads it only after a synchronous call or a Flush. The words are kept as plain
  // numbers: a copied block is freed after its call, so its pointer may be compared later but not
  // followed.
  void Seen(DruvCallRecord& record) {
    Arrival arrival;
    arrival.type = record.call_type;
    arrival.copies = record.copies;
    for (int i = 0; i < DruvCallRecord::ARGUMENT_COUNT; ++i) arrival.words[i] = record.arguments[i];
    arrivals_.push_back(arrival);
    record.result = CORE_ANSWER;
  }

  struct Arrival {
    uint32_t type = 0;
    uint32_t copies = 0;
    uintptr_t words[DruvCallRecord::ARGUMENT_COUNT] = {};
  };

  std::unique_ptr<FakeDruvPlatform> platform_;
  std::unique_ptr<FakeImplementation> implementation_;
  std::vector<Arrival> arrivals_;
  void* instance_ = nullptr;
  size_t bytes_ = 0;
};

TEST(DruvCallTable, RowsFollowTheInterfaceConventionsAndTheRulings) {
  const std::set<uint32_t> zero = ZeroOnNoRecord();
  const std::set<uint32_t> folded = FoldedAnswers();
  for (uint32_t type = 0; type <= DRUV_CALL_LAST; ++type) {
    const DruvCallRow& row = DruvCallRowOf(type);
    SCOPED_TRACE(type);
    EXPECT_EQ(row.type, type);
    EXPECT_EQ(row.folded, folded.count(type) == 1);
    // These rows never make a record, so their failure values and argument kinds have no meaning
    // to check.
    if (row.mode == DruvRowMode::NONE || row.mode == DruvRowMode::DIRECT) continue;
    int32_t expected = zero.count(type) ? 0 : -1;
    // 71 and 73 answer the same 6 and 3 that the contract gives for a missing window, so a caller
    // sees one default in both situations.
    if (type == 71) expected = 6;
    if (type == 73) expected = 3;
    if (type == 261) expected = -1;  // its own rule: -1 with the buffer untouched
    EXPECT_EQ(row.record_failure, expected);
    // Kept apart from the record failure because the two can differ: type 9 answers 0 when its
    // record cannot be made, but its row has -1 for a failed copy.
    int32_t copy_expected = -1;
    if (type == 232 || type == 284 || (type >= 267 && type <= 270)) copy_expected = 0;
    if (type == 272) copy_expected = 1;
    EXPECT_EQ(row.copy_failure, copy_expected);
    // Only synchronous calls take out pointers.
    if (row.mode == DruvRowMode::ASYNC) {
      // An asynchronous call returns before its record runs, so an out pointer could be written
      // after the caller's variable is gone.
      EXPECT_EQ(std::strchr(row.kinds, 'o'), nullptr);
    }
    // Counts words and not arguments, because a colour is one argument but fills four words of the
    // record.
    EXPECT_LE(row.WordCount(), DruvCallRecord::ARGUMENT_COUNT);
  }
  // The map's rulings.
  EXPECT_EQ(DruvCallRowOf(232).mode, DruvRowMode::SYNC);
  EXPECT_STREQ(DruvCallRowOf(277).kinds, "hwww");
  EXPECT_STREQ(DruvCallRowOf(124).kinds, "sspw");
  EXPECT_EQ(DruvCallRowOf(11).ArgumentCount(), 7);
  EXPECT_EQ(DruvCallRowOf(14).ArgumentCount(), 10);
  EXPECT_EQ(DruvCallRowOf(136).kinds[1], 'K');
  EXPECT_EQ(DruvCallRowOf(288).kinds[1], 'C');
  EXPECT_EQ(DruvCallRowOf(5).mode, DruvRowMode::DIRECT);
  EXPECT_EQ(DruvCallRowOf(172).mode, DruvRowMode::DIRECT);
  for (uint32_t type : {20u, 237u, 104u, 110u, 123u})
    EXPECT_EQ(DruvCallRowOf(type).group, DruvCallGroup::NONE) << type;
  // One past the last type: the lookup has to answer with an empty row and not read beyond the
  // table.
  EXPECT_EQ(DruvCallRowOf(301).mode, DruvRowMode::NONE);
}

TEST(DruvCallTable, TheQueueRunsExactlyTheRowsThatHaveACase) {
  // The queue and the table each know which types have a case. This compares the two for every
  // type and for the first number past the end, so a case added on one side alone is found.
  for (uint32_t type = 0; type <= DRUV_CALL_LAST + 1; ++type) {
    EXPECT_EQ(DruvCallHasCase(type), DruvCallRowOf(type).group != DruvCallGroup::NONE) << type;
  }
}

// The contract answers the implementations give for a missing window,
// view, instance or argument, as the call descriptions state them.
TEST(DruvCallContract, MissingHandlesAndArgumentsGetTheirRowsAnswers) {
  struct Case {
    uint32_t type;
    int32_t answer;
  };
  const Case cases[] = {
      {271, 20},  // no window: type 20
      {71, 6},    // no window: layout mode 6
      {73, 3},    // no window: image mode 3
      {1, -2},    // before the globals exist
      {21, -2},   // no view
      {45, -3},   // no window or parent view
      {205, -3},  // no window or out word
      {264, -2},  // no view
      {172, -3},  // no record or argument
  };
  for (const Case& c : cases) {
    // Goes straight to the router without a queue or a fake. The count is the row's own while the
    // words stay zero, so it is the null handles and arguments that the contract has to catch.
    DruvCallRecord record;
    record.call_type = c.type;
    record.argument_count = static_cast<uint32_t>(DruvCallRowOf(c.type).ArgumentCount());
    DruvRouteCall(&record);
    EXPECT_EQ(record.result, c.answer) << c.type;
  }
}

TEST_F(DruvCallTableTest, DirectModeCopiesNothingAndAnswersTheContractForNullArguments) {
  StartDirect();
  for (uint32_t type = 0; type <= DRUV_CALL_LAST; ++type) {
    const DruvCallRow& row = DruvCallRowOf(type);
    // 205 and 261 post in direct mode too; 0, 4, 18 and 19 have no function.
    if (row.mode == DruvRowMode::NONE || type == 261 || type == 205) continue;
    if (type == 0 || type == 4 || type == 18 || type == 19) continue;
    SCOPED_TRACE(type);
    uintptr_t nulls[DruvCallRecord::ARGUMENT_COUNT] = {};
    const size_t before = CoreAllocator::BytesInUse();
    arrivals_.clear();
    int32_t answer = DruvCallByTable(type, nulls, row.ArgumentCount());
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    // Type 237 answers 0 without reaching the implementation, so there is no arrival to look at.
    if (type == 237) {
      EXPECT_EQ(answer, 0);
      continue;
    }
    // The router's first failed check, or the implementation's own answer.
    DruvCall call;
    call.row = &row;
    call.count = row.ArgumentCount();
    int32_t contract = 0;
    // Asks the contract the same question with an all-null call, so the expected refusal does not
    // have to be listed per type.
    const bool refused = DruvCheckContract(call, &contract);
    // Direct rows run their own function and never reach the fake. Their answer is compared only
    // when the contract refuses the null arguments; otherwise it is not checked.
    if (row.mode == DruvRowMode::DIRECT) {
      EXPECT_TRUE(arrivals_.empty());
      if (refused) {
        EXPECT_EQ(answer, contract);
      }
      continue;
    }
    if (row.group == DruvCallGroup::NONE) {
      EXPECT_EQ(answer, 1);  // no case: the record's answer stays 1
      continue;
    }
    ASSERT_EQ(arrivals_.size(), 1u);
    // The caller waits on the same thread for the whole call, so its own pointers stay valid and
    // copying would be waste.
    EXPECT_EQ(arrivals_[0].copies, 0u);
    // The fake does not check the contract, so even null arguments get its usual answer.
    EXPECT_EQ(answer, CORE_ANSWER);
  }
}

TEST_F(DruvCallTableTest, MarshalledCallsCopyWhatTheRowSaysAndFreeItAfterTheCall) {
  StartMarshalled();
  for (uint32_t type = 1; type <= DRUV_CALL_LAST; ++type) {
    if (!SweptThroughTable(type)) continue;
    const DruvCallRow& row = DruvCallRowOf(type);
    SCOPED_TRACE(type);
    LiveArguments live(row);
    arrivals_.clear();
    const int32_t answer = DruvCallByTable(type, live.words.data(), static_cast<int>(live.words.size()));
    // An asynchronous call has only been posted so far. The Flush makes sure that it has run and
    // been logged, and that nothing points into the live arguments any more.
    Flush();
    // The order of these steps matters. A synchronous call answers 5, an asynchronous one 0;
    // without a case the untouched record gives 1; folding comes last and turns a 5 into 1.
    int32_t expected = row.mode == DruvRowMode::ASYNC ? 0 : CORE_ANSWER;
    if (row.group == DruvCallGroup::NONE && row.mode != DruvRowMode::ASYNC) expected = 1;
    if (row.folded && expected != 0) expected = 1;
    EXPECT_EQ(answer, expected);
    if (row.group == DruvCallGroup::NONE) continue;
    ASSERT_GE(arrivals_.size(), 1u);
    // The first entry belongs to the call under test; the Flush has added one of its own behind
    // it.
    const Arrival& arrival = arrivals_[0];
    EXPECT_EQ(arrival.type, type);
    uint32_t expected_copies = 0;
    // Runs apart from i after a colour: with a colour as argument 1, it fills words 1 to 4, and
    // argument 2 is found in word 5.
    int word = 0;
    for (int i = 0; row.kinds[i]; ++i) {
      const char kind = row.kinds[i];
      if (kind == 'c') {
        // Four words, low byte first.
        EXPECT_EQ(arrival.words[word], 0x44u);
        EXPECT_EQ(arrival.words[word + 3], 0x11u);
        word += 4;
        continue;
      }
      if (IsCopyKind(kind)) {
        // The bit is the position in the record, not the argument number, because freeing goes by
        // record words.
        expected_copies |= 1u << word;
        EXPECT_NE(arrival.words[word], live.words[i]) << "argument " << i << " not copied";
      } else if (kind == 'i') {
        EXPECT_EQ(arrival.words[word], 0u);  // the value read through the pointer
      } else {
        EXPECT_EQ(arrival.words[word], live.words[i]);
      }
      ++word;
    }
    EXPECT_EQ(arrival.copies, expected_copies);
  }
}

TEST_F(DruvCallTableTest, CopiedArgumentsHoldWhatTheCallerPassed) {
  StartMarshalled();
  std::string text;
  DruvRect rect;
  std::string cookie_domain;
  uint8_t colour[4] = {};
  // The text has to be read inside the handler, since the copy is freed once the call is done. The
  // same holds for the three handlers below.
  implementation_->On(48, [&](DruvCallRecord& r) { text = reinterpret_cast<const char*>(r.arguments[1]); });
  implementation_->On(7, [&](DruvCallRecord& r) { rect = *reinterpret_cast<const DruvRect*>(r.arguments[0]); });
  implementation_->On(136, [&](DruvCallRecord& r) {
    cookie_domain = reinterpret_cast<const DruvCookieTexts*>(r.arguments[1])->texts[2];
  });
  implementation_->On(288, [&](DruvCallRecord& r) { std::memcpy(colour, reinterpret_cast<void*>(r.arguments[1]), 4); });
  char url[] = "http://example.org/";
  int window = 0;
  EXPECT_EQ(DRUV_OpenUrl(&window, url), 0);
  std::memset(url, 'x', sizeof(url) - 1);  // the caller may reuse its text at once
  DruvRect passed{-5, 6, 70, 80};
  EXPECT_EQ(DRUV_InvalidateView(&passed, &window), 0);
  passed = DruvRect();
  DruvCookieTexts cookie;
  cookie.texts[0] = "a=b";
  cookie.texts[2] = "example.org";
  EXPECT_EQ(DRUV_AddCookie(&window, &cookie), 0);
  uint8_t bytes[4] = {1, 208, 205, 200};
  EXPECT_EQ(DRUV_SetViewColor(&window, bytes), 0);
  bytes[0] = 0;
  // Everything above was posted asynchronously and writes into locals of this test, so they may be
  // read only after this.
  Flush();
  EXPECT_EQ(text, "http://example.org/");
  EXPECT_EQ(rect.x, -5);
  EXPECT_EQ(rect.height, 80);
  EXPECT_EQ(cookie_domain, "example.org");
  EXPECT_EQ(colour[0], 1);
  EXPECT_EQ(colour[3], 200);
}

TEST_F(DruvCallTableTest, ANullTextInACopiedPlaceStaysNullAndANegativeLengthIsRefused) {
  StartMarshalled();
  // Both start at 1, so the zeros checked below can only come from the handler and prove that it
  // ran.
  uintptr_t seen_url = 1;
  uint32_t seen_copies = 1;
  implementation_->On(48, [&](DruvCallRecord& r) {
    seen_url = r.arguments[1];
    seen_copies = r.copies;
  });
  int window = 0;
  EXPECT_EQ(DRUV_OpenUrl(&window, nullptr), 0);
  Flush();
  EXPECT_EQ(seen_url, 0u);
  EXPECT_EQ(seen_copies, 0u);
  // Every row with a byte buffer refuses a negative length before it copies.
  for (uint32_t type = 0; type <= DRUV_CALL_LAST; ++type) {
    const DruvCallRow& row = DruvCallRowOf(type);
    const char* buffer = std::strchr(row.kinds, 'B');
    if (!buffer) continue;
    LiveArguments live(row);
    // The word after the buffer is its length. With the buffer as argument 1, the length is word
    // 2, which is the position of the letter plus one.
    live.words[buffer - row.kinds + 1] = static_cast<uintptr_t>(intptr_t{-1});
    const size_t before = CoreAllocator::BytesInUse();
    EXPECT_EQ(DruvCallByTable(type, live.words.data(), static_cast<int>(live.words.size())), -3) << type;
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
  }
}

TEST_F(DruvCallTableTest, EachCallAnswersItsFailureValueWhenMemoryRunsOut) {
  StartMarshalled();
  for (uint32_t type = 1; type <= DRUV_CALL_LAST; ++type) {
    if (!SweptThroughTable(type)) continue;
    const DruvCallRow& row = DruvCallRowOf(type);
    SCOPED_TRACE(type);
    LiveArguments live(row);
    // Fixed room: the log itself must not allocate while a failure is armed.
    int32_t answers[64];
    int answer_count = 0;
    const size_t before = CoreAllocator::BytesInUse();
    SweepAllocationFailures([&] {
      const int32_t answer =
          DruvCallByTable(type, live.words.data(), static_cast<int>(live.words.size()));
      // Only passes in which the injected failure was hit are counted; a pass that succeeds
      // answers normally and would spoil the set.
      if (CoreAllocator::InjectedFailureHit() && answer_count < 64) answers[answer_count++] = answer;
    });
    // Asynchronous passes that succeeded may still have records and copies queued. They have to
    // run and be freed before the bytes are compared.
    Flush();
    EXPECT_EQ(CoreAllocator::BytesInUse(), before);
    // Compared as whole sets, so each failure value has to turn up and no other may. A row with
    // copies, record failure 0 and copy failure -1 expects both; where the two values are equal,
    // the set shrinks to one.
    const std::set<int32_t> failures(answers, answers + answer_count);
    std::set<int32_t> expected = {row.record_failure};
    bool copies = false;
    for (const char* kind = row.kinds; *kind; ++kind) copies = copies || IsCopyKind(*kind);
    if (copies) expected.insert(row.copy_failure);
    EXPECT_EQ(failures, expected);
  }
}

TEST_F(DruvCallTableTest, DeparturesFromTheCommonForm) {
  StartMarshalled();
  arrivals_.clear();
  // Never marshalled: the stored function runs on the calling thread.
  struct Hit {
    void* data = nullptr;
    void* argument = nullptr;
    uint32_t thread = 0;
  } hit;
  // The stored function is a plain function pointer and cannot capture, so it reaches the local
  // result through this static.
  static Hit* target = nullptr;
  target = &hit;
  DruvStoredFunction stored;
  stored.function = [](void* data, void* argument) {
    target->data = data;
    target->argument = argument;
    target->thread = druv_test::ThisThreadId();
  };
  int data = 0;
  char text[] = "answer";
  stored.data = &data;
  EXPECT_EQ(DRUV_CallStoredFunction(&stored, text), 0);
  EXPECT_EQ(hit.data, &data);
  EXPECT_EQ(hit.argument, text);
  EXPECT_EQ(hit.thread, druv_test::ThisThreadId());
  // A missing record, a missing argument and a record without a function are each refused with -3.
  EXPECT_EQ(DRUV_CallStoredFunction(nullptr, text), -3);
  EXPECT_EQ(DRUV_CallStoredFunction(&stored, nullptr), -3);
  stored.function = nullptr;
  EXPECT_EQ(DRUV_CallStoredFunction(&stored, text), -3);
  // The view owner is set at once, without a record (no globals: -2).
  EXPECT_EQ(DRUV_SetViewOwner(&data, &data), -2);
  EXPECT_EQ(DRUV_Reserved(), 1);
  EXPECT_EQ(DRUV_Reserved237(), 0);
  Flush();
  // Marshalled mode is on and the queue has been flushed, so a record of type 172 or 5 would be in
  // the log by now.
  for (const Arrival& arrival : arrivals_) EXPECT_NE(arrival.type, 172u);
  for (const Arrival& arrival : arrivals_) EXPECT_NE(arrival.type, 5u);
}

TEST_F(DruvCallTableTest, ReservedCallsAnswerOneInDirectModeAndNothingOnceMarshalled) {
  StartDirect();
  // Without a case nobody writes the result, so the direct call returns the 1 its record started
  // with. Once marshalled, the same call is only posted and answers 0.
  EXPECT_EQ(DRUV_Reserved101(1, 2, 3, 4), 1);
  EXPECT_EQ(DRUV_Reserved102(1), 1);
  EXPECT_EQ(DRUV_Reserved103(1, 2), 1);
  EXPECT_EQ(DRUV_Wake(instance_), -2);
  Flush();
  arrivals_.clear();
  EXPECT_EQ(DRUV_Reserved101(1, 2, 3, 4), 0);
  Flush();
  for (const Arrival& arrival : arrivals_) EXPECT_NE(arrival.type, 101u);
}

TEST_F(DruvCallTableTest, CachedCallsAnswerASecondTimeWithoutACall) {
  StartMarshalled();
  int colour_calls = 0;
  int string_calls = 0;
  implementation_->On(215, [&](DruvCallRecord& r) {
    ++colour_calls;
    *reinterpret_cast<uint32_t*>(r.arguments[2]) = 0x123456;
    r.result = 1;
  });
  implementation_->On(261, [&](DruvCallRecord& r) {
    ++string_calls;
    auto* buffer = reinterpret_cast<uni_char*>(r.arguments[2]);
    // Five units: the four letters and the terminating zero.
    std::memcpy(buffer, u"Back", 5 * sizeof(uni_char));
    r.result = 0;
  });
  uint32_t colour = 0;
  EXPECT_EQ(DRUV_GetSkinColor(u"Toolbar", u"Text", &colour), 1);
  // Cleared so that the second answer has to fill it from the cache; the old value would hide a
  // hit that writes nothing.
  colour = 0;
  EXPECT_EQ(DRUV_GetSkinColor(u"Toolbar", u"Text", &colour), 1);
  EXPECT_EQ(colour, 0x123456u);
  EXPECT_EQ(colour_calls, 1);
  // "%s+%s": another split of the same letters is another key.
  EXPECT_EQ(DRUV_GetSkinColor(u"Tool", u"barText", &colour), 1);
  EXPECT_EQ(colour_calls, 2);
  uni_char buffer[8] = {};
  EXPECT_EQ(DRUV_GetUiString(7, 8, buffer), 0);
  // Filled with x to show that the terminator is written. Room for three units holds two letters
  // and the zero, so the cached "Back" comes out as "Ba" without another call.
  uni_char short_buffer[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(DRUV_GetUiString(7, 3, short_buffer), 0);
  EXPECT_EQ(string_calls, 1);
  EXPECT_EQ(std::u16string(short_buffer), u"Ba");
  // After the shutdown a call fails, and the failure is neither cached nor
  // taken for a found colour.
  EXPECT_EQ(DRUV_Shutdown(), 0);
  EXPECT_EQ(DRUV_GetSkinColor(u"Status", u"Text", &colour), -2);
  DruvSkinImage image;
  EXPECT_EQ(DRUV_GetSkinImage(u"Back", &image, 0), -2);
  // Asked twice on purpose: had the first failure been cached, the second answer could differ from
  // -2.
  EXPECT_EQ(DRUV_GetSkinImage(u"Back", &image, 0), -2);
  // The cached entries hold memory, which has to be released before TearDown compares the byte
  // counts.
  DruvClearCachesForTests();
}

}  // namespace
