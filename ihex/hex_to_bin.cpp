#include "ihex/hex_to_bin.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/hex_codec.h"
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
constexpr int kSegments = 16;
// The sum is folded once it passes this, which keeps it far inside 32 bits.
constexpr int64_t kFoldAt = int64_t{1} << 30;

// The frame raises a maximum below 1 to 1.
double progressMaximum(uint64_t length) { return static_cast<double>(length / 65536); }

struct Tally;

// One run of the reader: the current bank in bankBuffer_, the flags and the write cursor.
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
        sink_(frame.sink()) {}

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

  template <bool kLook>
  void plainDataRecords();
  template <unsigned kData, bool kLook>
  const uint8_t* plainRun(const uint8_t* p, const uint8_t* end, Tally& tally);
  template <bool kLook>
  const uint8_t* plainRecord(const uint8_t* p, const uint8_t* end, Tally& tally);
  // The address of the byte at `start` from the current segment's first.
  uint64_t addressOf(uint32_t start) const {
    return (uint64_t{static_cast<uint32_t>(currentBank_)} * kSegments +
            static_cast<uint32_t>(currentSegment_)) *
               kSegmentSize +
           start;
  }
  // A record of the type has passed.
  Step passed(unsigned type) {
    if (sink_) sink_->records(type, 1);
    return Step::Next;
  }
  Step record();
  Step dataRecord(unsigned count, unsigned address, unsigned recSum);
  Step startRecord(unsigned count, unsigned address, unsigned recSum);
  Step endOfFile();
  Step writePlaced();
  uint64_t imageSize() const;
  int topBankUsed() const;
  void segmentMoved();
  bool inImage(uint32_t start, unsigned count);
  bool place(const uint8_t* data, unsigned count, uint32_t start);
  bool carry();

  void fillBank();
  bool saveBank();
  bool enterBank(int n);
  bool recallBank(int n);
  bool fillOnly(int n) const;
  void bankFailure();

  Step missingEnd(const char* first, const char* second);
  Step checksumError();

  RunFrame& frame_;
  SourceSlot& src_;
  RunOutcome outcome_;  // how the run ended, once it has
  std::unique_ptr<uint8_t[]> bankBuffer_;
  std::array<int16_t, kBanks> bankUsed_{};
  std::array<int16_t, kSegments> segmentUsed_{};
  int currentBank_ = 0;
  int currentSegment_ = 0;
  int32_t segmentAddress_ = 0;
  int32_t linearAddress_ = 0;
  int32_t segmentOffset_ = 0;
  bool bankBlank_ = false;  // bankBuffer_ holds the fill only (fillBank and nothing stored since)
  uint8_t scratch_[2 * 256 + 2];

  // The user's settings. An image placed by a base or a ROM size is written from the base by
  // writePlaced; every other one as the default image from address 0.
  const bool allRecords_;
  const uint8_t fill_;
  const uint32_t baseUnit_;  // the base in 64 KiB units
  const uint64_t romSize_;   // 0: automatic
  const bool placed_;
  // The bytes of the current segment, from its start, that lie inside the image: all 64 KiB
  // unless a base or a ROM size cuts the segment.
  uint32_t segLimit_ = kSegmentSize;
  // The highest 64 KiB unit (currentBank_ * 16 + currentSegment_) selected so far, -1 for none yet.
  int64_t topUnit_ = -1;
  // A look's: what the records hold goes here, and nothing is set aside or written.
  ImageSink* const sink_;
};

// The cursor moved to another segment: what of it lies inside the image.
void HexReader::segmentMoved() {
  const int64_t unit = int64_t{currentBank_} * kSegments + currentSegment_;
  if (unit > topUnit_) topUnit_ = unit;
  if (!placed_) return;
  if (unit < baseUnit_) {
    segLimit_ = 0;
    return;
  }
  const uint64_t offset = static_cast<uint64_t>(unit - baseUnit_) * kSegmentSize;
  if (romSize_ == 0) {
    segLimit_ = kSegmentSize;
  } else {
    segLimit_ = offset >= romSize_                 ? 0
                : romSize_ - offset < kSegmentSize ? static_cast<uint32_t>(romSize_ - offset)
                                                   : kSegmentSize;
  }
}

