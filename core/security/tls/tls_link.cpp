/*
 * Carries TLS records between the connection below (the sink) and the node above. Outbound items
 * wait in a control and a data queue; Pump makes records of them, protects them with the active
 * write state and gathers them into one buffer for the sink. Inbound bytes are cut into records by
 * ParseInbound, opened by DecryptInbound when protected, and announced through RecordReceived one
 * at a time: current_ must be taken before the next record is handled. New cipher states are
 * prepared in pending_ and moved to active_ for one direction at a time. Flags such as in_pump_,
 * pump_posted_ and batching_ keep nested calls from pumping twice.
 */
#include "core/security/tls/tls_link.h"

#include <cstring>

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/url/model/url_host.h"
#include "core/url/service/net_errors.h"

namespace {

// Used when the preference is missing, and by SendCurrent when there is no buffer.
constexpr int32_t DEFAULT_BUFFER_KILOBYTES = 8;

// Serialises a record into the sink's buffer.
class BufferSink final : public RecordSink {
 public:
  BufferSink(uint8_t* buffer, size_t size) : buffer_(buffer), size_(size) {}
  Status Write(const uint8_t* bytes, size_t n) override {
    // Compared by subtraction, which cannot wrap since used_ never exceeds size_; used_ + n could.
    if (n > size_ - used_) return STATUS_OUT_OF_RANGE;
    std::memcpy(buffer_ + used_, bytes, n);
    used_ += n;
    return STATUS_OK;
  }

 private:
  uint8_t* buffer_;
  size_t size_;
  size_t used_ = 0;
};

void DeleteItem(ListItem* item) { Own<ListItem> gone(item); }

// The bytes read from the sink so far; more may come.
class LinkStream final : public RecordSource {
 public:
  LinkStream(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
  size_t Read(uint8_t* out, size_t n) override {
    if (n > length_ - position_) n = length_ - position_;
    if (n) std::memcpy(out, bytes_ + position_, n);
    position_ += n;
    return n;
  }
  bool MoreToCome() const override { return true; }
  size_t Position() const { return position_; }
  bool Dry() const { return position_ == length_; }

 private:
  const uint8_t* bytes_;
  size_t length_;
  size_t position_ = 0;
};

}  // namespace

// Only the low 16 bits of the byte count survive: 8 gives 8192, 64 gives 65536, which becomes 0
// and then 4096, 65 gives 1024, and 40 gives 40960, cut to 32768. The unsigned product keeps
// negative input defined: -1 gives 64512, cut to 32768.
uint32_t TlsLinkBufferCapacity(int32_t kilobytes) noexcept {
  uint32_t capacity = uint16_t(uint32_t(kilobytes) * 1024u);
  if (capacity == 0) capacity = 4096;
  return capacity > 32768 ? 32768 : capacity;
}

Own<TlsOutgoingItem> TlsOutgoingItem::Copy(uint32_t type, const uint8_t* bytes, size_t length) {
  // An empty item still gets one byte, so that a null copy means only that memory ran out.
  Own<uint8_t[]> copy = MakeOwnArray<uint8_t>(length ? length : 1);
  if (!copy) return nullptr;
  if (length) std::memcpy(copy.get(), bytes, length);
  return MakeOwn<TlsOutgoingItem>(type, std::move(copy), length);
}

// Without bytes the length is 0, whatever the caller passed.
TlsOutgoingItem::TlsOutgoingItem(uint32_t type, Own<uint8_t[]> bytes, size_t length) noexcept
    : type_(type), bytes_(std::move(bytes)), length_(bytes_ ? length : 0) {}

TlsOutgoingItem::~TlsOutgoingItem() {
  if (bytes_ && type_ != TLS_CONTENT_APPLICATION_DATA) WipeBytes(bytes_.get(), length_);
}

TlsLink::TlsLink(MessageRouter* target, UrlHost* server, uint16_t port, TlsSettings* settings,
                 const PrefGroup* network)
    : NetLayer(nullptr, target, nullptr), settings_(settings), network_(network), server_(server), port_(port) {
  Setup();
}

TlsLink::~TlsLink() {
  ClearQueues(true);
  if (MessageRouter* router = Router()) router->UnsubscribeListener(this);
  // Router() prefers the target, so the main router is asked separately; a subscription left on
  // either would outlive the link.
  if (Core::Exists()) g_core.MainRouter()->UnsubscribeListener(this);
  pending_.reset();
  active_.reset();
}

MessageRouter* TlsLink::Router() const {
  if (Target()) return Target();
  return Core::Exists() ? g_core.MainRouter() : nullptr;
}

// The link's Id goes first, which is how HandleMessage knows its own messages. 0 means nothing was
// posted.
int TlsLink::PostSelf(MessageId id, MessageParam second, uint32_t delay_ms) {
  MessageRouter* router = Router();
  return router ? router->Post(id, static_cast<MessageParam>(Id()), second, delay_ms) : 0;
}

// Stops at the first failure, which stays pending on the link. The connection states come after
// the settings because they are given them, and the subscription comes last, so a link that failed
// earlier gets no messages from it.
void TlsLink::Setup() {
  server_info_ = server_ ? TlsServerInfo::FindOrCreate(server_, port_) : nullptr;
  retrying_ = false;
  retry_requested_ = false;
  output_held_ = 0;
  ResetBuffers();
  if (IsPending()) return;
  if (!settings_) {
    if (!TlsSettings::InitGlobal()) {
      RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return;
    }
    settings_ = TlsSettings::Global();
  }
  if (!settings_) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  if (settings_->LibraryFailed()) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, 848);
    return;
  }
  // With every protocol version switched off there is none to offer.
  if (!settings_->Ssl3() && !settings_->Tls10() && !settings_->Tls11()) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, 1104);
    return;
  }
  MakeConnectionState(active_);
  MakeConnectionState(pending_);
  if (IsPending()) return;
  static constexpr MessageId IDS[] = {MSG_TLS_PUMP, MSG_TLS_MORE_DATA};
  MessageRouter* router = Router();
  if (!router || router->SubscribeMany(this, static_cast<MessageParam>(Id()), IDS, 2).IsError()) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
  }
}

