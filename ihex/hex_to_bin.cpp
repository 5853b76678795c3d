#include "ihex/hex_to_bin.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/background_io.h"
#include "core/byte_sum.h"
#include "core/hex_codec.h"
#include "core/record_gap.h"
#include "core/record_scan.h"
#include "core/records.h"
#include "core/rom_size.h"
#include "core/settings.h"
#include "core/texts.h"

namespace zam {
namespace {

constexpr size_t kBankSize = size_t{1} << 20;
constexpr uint32_t kSegmentSize = 65536;
constexpr int kBanks = 4096;
// A data record's address and bytes reach this far past its base.
constexpr uint32_t kRecordReach = kSegmentSize + 255;
// The sum is folded once it passes this, which keeps it far inside 32 bits.
constexpr int64_t kFoldAt = int64_t{1} << 30;

// The frame raises a maximum below 1 to 1.
double progressMaximum(uint64_t length) { return static_cast<double>(length / 65536); }

struct Tally;

// One run of the reader: the current bank in bankBuffer_, its flags and the address records' base.
class HexReader {
 public:
  explicit HexReader(RunFrame& frame)
      : frame_(frame),
        src_(frame.source()),
        bankBuffer_(new uint8_t[kBankSize]),
        allRecords_(frame.settings().allRecords),
        fill_(frame.settings().fill),
        baseUnit_(frame.settings().base / kSegmentSize),
        romSize_(frame.settings().romSize),
        placed_(frame.settings().base != 0 || frame.settings().romSize != 0),
        sink_(frame.sink()),
        saveAside_(!sink_ && frame.outputWhileReading()) {
    if (saveAside_) {
      saves_.begin([this](const uint8_t* data, size_t n, int& error) {
        // The pieces come in the order they were handed over, each with its bank's number.
        if (storeBank(savingBank_[savesTaken_++ % 2], data, n)) return true;
        error = EIO;  // the bank slot keeps what failed, for the box
        return false;
      });
    }
  }

  RunOutcome run();

 private:
  enum class Step { Next, Ended };

  // The run has ended with this outcome.
  Step ended(RunOutcome outcome) {
    outcome_ = std::move(outcome);
    return Step::Ended;
  }
  bool stop(RunOutcome outcome) {
    outcome_ = std::move(outcome);
    return false;
  }

  // kLook: a look's, which tells the sink of every record.
  template <bool kLook>
  bool plainDataRecords();
  template <unsigned kData, bool kLook>
  const uint8_t* plainRun(const uint8_t* p, const uint8_t* end, Tally& tally);
  template <bool kLook>
  const uint8_t* plainRecord(const uint8_t* p, const uint8_t* end, Tally& tally);
  // A record of the type has passed.
  Step passed(unsigned type) {
    if (sink_) sink_->records(type, 1);
    return Step::Next;
  }
  Step record();
  Step dataRecord(unsigned count, unsigned address, unsigned recSum);
  Step startRecord(unsigned count, unsigned address, unsigned recSum);
  Step baseRecord();
  Step endOfFile();
  Step writePlaced();
  uint64_t imageSize() const;
  Step gapEnding(Gap gap);
  uint64_t recordBase() const {
    return (uint64_t{uint32_t(linearAddress_)} << 16) + (uint64_t{uint32_t(segmentAddress_)} << 4);
  }
  void windowMoved();
  bool fits(uint64_t first, unsigned count);
  bool place(const uint8_t* data, unsigned count, uint64_t first);
  // Data bytes landed at first .. last: the highest unit with data, for the image's size, and the
  // lowest address, for the hint on an image whose data begin far above its start.
  void noteData(uint64_t first, uint64_t last) {
    if (static_cast<int64_t>(last >> 16) > topData_) topData_ = static_cast<int64_t>(last >> 16);
    RunState& st = frame_.state();
    if (first < st.lowestData) st.lowestData = first;
  }
  void write(const uint8_t* data, size_t n);
  std::optional<RunOutcome> writeOutput(const uint8_t* data, size_t n);
  bool adoptBanks(int first, int count, uint64_t length);
  Step done();

  void fillBank();
  bool saveBank();
  bool storeBank(int bank, const uint8_t* data, size_t n);
  bool enterBank(int n);
  bool recallBank(int n);
  bool fillOnly(int n) const;
  void bankFailure();
  bool savesSettled();
  RunOutcome finished();

