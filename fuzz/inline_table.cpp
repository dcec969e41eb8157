// Byte-coded operations on an inline-load table: adding, removing, moving to
// the end, keys changed by redirects, re-keying, and walks that remove and
// delete the record just visited. After every step each filed record is in
// the entry of the key it was filed under, the walk visits every filed
// record once, no entry is empty, and the budget is charged for exactly the
// entries there are; at the end the table is empty and the budget back.
#include <cstdint>
#include <set>
#include <vector>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/pages/loading/inline_load_table.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int kKeys = 6;
// Only the addresses of these ints serve as keys. Their values are never read, so it does not
// matter that they are all zero.
const int g_keys[kKeys] = {};

// key is what KeyOf reports now, filed_key is the key the table last filed the record under. They
// part when op 3 changes key, and meet again through Rekey or a second Add.
struct Record : ListItem {
  const void* key = nullptr;
  const void* filed_key = nullptr;
  bool filed = false;
};

const void* KeyOf(const ListItem* record) { return static_cast<const Record*>(record)->key; }

class Model {
 public:
  explicit Model(InlineLoadTable* table) : table_(table) {}
  // Records still filed are taken out of the table before they are freed, since the table's lists
  // link through the records themselves. The table must therefore outlive the model.
  ~Model() {
    for (Record* record : records_) {
      if (record->filed) fuzz::Check(table_->Remove(record).IsOk());
      delete record;
    }
  }

  void Step(uint8_t op, uint8_t a, uint8_t b) {
    switch (op % 7) {
      case 0: {
        Record* record = new Record;
        record->key = record->filed_key = &g_keys[a % kKeys];
        Status status = table_->Add(record);
        fuzz::Check(status.IsOk());
        record->filed = true;
        records_.push_back(record);
        break;
      }
      case 1: {
        Record* record = Pick(a);
        if (!record) break;
        Status status = table_->Remove(record);
        // Removal has to work even when op 3 has changed the record's key since it was filed, so
        // the table cannot rely on the present key alone.
        fuzz::Check(status.IsOk() == record->filed);
        Forget(record);
        break;
      }
      case 2: {
        Record* record = Pick(a);
        if (!record || !record->filed) break;
        fuzz::Check(table_->MoveToEnd(record).IsOk());
        break;
      }
      case 3: {
        Record* record = Pick(a);
        // The table is not told of the change, so the record stays in the entry of its old key
        // until op 4 or 6 files it anew.
        if (record) record->key = &g_keys[b % kKeys];
        break;
      }
      case 4: {
        const void* old_key = &g_keys[a % kKeys];
        // Rekey must also succeed for a key with no records. The model then repeats the move: a
        // record filed under g_keys[2] whose key is now g_keys[4] changes entry when a % 6 is 2.
        fuzz::Check(table_->Rekey(old_key).IsOk());
        for (Record* record : records_)
          if (record->filed && record->filed_key == old_key) record->filed_key = record->key;
        break;
      }
      case 6: {
        Record* record = Pick(a);
        if (!record) break;
        Status status = table_->Add(record);
        // Adding a filed record again succeeds only if its key has changed, which moves it. A
        // refusal means both keys were equal already, so the assignment below holds either way.
        fuzz::Check(status.IsOk() == (record->key != record->filed_key));
        record->filed_key = record->key;
        break;
      }
      case 5: {
        InlineLoadIterator it;
        it.Init(table_);
        int n = 0;
        for (ListItem* item = it.First(); item; item = it.Next()) {
          // Removes each visited record whose number divides evenly: a = 4 gives 4 % 3 + 1 = 2, so
          // the second, fourth and so on go.
          if (++n % (a % 3 + 1) != 0) continue;
          auto* record = static_cast<Record*>(item);
          fuzz::Check(table_->Remove(record).IsOk());
          // The record is freed before the loop calls Next(), so the iterator must not depend on
          // the item it returned last.
          Forget(record);
        }
        break;
      }
    }
    CheckInvariants();
  }

 private:
  Record* Pick(uint8_t a) { return records_.empty() ? nullptr : records_[a % records_.size()]; }
  // Frees the record, so the caller must already have removed it from the table.
  void Forget(Record* record) {
    for (size_t i = 0; i < records_.size(); ++i) {
      if (records_[i] != record) continue;
      records_.erase(records_.begin() + static_cast<long>(i));
      break;
    }
    delete record;
  }

  void CheckInvariants() {
    std::set<const ListItem*> seen;
    InlineLoadIterator it;
    it.Init(table_);
    for (ListItem* item = it.First(); item; item = it.Next()) fuzz::Check(seen.insert(item).second);
    int32_t entries = 0;
    for (ListItem* item = table_->Entries().First(); item; item = item->Next()) {
      auto* entry = static_cast<InlineUrlGroup*>(item);
      fuzz::Check(!entry->Records()->IsEmpty());
      ListHead* found = nullptr;
      // Find has to return this very entry's list, so two entries with the same key cannot both
      // pass.
      fuzz::Check(table_->Find(entry->Key(), &found).IsOk() && found == entry->Records());
      for (ListItem* record = entry->Records()->First(); record; record = record->Next())
        fuzz::Check(static_cast<Record*>(record)->filed_key == entry->Key());
      ++entries;
    }
    fuzz::Check(entries == table_->GetCount());
    size_t filed = 0;
    for (Record* record : records_) {
      if (!record->filed) continue;
      ++filed;
      fuzz::Check(seen.count(record) == 1);
      // Contains goes by the present key: a redirected record counts as absent although the walk
      // above still finds it.
      fuzz::Check(table_->Contains(record) == (record->key == record->filed_key));
    }
    fuzz::Check(filed == seen.size());
    // The charge goes by entries, not records: five records under two keys cost 2 * CHARGED_BYTES.
    fuzz::Check(DocMemoryBudget::Current()->Used() == entries * InlineUrlGroup::CHARGED_BYTES);
  }

  InlineLoadTable* table_;
  std::vector<Record*> records_;
};

void Run(const uint8_t* data, size_t size) {
  int32_t before = DocMemoryBudget::Current()->Used();
  fuzz::Check(before == 0);
  {
    InlineLoadTable table(&KeyOf);
    {
      Model model(&table);
      // Three bytes make one step and a shorter rest is ignored: 8 bytes give two steps.
      for (size_t i = 0; i + 2 < size; i += 3) model.Step(data[i], data[i + 1], data[i + 2]);
    }
    fuzz::Check(table.IsEmpty() && table.Entries().IsEmpty());
  }
  fuzz::Check(DocMemoryBudget::Current()->Used() == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Check(Core::Create().IsOk());
  fuzz::Check(RecoveryFrame::Run([] { g_core.InitModules(CoreStartupInfo()); }).IsOk());
  Run(data, size);
  g_core.DestroyModules();
  Core::Delete();
  return 0;
}