// Drops the records in progress in both directions and clears the flags. The four queues are not
// touched; ClearQueues empties those.
void TlsLink::ResetBuffers() {
  reset_ = true;
  link_connected_ = false;
  wait_for_cipher_change_ = false;
  pump_posted_ = false;
  record_complete_ = false;
  end_reported_ = false;
  reading_.reset();
  current_.reset();
  next_protected_.reset();
  sending_.reset();
  serialised_.reset();
  serialised_used_ = 0;
  int32_t kilobytes = DEFAULT_BUFFER_KILOBYTES;
  const PrefGroup* network = network_ ? network_ : CurrentPrefGroup(PREF_GROUP_NETWORK);
  if (network) {
    const int32_t row = network->FindInt("Performance", "Network Buffer Size");
    // A negative row means the preference is absent, and the default stays.
    if (row >= 0) kilobytes = network->GetInt(row);
  }
  const uint32_t capacity = TlsLinkBufferCapacity(kilobytes);
  buffer_used_ = 0;
  application_data_enabled_ = false;
  // The link starts over with the fresh cipher states.
  read_protection_ = 0;
  write_protection_ = 0;
  // Only received bytes are ever read from the buffer: one of the same size
  // is kept, and a new one needs no clearing.
  if (!buffer_ || capacity != buffer_capacity_) {
    buffer_capacity_ = capacity;
    // The nothrow form returns null on failure, which the check below relies on.
    buffer_.reset(new (std::nothrow) uint8_t[capacity + 1]);
  }
  if (!buffer_) {
    buffer_capacity_ = 0;
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
  }
}

// The slot is filled only when no error is pending; otherwise it keeps what it held.
void TlsLink::MakeConnectionState(Own<TlsConnectionState>& slot) {
  Own<TlsConnectionState> state = MakeOwn<TlsConnectionState>(&TlsCreateKeyExchange);
  if (!state) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  state->ForwardAndCheck(this);
  if (IsPending()) return;
  state->SetServerInfo(server_info_);
  state->SetSettings(settings_);
  state->SetNetworkPrefs(network_);
  state->SetNoInteraction(NetNode::IsUnattended(this) != 0);
  slot = std::move(state);
}

void TlsLink::RaiseFirst(uint32_t level, uint32_t description) {
  // The first error is the cause; what follows from it must not hide it.
  if (!IsPending()) RaiseError(level, description);
}