  Step missingEnd(const char* first, const char* second);
  Step checksumError();

  RunFrame& frame_;
  SourceSlot& src_;
  RunOutcome outcome_;  // how the run ended, once it has
  std::unique_ptr<uint8_t[]> bankBuffer_;
  std::array<int16_t, kBanks> bankUsed_{};
  std::array<uint64_t, kBanks> bankSum_{};  // the sum of each bank's bytes when it was last saved
  uint64_t imageSum_ = 0;                   // of the image's bytes written so far
  int currentBank_ = 0;
  int32_t segmentAddress_ = 0;  // the value of the last type-02 record
  int32_t linearAddress_ = 0;   // the value of the last type-04 record
  bool bankBlank_ = false;  // bankBuffer_ holds the fill only (fillBank and nothing stored since)
  uint8_t scratch_[2 * 256 + 2];

  // The user's settings. An image placed by a base or a ROM size is written from the base by
  // writePlaced; every other one as the default image from address 0.
  const bool allRecords_;
  const uint8_t fill_;
  const uint32_t baseUnit_;  // the base in 64 KiB units
  const uint64_t romSize_;   // 0: automatic
  const bool placed_;

  // Byte k of a data record with address a lands at recordBase() + a + k. Where that is in
  // bankBuffer_: delta_ + a + k. The records whose bytes all land in the part of the current bank
  // inside the image are those with winFrom_ <= a and a + count <= winTo_.
  int64_t delta_ = 0;
  uint32_t winFrom_ = 0;
  uint32_t winTo_ = 0;
  // The highest 64 KiB unit that a data byte lands in, and the highest that the base of a
  // type-02 or type-04 record lies in; -1 for none yet.
  int64_t topData_ = -1;
  int64_t topSelected_ = -1;

  // A source with type-02 records polls at each of them only. One that has none in the records
  // read so far polls at the record after a type-04 record unless that is a type-02 one; once a
  // type-04 record is followed by another record, also at least every 64 KiB of the source.
  bool linearPollDue() const;
  bool linearPoll();
  // The progress value of a poll point: the source's 64 KiB units consumed.
  double progress() const { return static_cast<double>(src_.position() / 65536); }
  bool segmentSeen_ = false;
  bool afterLinear_ = false;  // the record before was a type-04 record
  bool linearOnly_ = false;   // a type-04 record was followed by a record other than type 02
  uint64_t nextPoll_ = 0;     // the source position from which the 64 KiB poll is due

  // A look's: what the records hold goes here, and nothing is set aside or written.
  ImageSink* const sink_;