// Whether a data record of count bytes from start (0 .. 0x1FFEF) of the current segment lies
// inside the image from the base; if not, the run has ended with the record's error. A record
// that runs past the top of the 4 GiB space is left to place, which tells that.
bool HexReader::inImage(uint32_t start, unsigned count) {
  if (!placed_ || count == 0) return true;
  const uint64_t at =
      static_cast<uint64_t>(currentBank_ * kSegments + currentSegment_) * kSegmentSize + start;
  const uint64_t base = uint64_t{baseUnit_} * kSegmentSize;
  if (at < base) {
    return stop(RunOutcome::recordError(text::kBelowBase, text::kAbort));
  }
  if (at + count > k4GiB) return true;
  if (romSize_ != 0 && at + count - base > romSize_) {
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
  if (!frame_.slots().bank.save(currentBank_, bankBuffer_.get(), kBankSize)) {
    bankFailure();
    return false;
  }
  return true;
}

// A bank seen before comes back from the work file; a new one starts as the fill.
bool HexReader::enterBank(int n) {
  currentBank_ = n;
  const bool ok = recallBank(n);
  bankUsed_[n] = -1;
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
  if (!frame_.slots().bank.load(n, bankBuffer_.get(), kBankSize)) {
    bankFailure();
    return false;
  }
  return true;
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

// Moves the cursor to the next segment, or to segment 0 of the next bank after segment 15.
// False when the run has ended: the work file failed, or the cursor would leave the 4 GiB space.
bool HexReader::carry() {
  if (currentSegment_ < kSegments - 1) {
    ++currentSegment_;
    segmentUsed_[currentSegment_] = -1;
    segmentMoved();
    return true;
  }
  if (currentBank_ == kBanks - 1) {
    return stop(RunOutcome::recordError(text::kBeyond4G, text::kAbort));
  }
  if (!saveBank() || !enterBank(currentBank_ + 1)) return false;
  currentSegment_ = 0;
  segmentUsed_[0] = -1;
  segmentMoved();
  return true;
}

// Stores count bytes from the start offset on (0 .. 0x1FFEF), carrying into the next segment
// wherever the offset passes 0xFFFF; a start beyond 0xFFFF carries at once and lands at
// start - 0x10000 of the next segment.
bool HexReader::place(const uint8_t* data, unsigned count, uint32_t start) {
  uint32_t p = start;
  if (p >= kSegmentSize) {  // also for a record without data: the cursor moves on all the same
    if (!carry()) return false;
    p -= kSegmentSize;
  }
  while (count > 0) {
    if (p >= kSegmentSize) {
      if (!carry()) return false;
      p -= kSegmentSize;
    }
    unsigned n = kSegmentSize - p < count ? kSegmentSize - p : count;
    std::memcpy(bankBuffer_.get() + static_cast<size_t>(currentSegment_) * kSegmentSize + p, data,
                n);
    bankBlank_ = false;
    data += n;
    count -= n;
    p += n;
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
  const uint32_t start = address + static_cast<uint32_t>(segmentOffset_);
  // A record inside the current segment is decoded in place; one that runs past its end, or
  // begins beyond it, into a buffer that place() carries into the next segments.
  const bool inSegment = start < kSegmentSize && start + count <= kSegmentSize;
  uint8_t data[256];
  uint8_t* at =
      inSegment ? bankBuffer_.get() + static_cast<size_t>(currentSegment_) * kSegmentSize + start
                : data;
  unsigned dataSum = 0;
  uint8_t check[1];
  if (!decodeHexBytes(s, at, count, dataSum) || !decodeHexBytes(s + 2 * count, check, 1, recSum) ||
      ((recSum + dataSum) & 0xFF) != 0)
    return checksumError();
  const uint64_t first = addressOf(start);
  if (!inSegment) {
    if (!inImage(start, count) || !place(data, count, start)) return Step::Ended;
  } else {
    // Inside the segment but cut by the base or the ROM size: the record's error.
    if ((start >= segLimit_ || start + count > segLimit_) && !inImage(start, count))
      return Step::Ended;
    if (count > 0) bankBlank_ = false;
  }
  if (sink_ && count > 0) sink_->data(first, at, count);
  RunState& st = frame_.state();
  st.sumLow += dataSum;
  if (st.sumLow >= kFoldAt) frame_.foldSum();
  return passed(ihex::kDataRecord);
}

// What the fast path has done since it last told the run state.
struct Tally {
  uint32_t records = 0;
  uint64_t dataSum = 0;
  bool stored = false;
};

// The fast path: data records that lie whole in the source's buffer and inside the current
// segment, decoded a record at a time straight from the buffer into bankBuffer_. It stops at the
// first record that is anything else (another type, a carry, an error, a record cut by the end of
// the buffer) and leaves the cursor where that record's search for ':' begins, so that the exact
// path takes it from there with its own messages and record numbers. What it did for the records
// before is what the exact path would have done for them.
template <bool kLook>
void HexReader::plainDataRecords() {
  const uint8_t* next = src_.cursor();  // the end of the last record taken
  const uint8_t* const end = src_.limit();
  Tally tally;
  for (;;) {
    const uint8_t* p = nextMark(next, end, ':');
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
  if (tally.records == 0) return;
  src_.advanceTo(next);
  RunState& st = frame_.state();
  st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + tally.records);
  if (tally.stored) bankBlank_ = false;
  if constexpr (kLook) sink_->records(ihex::kDataRecord, tally.records);
  st.sumLow += static_cast<int64_t>(tally.dataSum);
  if (st.sumLow >= kFoldAt) frame_.foldSum();
}

// Records of kData data bytes from the one whose ':' is at p on, as long as they are plain data
// records inside the segment; the end of the last one taken (p when none).
template <unsigned kData, bool kLook>
const uint8_t* HexReader::plainRun(const uint8_t* p, const uint8_t* end, Tally& tally) {
  using Record = FixedRecord<4, kData>;
  constexpr size_t kLength = 11 + 2 * kData;  // from the ':' to the checksum's second digit
  uint8_t* const segment = bankBuffer_.get() + static_cast<size_t>(currentSegment_) * kSegmentSize;
  const uint32_t limit = segLimit_;
  const uint8_t* taken = p;
  // The next record's place depends on the line end only, not on the decoding, so that the
  // processor can start on it before this one is checked.
  while (static_cast<size_t>(end - p) > Record::kTextRead) {
    prefetchText(p);
    Record r(p + 1);
    if (!r.leadValid() || r.lead(0) != kData || r.lead(3) != ihex::kDataRecord) break;
    const uint32_t start = r.lead(1) * 256u + r.lead(2) + static_cast<uint32_t>(segmentOffset_);
    if (start + kData > limit) break;
    unsigned data;
    uint8_t check;
    if (!r.finish(segment + start, data, check) || ((r.leadSum() + data + check) & 0xFF) != 0)
      break;
    if constexpr (kLook) sink_->data(addressOf(start), segment + start, kData);
    ++tally.records;
    tally.dataSum += data;
    tally.stored = true;
    const uint8_t* q = p + kLength;
    taken = q;
    p = markAfterLineEnd(q, ':');
    if (!p) break;
  }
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
  const uint32_t start = head[1] * 256u + head[2] + static_cast<uint32_t>(segmentOffset_);
  if (start >= segLimit_ || start + count > segLimit_) return p;
  uint8_t* at = bankBuffer_.get() + static_cast<size_t>(currentSegment_) * kSegmentSize + start;
  unsigned data = 0;
  uint8_t check[1];
  if (!decodeHexBytes(p + 9, at, count, data) ||
      !decodeHexBytes(p + 9 + 2 * count, check, 1, recSum) || ((recSum + data) & 0xFF) != 0)
    return p;
  if constexpr (kLook)
    if (count > 0) sink_->data(addressOf(start), at, count);
  ++tally.records;
  tally.dataSum += data;
  tally.stored |= count > 0;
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

  if (type == ihex::kDataRecord) return dataRecord(count, head[1] * 256u + head[2], recSum);

  if (type == ihex::kSegmentAddressRecord) {
    // The poll point of the reader, before the record's value is read.
    if (auto o = frame_.poll(static_cast<double>(src_.position() / 65536))) return ended(*o);
    const uint8_t* s = src_.take(6, scratch_);
    uint8_t v[3];
    if (!s || !decodeHexBytes(s, v, 3, recSum)) return checksumError();
    segmentAddress_ = v[0] * 256 + v[1];
    segmentOffset_ = (segmentAddress_ % 4096) * 16;
    currentSegment_ = (segmentAddress_ / 4096 + linearAddress_) % 16;
    segmentUsed_[currentSegment_] = -1;
    segmentMoved();
    if ((recSum & 0xFF) != 0) return checksumError();
    return passed(ihex::kSegmentAddressRecord);
  }

  if (type == ihex::kLinearAddressRecord) {
    const uint8_t* s = src_.take(6, scratch_);
    uint8_t v[3];
    if (!s || !decodeHexBytes(s, v, 3, recSum)) return checksumError();
    if ((recSum & 0xFF) != 0) return checksumError();
    int32_t value = v[0] * 256 + v[1];
    // Leaving the bank saves it and entering one loads it. A record that selects the bank
    // already current would only write bankBuffer_ out and read the same bytes back: it is skipped.
    if (value / 16 != currentBank_ && !saveBank()) return Step::Ended;
    linearAddress_ = value;
    currentSegment_ = (linearAddress_ + segmentAddress_ / 4096) % 16;
    segmentUsed_[currentSegment_] = -1;
    if (linearAddress_ / 16 != currentBank_ && !enterBank(linearAddress_ / 16)) return Step::Ended;
    segmentMoved();
    return passed(ihex::kLinearAddressRecord);
  }

  if (type == ihex::kEndOfFileRecord) {
    const uint8_t* s = src_.take(2, scratch_);
    uint8_t v[1];
    if (!s || !decodeHexBytes(s, v, 1, recSum) || (recSum & 0xFF) != 0) return checksumError();
    passed(ihex::kEndOfFileRecord);
    return endOfFile();
  }

  if (allRecords_ && (type == ihex::kStartSegmentRecord || type == ihex::kStartLinearRecord)) {
    const Step step = startRecord(count, head[1] * 256u + head[2], recSum);
    return step == Step::Next ? passed(type) : step;
  }

  return ended(RunOutcome::recordError(text::kBadRecordType, text::kAbort));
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

// The bytes of the image from the base: the ROM size's, or automatically the ROM size that the
// highest 64 KiB unit selected from the base on asks for (a single-bank default image by its
// highest selected segment, one of more banks the whole banks up to the highest one used).
uint64_t HexReader::imageSize() const {
  if (placed_) {
    if (romSize_ != 0) return romSize_;
    return romSize(topUnit_ > int64_t{baseUnit_} ? static_cast<uint32_t>(topUnit_ - baseUnit_) : 0);
  }
  const int topBank = topBankUsed();
  if (topBank != 0) return uint64_t{kBankSize} * static_cast<uint32_t>(topBank + 1);
  int h = 0;
  for (int s = kSegments - 1; s >= 1; --s) {
    if (segmentUsed_[s]) {
      h = s;
      break;
    }
  }
  return romSize(static_cast<uint32_t>(h));
}

int HexReader::topBankUsed() const {
  for (int n = kBanks - 1; n > 0; --n)
    if (bankUsed_[n]) return n;
  return 0;
}

// The End Of File record: the destination from address 0, bank by bank, 1 MiB at a time. A look
// only tells the image's size.
HexReader::Step HexReader::endOfFile() {
  if (sink_) {
    sink_->imageSize(imageSize());
    return ended(RunOutcome::done());
  }
  if (placed_) return writePlaced();
  DestSlot& dest = frame_.dest();
  const int topBank = topBankUsed();
  if (topBank == 0) {
    // A single-bank image keeps the ROM size that its highest selected segment asks for.
    dest.write(bankBuffer_.get(), static_cast<size_t>(imageSize()));
  } else {
    if (!saveBank()) return Step::Ended;
    // A source in address order leaves every bank in the work file at its own place: the work
    // file is then the image, and becomes the destination without a copy.
    if (frame_.slots().destFromBanks(0, topBank + 1, uint64_t{kBankSize} * (topBank + 1))) {
      return ended(RunOutcome::done());
    }
    for (int n = 0; n <= topBank; ++n) {
      if (!recallBank(n)) return Step::Ended;
      dest.write(bankBuffer_.get(), kBankSize);
      if (frame_.ioFailed()) {
        return ended(RunOutcome::ioFailed());
      }
    }
  }
  return ended(RunOutcome::done());
}

// The End Of File record of an image placed by a base or a ROM size: the destination from the
// base, the ROM size's bytes or, automatically, the ROM size of the highest 64 KiB unit selected
// from the base on; a bank at a time, the fill for banks no record selected and for anything
// past the top of the 4 GiB space.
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
        frame_.slots().destFromBanks(firstBank, static_cast<int>(banks), size)) {
      return ended(RunOutcome::done());
    }
  }
  DestSlot& dest = frame_.dest();
  for (uint64_t at = base; at < end;) {
    const uint64_t bankStart = at / kBankSize * kBankSize;
    const uint64_t stop = std::min(end, bankStart + kBankSize);
    const int n = static_cast<int>(bankStart / kBankSize);
    if (fromFiles && !recallBank(n)) return Step::Ended;
    dest.write(bankBuffer_.get() + (at - bankStart), static_cast<size_t>(stop - at));
    if (frame_.ioFailed()) {
      return ended(RunOutcome::ioFailed());
    }
    at = stop;
  }
  return ended(RunOutcome::done());
}

RunOutcome HexReader::run() {
  fillBank();
  bankUsed_[0] = -1;
  segmentMoved();
  for (;;) {
    if (sink_)
      plainDataRecords<true>();
    else
      plainDataRecords<false>();
    // Line ends and any other text up to the next ':' are skipped.
    switch (src_.skipPast(':')) {
      case SourceSlot::Mark::EndedBefore:
        missingEnd(text::kHasNoEndRecord, text::kCannotConvertCorrectly);
        return outcome_;
      case SourceSlot::Mark::EndedWhileLooking:
        missingEnd(text::kNoEndRecord, text::kCannotConvert);
        return outcome_;
      case SourceSlot::Mark::Found:
        break;
    }
    if (record() == Step::Ended) return outcome_;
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