// Bit 1 is the cipher and bit 0 the MAC: 3 for both, 0 for plain records. Pump and ParseInbound
// only ask whether it is 0.
int TlsLink::ProtectionOf(const TlsCipherState* state) {
  if (!state) return 0;
  return (state->Cipher() ? 2 : 0) | (state->MacSpec() ? 1 : 0);
}

// A missing sink counts as closed.
bool TlsLink::SinkClosed() {
  NetNode* sink = Sink();
  return !sink || sink->IsClosed() != 0;
}

// An alert goes in front of other control items but behind alerts already waiting: with alert A
// and handshake H queued, a new alert B gives A, B, H. Only one of type CONTENT_WARNING_ALERT
// keeps its turn at the end.
void TlsLink::QueueOutgoing(Own<TlsOutgoingItem> item) {
  if (!item) return;
  item->Rewind();
  const uint32_t type = item->Type();
  if (type == TLS_CONTENT_ALERT) {
    ListItem* before = out_control_.First();
    while (before && static_cast<TlsOutgoingItem*>(before)->Type() == TLS_CONTENT_ALERT) before = before->Next();
    if (before) {
      item.release()->InsertBefore(before);
    } else {
      item.release()->AppendTo(&out_control_);
    }
  } else if (type == TLS_CONTENT_CHANGE_CIPHER_SPEC || type == TLS_CONTENT_HANDSHAKE ||
             type == CONTENT_SWITCH_WRITE || type == CONTENT_WARNING_ALERT) {
    // The order matters around CONTENT_SWITCH_WRITE: items in front of the marker go out under the
    // old write state, those behind it under the new one.
    item.release()->AppendTo(&out_control_);
  } else if (type == TLS_CONTENT_APPLICATION_DATA) {
    item.release()->AppendTo(&out_data_);
  } else {
    // Anything else, the older record format included, is never sent.
    return;
  }
  if (!pump_posted_ && batching_ == 0) Pump();
}

TlsLink::OutputBatch::~OutputBatch() {
  // Only the end of the outermost batch pumps, so everything queued inside goes out together.
  if (--link_.batching_ == 0 && !link_.pump_posted_ && link_.AnythingWaiting()) link_.Pump();
}

bool TlsLink::AnythingWaiting() const {
  return next_protected_ || sending_ || !out_control_.IsEmpty() ||
         (application_data_enabled_ && !out_data_.IsEmpty());
}

void TlsLink::Pump() {
  // A nested call leaves the work to the running loop, which looks at the queues again on each
  // round.
  if (in_pump_) {
    pump_posted_ = false;
    return;
  }
  in_pump_ = true;
  if (sending_) SendCurrent();
  // Under protection a record may wait sealed in next_protected_ while another is in sending_; it
  // moves up once that slot is free.
  if (write_protection_ != 0 && !sending_) sending_ = std::move(next_protected_);
  // While output is held, only what was already made into records goes out; the queues stay as
  // they are.
  if (output_held_ != 0) {
    SendSerialised();
    pump_posted_ = false;
    in_pump_ = false;
    return;
  }
  for (;;) {
    const bool free = write_protection_ != 0 ? !next_protected_ : !sending_;
    if (!free || IsPending()) break;
    ListItem* first = out_control_.First();
    // Application data gets its turn only when no control item waits.
    if (!first && application_data_enabled_) first = out_data_.First();
    if (!first) break;
    Own<TlsRecord> record = TakeRecord(static_cast<TlsOutgoingItem*>(first));
    if (!record) break;
    if (record->ContentType() == CONTENT_SWITCH_WRITE) {
      // This calls Pump, which returns at once because in_pump_ is set; the loop then goes on with
      // the new write_protection_.
      ActivatePendingCipher(TlsConnectionState::Direction::WRITE);
      continue;
    }
    if (write_protection_ != 0) {
      Own<TlsRecord> protected_record = record->Protect(active_->WriteState());
      if (!protected_record) break;
      protected_record->ForwardAndCheck(this);
      next_protected_ = std::move(protected_record);
      if (!sending_) sending_ = std::move(next_protected_);
    } else {
      sending_ = std::move(record);
      // Protect is not called for a plain record, so the write state is advanced here.
      active_->WriteState()->Advance();
    }
    if (sending_) SendCurrent();
  }
  if (sending_) SendCurrent();
  SendSerialised();
  pump_posted_ = false;
  // What is left waits for a posted message. Without the checks for an error and a closed sink, a
  // link that cannot send would post to itself without end.
  if (AnythingWaiting() && !IsPending() && !SinkClosed()) {
    if (PostSelf(MSG_TLS_PUMP, 0) != 0) pump_posted_ = true;
  }
  in_pump_ = false;
}