  // With a processor to spare, a bank that the records leave is saved on a thread of its own
  // (with its sum) while the records go on in the other buffer; the work file is read, or made
  // the destination, only once every save handed over has been done. Otherwise banks are saved
  // here, in turn with the records.
  const bool saveAside_;
  std::unique_ptr<uint8_t[]> spareBuffer_;  // the buffer being saved, or free
  std::array<int, 2> savingBank_{};         // the bank of each piece handed over, by turn
  uint64_t savesTaken_ = 0;                 // the saving thread's: pieces taken so far
  WriteBehind saves_{0, 2};                 // one piece saving while the next bank fills
};

bool HexReader::linearPollDue() const {
  return !segmentSeen_ && (afterLinear_ || (linearOnly_ && src_.position() >= nextPoll_));
}

// The poll point of a source without type-02 records; true when the run has ended there.
bool HexReader::linearPoll() {
  linearOnly_ = true;
  afterLinear_ = false;
  nextPoll_ = src_.position() + 65536;
  if (auto o = frame_.poll(progress())) return !stop(*o);
  return false;
}

// bankBuffer_ or the base moved: where the records land in bankBuffer_, and which of them lie whole
// inside the part of the current bank that the image holds.
void HexReader::windowMoved() {
  const int64_t bankStart = int64_t{currentBank_} * static_cast<int64_t>(kBankSize);
  delta_ = static_cast<int64_t>(recordBase()) - bankStart;
  int64_t lo = 0, hi = static_cast<int64_t>(kBankSize);
  if (placed_) {
    const int64_t base = int64_t{baseUnit_} * kSegmentSize;
    const int64_t top =
        romSize_ != 0 ? base + static_cast<int64_t>(romSize_) : static_cast<int64_t>(k4GiB);
    lo = std::clamp<int64_t>(base - bankStart, 0, hi);
    hi = std::clamp<int64_t>(top - bankStart, 0, hi);
  }
  const int64_t from = std::max<int64_t>(lo - delta_, 0);
  const int64_t to = std::min<int64_t>(hi - delta_, kRecordReach);
  if (from >= to) {
    winFrom_ = winTo_ = 0;  // no record with data lies there
  } else {
    winFrom_ = static_cast<uint32_t>(from);
    winTo_ = static_cast<uint32_t>(to);
  }
}

// Whether a data record of count (1 .. 255) bytes from the address `first` on lies inside the
// 4 GiB space and the image from the base; if not, the run has ended with the record's error.
bool HexReader::fits(uint64_t first, unsigned count) {
  const uint64_t base = uint64_t{baseUnit_} * kSegmentSize;
  if (placed_ && first < base) {
    return stop(RunOutcome::recordError(text::kBelowBase, text::kAbort));
  }
  if (first + count > k4GiB) {
    return stop(RunOutcome::recordError(text::kBeyond4G, text::kAbort));
  }
  if (placed_ && romSize_ != 0 && first + count - base > romSize_) {
    return stop(RunOutcome::recordError(text::kPastRomSize, text::kAbort));
  }
  return true;
}

void HexReader::fillBank() {
  if (bankBlank_) return;
  std::memset(bankBuffer_.get(), fill_, kBankSize);
  bankBlank_ = true;
}

// The bank slot has recorded what failed; the box names the work file's folder and why.
void HexReader::bankFailure() { outcome_ = RunOutcome::ioFailed(); }

// Writes bankBuffer_ whole to the place of currentBank_ in the run's work file (slot 3), which the
// run alone can see and which goes with every ending of the run.
bool HexReader::saveBank() {
  if (fillOnly(currentBank_)) return true;
  if (saveAside_) {
    if (!spareBuffer_) spareBuffer_.reset(new uint8_t[kBankSize]);
    savingBank_[saves_.handedOver() % 2] = currentBank_;
    // Returns once the piece before is saved: its buffer takes the next bank.
    const int error = saves_.handOverMemory(bankBuffer_.get(), kBankSize);
    std::swap(bankBuffer_, spareBuffer_);
    bankBlank_ = false;
    if (error != 0) {
      bankFailure();
      return false;
    }
    return true;
  }
  if (!storeBank(currentBank_, bankBuffer_.get(), kBankSize)) {
    bankFailure();
    return false;
  }
  return true;
}

// A bank's bytes and their sum, kept for the end: false when the work file could not take them
// (the bank slot keeps what failed). On the saving thread, or in turn with the records.
bool HexReader::storeBank(int bank, const uint8_t* data, size_t n) {
  bankSum_[bank] = sumOfBytes(data, n);
  return frame_.slots().bank.save(bank, data, n);
}

// A bank seen before comes back from the work file; a new one starts as the fill.
bool HexReader::enterBank(int n) {
  currentBank_ = n;
  const bool ok = recallBank(n);
  bankUsed_[n] = -1;
  windowMoved();
  return ok;
}

// Bank n's bytes into bankBuffer_: from the work file when the bank was used and set aside, else
// the fill. False, after the failure ending, when the work file cannot be read.
bool HexReader::recallBank(int n) {
  if (n >= kBanks || !bankUsed_[n] || fillOnly(n)) {
    fillBank();
    return true;
  }
  bankBlank_ = false;
  if (!savesSettled()) return false;
  if (!frame_.slots().bank.load(n, bankBuffer_.get(), kBankSize)) {
    bankFailure();
    return false;
  }
  return true;
}

// Waits until every bank handed to the saving thread is in the work file; false, after the
// failure ending, when one could not be saved.
bool HexReader::savesSettled() {
  if (saveAside_ && saves_.drain() != 0) {
    bankFailure();
    return false;
  }
  return true;
}

// How the run ended. A bank whose save failed on the saving thread ends it as a save in turn
// with the records would have: with the failure, whatever the records after that bank did.
RunOutcome HexReader::finished() {
  savesSettled();
  return outcome_;
}

// Whether bank n lies wholly outside an image placed by a base or a ROM size: a data record there
// ends the run, so the bank never holds anything but the fill, and it is not set aside.
bool HexReader::fillOnly(int n) const {
  if (sink_) return true;  // a look keeps no image
  if (!placed_) return false;
  const uint64_t start = uint64_t{static_cast<uint32_t>(n)} * kBankSize;
  const uint64_t base = uint64_t{baseUnit_} * kSegmentSize;
  return start + kBankSize <= base || (romSize_ != 0 && start >= base + romSize_);
}

// Stores count bytes from the address `first` on, in the bank each of them falls in (a record
// reaches at most into the next one). False when a bank could not be saved or read back.
bool HexReader::place(const uint8_t* data, unsigned count, uint64_t first) {
  while (count > 0) {
    const int bank = static_cast<int>(first / kBankSize);
    if (bank != currentBank_ && (!saveBank() || !enterBank(bank))) return false;
    const size_t offset = static_cast<size_t>(first % kBankSize);
    const unsigned n = static_cast<unsigned>(std::min<size_t>(count, kBankSize - offset));
    std::memcpy(bankBuffer_.get() + offset, data, n);
    bankBlank_ = false;
    data += n;
    count -= n;
    first += n;
  }
  return true;
}

HexReader::Step HexReader::missingEnd(const char* first, const char* second) {
  return ended(RunOutcome::failed(frame_.sourceLookupName() + " " + first + "\r" + second));
}

HexReader::Step HexReader::checksumError() {
  return ended(RunOutcome::recordError(text::kChecksumError, text::kAbort));
}

HexReader::Step HexReader::dataRecord(unsigned count, unsigned address, unsigned recSum) {
  const uint8_t* s = src_.take(2 * count + 2, scratch_);
  if (!s) return checksumError();
  // A record that lies whole in the current bank's part of the image is decoded in place; any
  // other into a buffer that place() shares out.
  const bool inWindow = count > 0 && address >= winFrom_ && address + count <= winTo_;
  uint8_t data[256];
  uint8_t* at = inWindow ? bankBuffer_.get() + (delta_ + address) : data;
  unsigned dataSum = 0;
  uint8_t check[1];
  if (!decodeHexBytes(s, at, count, dataSum) || !decodeHexBytes(s + 2 * count, check, 1, recSum) ||
      ((recSum + dataSum) & 0xFF) != 0)
    return checksumError();
  if (count > 0) {
    const uint64_t first = recordBase() + address;
    if (!inWindow) {
      if (!fits(first, count) || !place(data, count, first)) return Step::Ended;
    } else {
      bankBlank_ = false;
    }
    noteData(first, first + count - 1);
    if (sink_) sink_->data(first, at, count);
  }
  RunState& st = frame_.state();
  st.sumLow += dataSum;
  if (st.sumLow >= kFoldAt) frame_.foldSum();
  return passed(ihex::kDataRecord);
}

// What the fast path has done since it last told the run state.
struct Tally {
  uint32_t records = 0;
  uint64_t dataSum = 0;
  uint32_t end = 0;             // the highest address + count of a record with data, 0 for none
  uint32_t begin = UINT32_MAX;  // the lowest address of a record with data
};

// The fast path: data records that lie whole in the source's buffer and in the current bank's
// part of the image, decoded a record at a time straight from the buffer into bankBuffer_. It stops
// at the first record that is anything else (another type, one that lands elsewhere, an error, a
// record cut by the end of the buffer, text between records other than a line end) and leaves the
// cursor where that record's search for ':' begins, so that the exact path takes it from there
// with its own messages and record numbers. What it did for the records before is what the exact
// path would have done for them. True when it took a record.
template <bool kLook>
bool HexReader::plainDataRecords() {
  const uint8_t* next = src_.cursor();  // the end of the last record taken
  const uint8_t* end = src_.limit();
  if (!segmentSeen_ && (afterLinear_ || linearOnly_)) {
    // The records up to a poll point only: it comes on the exact path.
    if (linearPollDue()) return false;
    if (linearOnly_ && static_cast<uint64_t>(end - next) > nextPoll_ - src_.position())
      end = next + (nextPoll_ - src_.position());
  }
  Tally tally;
  for (;;) {
    const uint8_t* p = end - next >= 3 ? markAfterLineEnd(next, ':') : nullptr;
    if (!p || end - p < 11) break;
    const int hi = hexDigit(p[1]), lo = hexDigit(p[2]);
    if ((hi | lo) < 0) break;
    const unsigned count = static_cast<unsigned>(hi * 16 + lo);
    // Records of 16 and 32 bytes (objcopy's and ours, srec_cat's) have loops of their own.
    const uint8_t* after = count == 16   ? plainRun<16, kLook>(p, end, tally)
                           : count == 32 ? plainRun<32, kLook>(p, end, tally)
                                         : p;
    if (after == p) after = plainRecord<kLook>(p, end, tally);
    if (after == p) break;
    next = after;
  }
  if (tally.records == 0) return false;
  src_.advanceTo(next);
  RunState& st = frame_.state();
  st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + tally.records);
  if (tally.end != 0) {
    bankBlank_ = false;
    const int64_t at = int64_t{currentBank_} * static_cast<int64_t>(kBankSize) + delta_;
    noteData(static_cast<uint64_t>(at + tally.begin), static_cast<uint64_t>(at + tally.end - 1));
  }
  if constexpr (kLook) sink_->records(ihex::kDataRecord, tally.records);
  st.sumLow += static_cast<int64_t>(tally.dataSum);
  if (st.sumLow >= kFoldAt) frame_.foldSum();
  return true;
}

// Records of kData data bytes from the one whose ':' is at p on, as long as they are plain data
// records inside the window; the end of the last one taken (p when none).
template <unsigned kData, bool kLook>
const uint8_t* HexReader::plainRun(const uint8_t* p, const uint8_t* end, Tally& tally) {
  using Record = FixedRecord<4, kData>;
  constexpr size_t kLength = 11 + 2 * kData;  // from the ':' to the checksum's second digit
  if (winTo_ - winFrom_ < kData) return p;
  uint8_t* const origin = bankBuffer_.get();
  const int64_t delta = delta_;
  const uint32_t from = winFrom_;
  const uint32_t span = winTo_ - winFrom_ - kData;  // a - from beyond this leaves the window
  uint32_t top = tally.end;
  uint32_t low = tally.begin;
  const uint8_t* taken = p;
  // The next record's place depends on the line end only, not on the decoding, so that the
  // processor can start on it before this one is checked.
  while (static_cast<size_t>(end - p) > Record::kTextRead) {
    prefetchText(p);
    Record r(p + 1);
    if (!r.leadValid() || r.lead(0) != kData || r.lead(3) != ihex::kDataRecord) break;
    const uint32_t address = r.lead(1) * 256u + r.lead(2);
    if (address - from > span) break;
    unsigned data;
    uint8_t check;
    if (!r.finish(origin + (delta + address), data, check) ||
        ((r.leadSum() + data + check) & 0xFF) != 0)
      break;
    if constexpr (kLook) sink_->data(recordBase() + address, origin + (delta + address), kData);
    ++tally.records;
    tally.dataSum += data;
    top = std::max(top, address + kData);
    low = std::min(low, address);
    const uint8_t* q = p + kLength;
    taken = q;
    p = markAfterLineEnd(q, ':');
    if (!p) break;
  }
  tally.end = top;
  tally.begin = low;
  return taken;
}

// One plain data record of any count at p; the end of the record when taken, else p.
template <bool kLook>
const uint8_t* HexReader::plainRecord(const uint8_t* p, const uint8_t* end, Tally& tally) {
  uint8_t head[4];
  unsigned recSum = 0;
  if (!decodeHexBytes(p + 1, head, 4, recSum) || head[3] != ihex::kDataRecord) return p;
  const unsigned count = head[0];
  if (static_cast<size_t>(end - p) < 11 + 2 * size_t{count}) return p;
  const uint32_t address = head[1] * 256u + head[2];
  uint8_t* at = bankBuffer_.get();
  unsigned data = 0;
  uint8_t check[1];
  if (count > 0) {
    if (address < winFrom_ || address + count > winTo_) return p;
    at += delta_ + address;
  }
  if (!decodeHexBytes(p + 9, at, count, data) ||
      !decodeHexBytes(p + 9 + 2 * count, check, 1, recSum) || ((recSum + data) & 0xFF) != 0)
    return p;
  if constexpr (kLook)
    if (count > 0) sink_->data(recordBase() + address, at, count);
  ++tally.records;
  tally.dataSum += data;
  if (count > 0) {
    tally.end = std::max(tally.end, address + count);
    tally.begin = std::min(tally.begin, address);
  }
  return p + 11 + 2 * count;
}

// One record, from the character after its ':'.
HexReader::Step HexReader::record() {
  RunState& st = frame_.state();
  st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + 1);
  const uint8_t* h = src_.take(8, scratch_);
  uint8_t head[4];
  unsigned recSum = 0;
  if (!h || !decodeHexBytes(h, head, 4, recSum)) return checksumError();
  const unsigned count = head[0];
  const unsigned type = head[3];