// Joins neighbouring items of one type: handshake items of 10 and 20 bytes make one record of 30.
// An item longer than the limit stays queued with its unread rest. Null means an error or no bytes
// to send.
Own<TlsRecord> TlsLink::TakeRecord(TlsOutgoingItem* first) {
  TlsVersion* protocol = active_ ? active_->Protocol() : nullptr;
  const uint32_t queued = first->Type();
  // The marker carries no bytes and needs no protocol object; it only tells Pump where to switch.
  if (queued == CONTENT_SWITCH_WRITE) {
    DeleteItem(first);
    Own<TlsRecord> marker = MakeOwn<TlsRecord>();
    if (!marker) {
      RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      return nullptr;
    }
    marker->SetContentType(CONTENT_SWITCH_WRITE);
    return marker;
  }
  if (!protocol) {
    RaiseFirst(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return nullptr;
  }
  Own<TlsRecord> record = protocol->NewRecord(0);
  if (!record) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return nullptr;
  }
  record->ForwardAndCheck(this);
  record->SetContentType(queued == CONTENT_WARNING_ALERT ? TLS_CONTENT_ALERT : queued);
  record->SetVersion(active_->WriteVersion());
  size_t limit = TlsRecord::PLAIN_MAX;
  if (buffer_capacity_ < limit) limit = buffer_capacity_;
  // Even without a buffer, when the capacity is 0, a record can take 16 bytes and the queue moves
  // on.
  if (limit < 17) limit = 16;
  ListItem* item = first;
  while (item && record->Length() < limit && !IsPending()) {
    auto* outgoing = static_cast<TlsOutgoingItem*>(item);
    if (outgoing->Type() != queued) break;
    size_t take = outgoing->Unread();
    if (take > limit - record->Length()) take = limit - record->Length();
    if (take && record->Write(outgoing->Next(), take).IsError()) {
      RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
      break;
    }
    outgoing->Consume(take);
    // Read before the item may be deleted.
    ListItem* next = item->Next();
    if (outgoing->Unread() == 0) DeleteItem(item);
    item = next;
  }
  if (record->Length() == 0 || IsPending()) return nullptr;
  return record;
}

// Appends the record to the gathered bytes; SendSerialised hands them to the sink. With a closed
// sink both are dropped.
void TlsLink::SendCurrent() {
  if (!sending_) return;
  if (SinkClosed()) {
    sending_.reset();
    serialised_.reset();
    serialised_used_ = 0;
    return;
  }
  const size_t size = size_t(sending_->Size(0));
  // Records join the bytes before them up to the buffer's size; a larger
  // one goes alone.
  const size_t limit = buffer_capacity_ != 0 ? buffer_capacity_ : size_t(DEFAULT_BUFFER_KILOBYTES) * 1024;
  // With a limit of 8192 and 8000 bytes gathered, a record of 300 would make 8300, so the 8000 go
  // out first.
  if (serialised_used_ != 0 && serialised_used_ + size > limit) SendSerialised();
  Own<uint8_t[]> buffer = MakeOwnArray<uint8_t>(serialised_used_ + size);
  if (!buffer) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
    return;
  }
  if (serialised_used_ != 0) std::memcpy(buffer.get(), serialised_.get(), serialised_used_);
  // The sink is given exactly the announced size, so a record that writes more ends in an error,
  // not past the buffer.
  BufferSink sink(buffer.get() + serialised_used_, size);
  Status written = sending_->WriteTo(sink, RecordElement::WRITE_WHOLE);
  if (written.IsError()) {
    RaiseStatus(written);
    return;
  }
  // Reached only after a full write; on failure the record and the bytes gathered before it are
  // kept.
  sending_.reset();
  serialised_ = std::move(buffer);
  serialised_used_ += size;
}

void TlsLink::SendSerialised() {
  if (serialised_used_ == 0) return;
  Own<uint8_t[]> buffer = std::move(serialised_);
  const size_t size = serialised_used_;
  // The members are emptied before the sink is called, so a call back into the link cannot send
  // the same bytes again.
  serialised_used_ = 0;
  if (SinkClosed()) return;
  NetCallGuard guard(this);
  Sink()->SendBytes(std::move(buffer), uint32_t(size));
}

// More data is asked for while the queue is short in items or in bytes; many small items still
// leave room as long as their unread bytes stay under DATA_QUEUE_BYTES.
void TlsLink::OnSendReady() {
  if (application_data_enabled_) {
    bool room = out_data_.Count() < DATA_QUEUE_ITEMS;
    if (!room) {
      size_t unread = 0;
      for (ListItem* item = out_data_.First(); item; item = item->Next()) {
        unread += static_cast<TlsOutgoingItem*>(item)->Unread();
      }
      room = unread < DATA_QUEUE_BYTES;
    }
    if (room) NetNode::OnSendReady();
  }
  if (!sending_) return;
  SendCurrent();
  SendSerialised();
  if (!sending_ && !pump_posted_) Pump();
}

void TlsLink::OnDataReady(MessageParam /*argument*/) {
  // ActivatePendingCipher can call this during parsing; the outer call goes on with the buffer
  // itself.
  if (in_data_available_) return;
  in_data_available_ = true;
  {
    NetCallGuard guard(this);
    // Answers queued while parsing are pumped together when this block ends.
    OutputBatch batch(*this);
    // Records not yet taken above hold the connection's bytes back; a read
    // above that takes the last of them reads on.
    read_held_ = !delivered_.IsEmpty();
    if (buffer_ && buffer_used_ < buffer_capacity_ && !SinkClosed() && !read_held_) {
      buffer_used_ += Sink()->ReadBytes(buffer_.get() + buffer_used_, buffer_capacity_ - buffer_used_);
    }
    if (buffer_) {
      const size_t consumed = ParseInbound(buffer_.get(), buffer_used_);
      if (consumed > 0 && consumed < buffer_used_) {
        // The ranges can overlap, hence memmove: of 100 bytes with 60 consumed, the last 40 move
        // to the front and buffer_used_ becomes 40.
        std::memmove(buffer_.get(), buffer_.get() + consumed, buffer_used_ - consumed);
      }
      buffer_used_ -= uint32_t(consumed);
    }
    // Checked after parsing, so that records still in the buffer come before the end.
    if (SinkClosed() && user_wait_count_ == 0) ReportEndOfInput();
  }
  in_data_available_ = false;
  HandleMessage(0, 0, 0);
}

// A record made but not yet fed a byte does not count, so a close between records is no cut.
bool TlsLink::HasPartialRecord() const { return reading_ && !record_complete_ && reading_fed_ > 0; }