  if (type != ihex::kSegmentAddressRecord && linearPollDue() && linearPoll()) return Step::Ended;
  afterLinear_ = false;

  if (type == ihex::kDataRecord) return dataRecord(count, head[1] * 256u + head[2], recSum);

  if (type == ihex::kSegmentAddressRecord) {
    segmentSeen_ = true;
    // The poll point of the reader, before the record's value is read.
    if (auto o = frame_.poll(static_cast<double>(src_.position() / 65536))) return ended(*o);
    const uint8_t* s = src_.take(6, scratch_);
    uint8_t v[3];
    if (!s || !decodeHexBytes(s, v, 3, recSum) || (recSum & 0xFF) != 0) return checksumError();
    segmentAddress_ = v[0] * 256 + v[1];
    return baseRecord() == Step::Next ? passed(type) : Step::Ended;
  }

  if (type == ihex::kLinearAddressRecord) {
    const uint8_t* s = src_.take(6, scratch_);
    uint8_t v[3];
    if (!s || !decodeHexBytes(s, v, 3, recSum) || (recSum & 0xFF) != 0) return checksumError();
    linearAddress_ = v[0] * 256 + v[1];
    afterLinear_ = true;
    return baseRecord() == Step::Next ? passed(type) : Step::Ended;
  }