// Returns how many bytes were used up. Those of an unfinished record count as well, since reading_
// keeps them between calls; during a user wait nothing is used.
size_t TlsLink::ParseInbound(const uint8_t* bytes, size_t length) {
  if (length == 0 || user_wait_count_ != 0) return 0;
  if (!active_ || !active_->Protocol()) {
    RaiseFirst(ALERT_LEVEL_FATAL, ALERT_UNEXPECTED_MESSAGE);
    return 0;
  }
  LinkStream stream(bytes, length);
  // After a change of cipher spec the following bytes belong to the new read state, so parsing
  // rests until ActivatePendingCipher clears the flag.
  while (!current_ && link_connected_ && !wait_for_cipher_change_ && !IsPending()) {
    // Accepting another version makes a new protocol object.
    TlsVersion* protocol = active_->Protocol();
    if (!protocol) break;
    if (!reading_) {
      reading_ = protocol->NewRecord(uint32_t(read_protection_));
      if (!reading_) {
        RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
        break;
      }
      reading_->ForwardAndCheck(this);
      record_complete_ = false;
      reading_fed_ = 0;
    }
    if (!record_complete_) {
      const size_t before = stream.Position();
      const Status read = reading_->ReadFrom(stream);
      reading_fed_ += stream.Position() - before;
      // A record that cannot be read is never handed on.
      if (read.IsError() && read != STATUS_NEED_DATA) {
        if (!IsPending()) RaiseStatus(read);
        reading_.reset();
        break;
      }
      // reading_ stays as it is, and the next call feeds it further.
      if (read == STATUS_NEED_DATA || !reading_->IsComplete()) break;
    }
    record_complete_ = true;
    const ProtocolVersion& version = reading_->Version();
    // A record of the older format is refused and never handed on.
    if (version.Major() <= 2) {
      RaiseFirst(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      reading_.reset();
      break;
    }
    if (server_info_) server_info_->speaks_ssl3 = 1;
    const ProtocolVersion& read_version = active_->ReadVersion();
    // Another version than the current read version passes only if AcceptServerVersion agrees.
    if (version.Compare(read_version.Major(), read_version.Minor()) != 0 && !AcceptServerVersion(version)) {
      RaiseFirst(ALERT_LEVEL_FATAL, ALERT_ILLEGAL_PARAMETER);
      reading_.reset();
      break;
    }
    // Set before the record is announced: its receiver may activate the new read state at once,
    // and setting the flag later would undo that.
    if (reading_->ContentType() == TLS_CONTENT_CHANGE_CIPHER_SPEC) wait_for_cipher_change_ = true;
    if (read_protection_ != 0) {
      Own<TlsQueuedRecord> queued = MakeOwn<TlsQueuedRecord>(std::move(reading_));
      if (!queued) {
        RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
        break;
      }
      queued.release()->AppendTo(&inbound_);
      DecryptInbound();
    } else {
      current_ = std::move(reading_);
      // Plain records do not pass through Unprotect, so the read state is advanced here.
      active_->ReadState()->Advance();
      Announce();
    }
    reading_.reset();
    // Stops before another round makes a record with no bytes to feed it.
    if (stream.Dry()) break;
  }
  return stream.Position();
}

void TlsLink::Announce() {
  // DecryptInbound comes here even when current_ was announced earlier; the mark keeps it to one
  // announcement per record.
  if (!current_ || current_->Delivered()) return;
  current_->SetDelivered(true);
  TlsRecord& record = *current_;
  RecordReceived(record.ContentType(), record);
}

// Opens records strictly in the order received, as they share one read state, and stops as soon as
// one is waiting in current_.
void TlsLink::DecryptInbound() {
  if (read_protection_ == 0) return;
  while (!current_ && !inbound_.IsEmpty()) {
    Own<TlsQueuedRecord> front(static_cast<TlsQueuedRecord*>(inbound_.First()->Unlink()));
    Own<TlsRecord> sealed = front->Take();
    Own<TlsRecord> plain = sealed->Unprotect(active_->ReadState());
    if (plain) plain->ForwardAndCheck(this);
    // The first error found is kept: the sealed record's, then the plain one's. No record and no
    // error counts as a bad MAC.
    if (!IsPending() && sealed->IsPending()) TakeError(sealed.get());
    if (!IsPending() && plain && plain->IsPending()) TakeError(plain.get());
    if (!IsPending() && !plain) RaiseFirst(ALERT_LEVEL_FATAL, ALERT_BAD_RECORD_MAC);
    sealed.reset();
    if (IsPending()) {
      // A warning leaves the queued records in place; a graver error drops them.
      if (Error().Level() != ALERT_LEVEL_WARNING) inbound_.DeleteAll();
      current_.reset();
      return;
    }
    current_ = std::move(plain);
  }
  Announce();
}

uint32_t TlsLink::ReadRaw(uint8_t* buffer, uint32_t capacity) {
  if (in_read_own_data_) return 0;
  // While this is set, DeliverApplicationData queues records without signalling the node above,
  // which is already reading.
  in_read_own_data_ = true;
  NetCallGuard guard(this);
  uint32_t copied = 0;
  while (copied < capacity && !delivered_.IsEmpty()) {
    auto* front = static_cast<TlsQueuedRecord*>(delivered_.First());
    TlsRecord* record = front->Record();
    copied += uint32_t(record->Read(buffer + copied, capacity - copied));
    // A record read only in part stays at the front for the next call.
    if (record->Length() == 0) DeleteItem(front);
  }
  if (!SinkClosed()) {
    DecryptInbound();
  } else if (user_wait_count_ == 0) {
    ReportEndOfInput();
  }
  // The rest is taken up from a message instead of a nested call.
  if (!delivered_.IsEmpty() || read_held_) PostSelf(MSG_TLS_MORE_DATA, 0);
  in_read_own_data_ = false;
  return copied;
}

void TlsLink::ReportEndOfInput() {
  // The end is reported once, and not before the node above has read everything.
  if (end_reported_ || !IsDrained(true)) return;
  end_reported_ = true;
  // A record cut by the close is never taken for the end of the data.
  const bool cut = HasPartialRecord();
  // HasPartialRecord looks at reading_, so its answer is taken before this reset.
  reading_.reset();
  Stop();
  if (cut) {
    Post(MSG_NODE_FAILED, NETERR_NETWORK);
  } else {
    Post(MSG_NODE_FINISHED, 0);
  }
}

// Moves the pending state of one direction into active_ and puts a new one in its place. The other
// direction keeps its state and protection.
void TlsLink::ActivatePendingCipher(TlsConnectionState::Direction direction) {
  using Direction = TlsConnectionState::Direction;
  const bool read = direction == Direction::READ;
  TlsCipherState* old = read ? active_->ReadState() : active_->WriteState();
  const uint64_t sequence = old ? old->Sequence() : 0;
  const ProtocolVersion version(read ? pending_->ReadVersion() : pending_->WriteVersion());
  Own<TlsCipherState> moved = pending_->TakeState(direction);
  if (!moved) {
    RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_INTERNAL_ERROR);
    return;
  }
  pending_->NewCipherState(direction);
  TlsCipherState* fresh = read ? pending_->ReadState() : pending_->WriteState();
  if (fresh) {
    // The new pending state continues from the running digests, which would otherwise leave with
    // the moved state.
    fresh->Md5().Adopt(&moved->Md5().Hash(), true);
    fresh->Sha1().Adopt(&moved->Sha1().Hash(), true);
  }
  const int protection = ProtectionOf(moved.get());
  // Below major version 3 the numbering runs on across the change; from 3 up the moved state keeps
  // its own sequence.
  if (version.Major() < 3) moved->SetSequence(sequence);
  active_->PutState(direction, std::move(moved), version);
  if (read) {
    wait_for_cipher_change_ = false;
    read_protection_ = protection;
    // Bytes held back behind the change of cipher spec are parsed now, under the new protection.
    OnDataReady(0);
  } else {
    write_protection_ = protection;
    if (!pump_posted_) Pump();
  }
}