  if (type == ihex::kEndOfFileRecord) {
    const uint8_t* s = src_.take(2, scratch_);
    uint8_t v[1];
    if (!s || !decodeHexBytes(s, v, 1, recSum) || (recSum & 0xFF) != 0) return checksumError();
    // A digit right after the checksum: the record is longer than its count says.
    if (hexDigit(peekByte(src_)) >= 0) return checksumError();
    passed(type);
    return endOfFile();
  }

  if (type == ihex::kStartSegmentRecord || type == ihex::kStartLinearRecord) {
    if (allRecords_)
      return startRecord(count, head[1] * 256u + head[2], recSum) == Step::Next ? passed(type)
                                                                                : Step::Ended;
    return ended(RunOutcome::refusedRecord(type == ihex::kStartSegmentRecord
                                               ? text::kStartSegmentRecords
                                               : text::kStartLinearRecords));
  }

  return ended(RunOutcome::recordError(text::kBadRecordType, text::kAbort));
}

// A type-02 or type-04 record has set a new base. It selects the 64 KiB unit that the base lies
// in (for the size of the default image), and the base's bank becomes the current one: leaving a
// bank saves it and entering one loads it, so that the records after it land in bankBuffer_. A base
// in the bank already current moves only the window; one past the top of 4 GiB leaves the bank.
HexReader::Step HexReader::baseRecord() {
  const uint64_t base = recordBase();
  if (base < k4GiB) {
    topSelected_ = std::max(topSelected_, static_cast<int64_t>(base >> 16));
    const int bank = static_cast<int>(base / kBankSize);
    if (bank != currentBank_) {
      if (!saveBank() || !enterBank(bank)) return Step::Ended;
      return Step::Next;
    }
  }
  windowMoved();
  return Step::Next;
}