// Moves current_ to the queue that ReadRaw empties, which lets the next record be handled. A
// record without bytes is dropped and not signalled.
void TlsLink::DeliverApplicationData() {
  if (current_) {
    if (current_->Length() > 0) {
      Own<TlsQueuedRecord> queued = MakeOwn<TlsQueuedRecord>(std::move(current_));
      if (!queued) {
        RaiseFirst(ALERT_LEVEL_UNSPECIFIED, ALERT_OUT_OF_MEMORY);
        return;
      }
      queued.release()->AppendTo(&delivered_);
    }
    current_.reset();
  }
  if (!in_read_own_data_ && !delivered_.IsEmpty()) {
    NetCallGuard guard(this);
    NetNode::OnDataReady(0);
  }
}

void TlsLink::EnableApplicationData() {
  application_data_enabled_ = true;
  // Sends data that was queued before it was allowed out.
  if (!pump_posted_ && batching_ == 0) Pump();
}

// A purge keeps only items of type TLS_CONTENT_ALERT; switch markers and items of
// CONTENT_WARNING_ALERT go too. A value other than 0 holds the queues back, and 0 releases them.
void TlsLink::HoldOutput(int value, bool purge) {
  if (purge) {
    out_data_.DeleteAll();
    for (ListItem* item = out_control_.First(); item;) {
      ListItem* next = item->Next();
      if (static_cast<TlsOutgoingItem*>(item)->Type() != TLS_CONTENT_ALERT) DeleteItem(item);
      item = next;
    }
  }
  output_held_ = value;
  if (value == 0 && !pump_posted_ && batching_ == 0) Pump();
}