// Types 03 and 05 (start segment address, start linear address): four bytes of address at
// address field 0000, checked and not used for the image.
HexReader::Step HexReader::startRecord(unsigned count, unsigned address, unsigned recSum) {
  if (count != 4 || address != 0) {
    return ended(RunOutcome::recordError(text::kBadRecordType, text::kAbort));
  }
  const uint8_t* s = src_.take(10, scratch_);
  uint8_t v[5];
  if (!s || !decodeHexBytes(s, v, 5, recSum) || (recSum & 0xFF) != 0) return checksumError();
  // Type 03 gives CS:IP, type 05 EIP; either as the four bytes' 32-bit value.
  if (sink_) sink_->startAddress(uint32_t{v[0]} << 24 | uint32_t{v[1]} << 16 | v[2] << 8 | v[3]);
  return Step::Next;
}

// The bytes of the image: from address 0, the ROM size that the highest 64 KiB unit holding data
// or selected by an address record asks for; placed by a base or a ROM size, the ROM size's
// bytes or, automatically, the ROM size of the highest 64 KiB unit from the base on that holds
// data (the image's size follows its data, whatever the address records select).
uint64_t HexReader::imageSize() const {
  if (!placed_)
    return romSize(static_cast<uint32_t>(std::max<int64_t>({topData_, topSelected_, 0})));
  if (romSize_ != 0) return romSize_;
  return romSize(topData_ > int64_t{baseUnit_} ? static_cast<uint32_t>(topData_ - baseUnit_) : 0);
}

// The End Of File record: the destination from address 0, bank by bank, 1 MiB at a time. An
// image within bank 0 is written from bankBuffer_. A look only tells the image's size.
HexReader::Step HexReader::endOfFile() {
  if (sink_) {
    sink_->imageSize(imageSize());
    return ended(RunOutcome::done());
  }
  if (placed_) return writePlaced();
  const uint64_t size = imageSize();
  if (size <= kBankSize && currentBank_ == 0) {
    write(bankBuffer_.get(), static_cast<size_t>(size));
  } else {
    const int banks = static_cast<int>((size + kBankSize - 1) / kBankSize);
    if (!saveBank()) return Step::Ended;
    // A source in address order leaves every bank in the work file at its own place: the work
    // file is then the image, and becomes the destination without a copy.
    if (adoptBanks(0, banks, size)) return Step::Ended;
    for (int n = 0; n < banks; ++n) {
      if (!recallBank(n)) return Step::Ended;
      const size_t length =
          static_cast<size_t>(std::min<uint64_t>(kBankSize, size - uint64_t(n) * kBankSize));
      if (auto o = writeOutput(bankBuffer_.get(), length)) return ended(*o);
      if (frame_.ioFailed()) {
        return ended(RunOutcome::ioFailed());
      }
    }
  }
  return done();
}

// Bytes of the image to the destination, summed on the way; writeOutput() with the poll points
// of a long output step.
void HexReader::write(const uint8_t* data, size_t n) {
  imageSum_ += sumOfBytes(data, n);
  frame_.dest().write(data, n);
}
std::optional<RunOutcome> HexReader::writeOutput(const uint8_t* data, size_t n) {
  imageSum_ += sumOfBytes(data, n);
  return frame_.writeOutput(data, n, progress());
}

// Where the work file holds the image's banks first .. first + count - 1 in order, each saved
// with its sum, it becomes the destination, cut to length; a last bank that the length cuts is
// read back to sum the part inside the image. True when the run has ended here: the image is in
// place, or the work file could not be read. False, with nothing changed, where the banks are to
// be copied.
bool HexReader::adoptBanks(int first, int count, uint64_t length) {
  if (!savesSettled()) return true;
  if (!frame_.slots().bank.holdsInOrder(first, count)) return false;
  const int last = first + count - 1;
  uint64_t sum = 0;
  for (int n = first; n < last; ++n) sum += bankSum_[n];
  const uint64_t lastPart = length - uint64_t{kBankSize} * static_cast<uint64_t>(count - 1);
  if (lastPart == kBankSize) {
    sum += bankSum_[last];
  } else {
    if (last != currentBank_ && !recallBank(last)) return true;
    sum += sumOfBytes(bankBuffer_.get(), static_cast<size_t>(lastPart));
  }
  if (!frame_.slots().destFromBanks(first, count, length)) return false;
  imageSum_ = sum;
  done();
  return true;
}

HexReader::Step HexReader::done() {
  frame_.state().imageSum = static_cast<int64_t>(imageSum_);
  return ended(RunOutcome::done());
}