void TlsLink::Flush() {
  // A sink takes every buffer it is given, so only its close stops this.
  while (!out_control_.IsEmpty() || next_protected_ || sending_) {
    if (SinkClosed() || (IsPending() && Error().Description() == ALERT_OUT_OF_MEMORY)) return;
    const size_t before = size_t(out_control_.Count()) + (next_protected_ ? 1 : 0) + (sending_ ? 1 : 0);
    Pump();
    const size_t after = size_t(out_control_.Count()) + (next_protected_ ? 1 : 0) + (sending_ ? 1 : 0);
    // A round that shortens nothing, as when output is held, ends the loop; it would otherwise
    // spin. Application data is not counted.
    if (after >= before) return;
  }
}

// Without all, the records in progress survive and only the queues are emptied.
void TlsLink::ClearQueues(bool all) {
  delivered_.DeleteAll();
  inbound_.DeleteAll();
  out_data_.DeleteAll();
  out_control_.DeleteAll();
  if (all) {
    reading_.reset();
    current_.reset();
    next_protected_.reset();
    sending_.reset();
  }
}

bool TlsLink::AllRead() const { return delivered_.IsEmpty() && inbound_.IsEmpty() && !current_; }

// With ignore_partial false, an unfinished record with bytes still in the buffer counts as
// something left to read.
bool TlsLink::IsDrained(bool ignore_partial) {
  if (retrying_ || user_wait_count_ != 0 || !SinkClosed()) return false;
  if (!AllRead()) return false;
  if (!ignore_partial && HasPartialRecord() && buffer_used_ > 0) return false;
  return true;
}

// Records already in next_protected_ or sending_ are not counted.
bool TlsLink::QueuesEmpty() const {
  return delivered_.IsEmpty() && inbound_.IsEmpty() && out_data_.IsEmpty() && out_control_.IsEmpty() &&
         !current_ && !reading_;
}

int TlsLink::IsClosed() { return SinkClosed() && IsDrained(true) ? 1 : 0; }

Status TlsLink::AttachListener(MessageListener* listener, NetNode* requester) {
  MessageRouter* router = Target();
  if (router) {
    static constexpr MessageId IDS[] = {MSG_NODE_FINISHED, MSG_NODE_FAILED};
    // The requester is preferred to the listener as the one that hears the link's end.
    MessageListener* hearer = requester ? static_cast<MessageListener*>(requester) : listener;
    if (hearer) RETURN_IF_ERROR(router->SubscribeMany(hearer, static_cast<MessageParam>(Id()), IDS, 2));
  }
  // The connection's own ends come to the link, which reports its own.
  return Sink() ? Sink()->AttachListener(this, this) : STATUS_OK;
}

void TlsLink::HandleMessage(MessageId id, MessageParam first, MessageParam second) {
  if (user_wait_count_ != 0) {
    // During a user wait messages come back later instead of being lost; id 0 stands for no
    // message and is dropped.
    if (id != 0 && Core::Exists()) g_core.MainRouter()->Post(id, first, second, USER_WAIT_DELAY_MS);
    return;
  }
  NetCallGuard guard(this);
  ++message_depth_;
  const bool own = first == static_cast<MessageParam>(Id());
  if (id == MSG_TLS_MORE_DATA && own) {
    if (!delivered_.IsEmpty()) {
      NetNode::OnDataReady(0);
    } else if (read_held_) {
      OnDataReady(0);
    }
  } else if (id == MSG_TLS_PUMP && own) {
    Pump();
  } else if ((id == MSG_NODE_FINISHED || id == MSG_NODE_FAILED) && !own && Sink() &&
             Sink()->HasId(uint32_t(first), 0)) {
    // What is still in the buffer is parsed before the end counts.
    OnDataReady(0);
    // The parsing above may already have reported the end; a failure is not reported a second
    // time.
    if (id == MSG_NODE_FAILED && !end_reported_) {
      end_reported_ = true;
      Post(MSG_NODE_FAILED, second);
    } else {
      ReportEndOfInput();
    }
  }
  --message_depth_;
}

int TlsLink::OnConnected() {
  // Until this is set ParseInbound takes no bytes from the buffer.
  link_connected_ = true;
  return 1;
}

// The default takes nothing, so current_ stays and holds back later records until it is cleared,
// for example by DeliverApplicationData.
void TlsLink::RecordReceived(uint32_t /*type*/, TlsRecord& /*record*/) {}

// The default refuses, which makes ParseInbound raise ALERT_ILLEGAL_PARAMETER for a version other
// than the current one.
bool TlsLink::AcceptServerVersion(const ProtocolVersion& /*version*/) { return false; }