// The End Of File record of an image placed by a base or a ROM size: the destination from the
// base, a bank at a time, the fill for banks no record stored into and for anything past the top
// of the 4 GiB space.
HexReader::Step HexReader::writePlaced() {
  const uint64_t base = uint64_t{baseUnit_} * kSegmentSize;
  const uint64_t size = imageSize();
  const uint64_t end = base + size;
  const int firstBank = static_cast<int>(base / kBankSize);
  // An image inside the current bank is written from bankBuffer_; any other from the work file.
  const bool fromFiles = !(firstBank == currentBank_ &&
                           end <= (uint64_t{static_cast<uint32_t>(currentBank_)} + 1) * kBankSize);
  if (fromFiles && !saveBank()) return Step::Ended;
  // As for the default image: banks saved in address order from a base on a bank's start make
  // the work file the image.
  if (fromFiles && base % kBankSize == 0) {
    const uint64_t banks = (size + kBankSize - 1) / kBankSize;
    if (firstBank + banks <= uint64_t{kBanks} &&
        adoptBanks(firstBank, static_cast<int>(banks), size))
      return Step::Ended;
  }
  for (uint64_t at = base; at < end;) {
    const uint64_t bankStart = at / kBankSize * kBankSize;
    const uint64_t stop = std::min(end, bankStart + kBankSize);
    const int n = static_cast<int>(bankStart / kBankSize);
    if (fromFiles && !recallBank(n)) return Step::Ended;
    const uint8_t* from = bankBuffer_.get() + (at - bankStart);
    const size_t length = static_cast<size_t>(stop - at);
    // An image that spans the work file's banks, or a long fill, is written with poll points.
    if (!fromFiles)
      write(from, length);
    else if (auto o = writeOutput(from, length))
      return ended(*o);
    if (frame_.ioFailed()) {
      return ended(RunOutcome::ioFailed());
    }
    at = stop;
  }
  return done();
}

// How the text after the last record ended the run, when it did.
HexReader::Step HexReader::gapEnding(Gap gap) {
  RunState& st = frame_.state();
  switch (gap) {
    case Gap::Mark:
      return Step::Next;
    case Gap::EndedBefore:
      return missingEnd(text::kHasNoEndRecord, text::kCannotConvertCorrectly);
    case Gap::EndedWhileLooking:
      return missingEnd(text::kNoEndRecord, text::kCannotConvert);
    case Gap::DigitAfterRecord:
      return checksumError();
    case Gap::DamagedRecord:
      st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + 1);
      return ended(RunOutcome::recordError(text::kDamagedMark, text::kAbort));
  }
  return Step::Ended;
}

RunOutcome HexReader::run() {
  fillBank();
  bankUsed_[0] = -1;
  windowMoved();
  bool afterRecord = false;
  for (;;) {
    afterRecord |= sink_ ? plainDataRecords<true>() : plainDataRecords<false>();
    // Line ends and any other text up to the next ':' are skipped, but for a damaged record.
    if (gapEnding(skipToMark(src_, ':', afterRecord, damagedIntelHexRecord)) == Step::Ended)
      return finished();
    if (record() == Step::Ended) return finished();
    afterRecord = true;
  }
}

RunOutcome hexToBin(RunFrame& frame) {
  // The window takes any ROM size up to 4 GiB; the image ends at the top of 4 GiB at most.
  const ConversionSettings& s = frame.settings();
  if (!settingFits(Setting::RomSize, s, SourceFormat::IntelHex, Target::Binary))
    return RunOutcome::failed(romSizeText(s.romSize) + text::kRomSizeTooLarge + "\r" +
                              romSizeText(romSizeRoom(SourceFormat::IntelHex, s.base)) +
                              text::kRomSizeAtMost);
  frame.source().readAhead();  // decoding the text takes longer than reading it
  auto reader = std::make_unique<HexReader>(frame);
  return reader->run();
}

}  // namespace

const Converter kHexToBin = {
    .params = {.kind = ConverterKind::Reader,
               .summaryFirstLine = &text::kHexToBinDone,
               .maxSourceLength = UINT64_MAX,
               .sizeRefusal = nullptr,
               .progressMaximum = progressMaximum},
    .work = hexToBin,
};

}  // namespace zam
