#include "srec/mot_to_bin.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "core/byte_sum.h"
#include "core/hex_codec.h"
#include "core/record_gap.h"
#include "core/record_scan.h"
#include "core/records.h"
#include "core/rom_size.h"
#include "core/settings.h"
#include "core/source_digits.h"
#include "core/texts.h"
#include "srec/bank_memory.h"

namespace zam {
namespace {

constexpr uint32_t kBankSize = BankMemory::kBankSize;
constexpr int kBanks = BankMemory::kBanks;
constexpr uint32_t kSpace = kBankSize * kBanks;  // 24-bit addresses

// The frame raises a maximum below 1 to 1.
double progressMaximum(uint64_t length) { return static_cast<double>(length / kBankSize); }

const std::array<uint8_t, kBankSize>& unclaimedBank() {
  static const auto bank = [] {
    std::array<uint8_t, kBankSize> b;
    b.fill(0xFF);
    return b;
  }();
  return bank;
}

// One run: the 16 MiB image, its bank flags and the record loop.
class MotRun {
 public:
  MotRun(RunFrame& frame, BankMemory& memory, bool streaming)
      : frame_(frame),
        src_(frame.source()),
        memory_(memory),
        allRecords_(frame.settings().allRecords),
        fill_(frame.settings().fill),
        base_(frame.settings().base),
        romSize_(frame.settings().romSize),
        limit_(frame.settings().romSize != 0 ? static_cast<uint32_t>(frame.settings().romSize)
                                             : kSpace),
        streaming_(streaming),
        sink_(frame.sink()) {
    bankClaimed_.fill(false);
    banks_.fill(nullptr);
    rewrite_.fill(false);
    claimBank(0);
  }
  // The thread may still be writing banks from the image.
  ~MotRun() { frame_.dest().waitAhead(); }
  MotRun(const MotRun&) = delete;
  MotRun& operator=(const MotRun&) = delete;

  RunOutcome run() {
    RunState& st = frame_.state();
    bool afterRecord = false;
    for (;;) {
      afterRecord |= plainDataRecords();
      // Line ends and any other text up to the next 'S' are skipped, but for a damaged record.
      switch (skipToMark(src_, 'S', afterRecord, damagedMotorolaRecord)) {
        case Gap::EndedBefore:
          return missingEnd(text::kHasNoEndRecord, text::kCannotConvertCorrectly);
        case Gap::EndedWhileLooking:
          return missingEnd(text::kNoEndRecord, text::kCannotConvert);
        case Gap::DigitAfterRecord:  // the record is longer than its count says
          checksumError();
          return outcome_;
        case Gap::DamagedRecord:
          st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + 1);
          addressErr(text::kDamagedMark, text::kAbort);
          return outcome_;
        case Gap::Mark:
          break;
      }
      afterRecord = true;
      st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + 1);
      if (st.recordNumber % 100 == 0) {
        if (auto o = frame_.poll(static_cast<double>(src_.position() / kBankSize))) return *o;
        // The record of the poll point is read the fast way when it is a plain one.
        if (plainAfterPoll()) continue;
      }
      int type = src_.get();
      switch (type) {
        case '1':
        case '2':
        case '3':
          if (!dataRecord(type - '0')) return outcome_;
          break;
        case '0':
          if (!headerRecord()) return outcome_;
          break;
        case '5':
        case '6':
          // S5 and S6 carry a count of 2 and 3 bytes.
          if (!allRecords_) {
            stop(RunOutcome::refusedRecord(type == '5' ? text::kS5Records : text::kS6Records));
            return outcome_;
          }
          if (!countRecord(static_cast<unsigned>(motorolaAddressBytes(type)))) return outcome_;
          break;
        case '7':
        case '8':
        case '9':
          // S7, S8 and S9 carry 4, 3 and 2 address bytes.
          if (terminationRecord(static_cast<unsigned>(motorolaAddressBytes(type)))) output();
          return outcome_;
        case -1:  // an 'S' as the source's last byte: a record cut off
          checksumError();
          return outcome_;
        default:
          badRecordType();
          return outcome_;
      }
    }
  }

 private:
  // What the fast path has done since it last told the run state.
  struct Tally {
    uint32_t records = 0;
    uint64_t dataSum = 0;
    uint32_t lowest = UINT32_MAX;  // the lowest start, from the base, of a record taken
  };

  // The fast path: S1, S2 and S3 records of 16 or 32 data bytes that lie whole in the source's
  // buffer, decoded a record at a time straight from the buffer into the banks. It stops before
  // the first record that is anything else (another type or length, an error, a poll point, a
  // record cut by the end of the buffer, text between records other than a line end) and leaves
  // the cursor where that record's search for 'S' begins, so that the exact path takes it from
  // there with its own messages and record numbers. What it did for the records before is what
  // the exact path would have done for them. True when it took a record.
  bool plainDataRecords() {
    const bool placed = base_ != 0 || romSize_ != 0;
    if (sink_) return placed ? plainDataRecordsOf<true, true>() : plainDataRecordsOf<false, true>();
    return placed ? plainDataRecordsOf<true, false>() : plainDataRecordsOf<false, false>();
  }

  // kPlaced: the image is placed by a base or cut by a ROM size, which each record is checked
  // against; else it is the default image from address 0 over the whole 16 MiB. kLook: a look's,
  // which tells the sink of every record.
  template <bool kPlaced, bool kLook>
  bool plainDataRecordsOf() {
    const uint8_t* next = src_.cursor();  // the end of the last record taken
    const uint8_t* const end = src_.limit();
    Tally tally;
    for (;;) {
      const uint8_t* p = end - next >= 3 ? markAfterLineEnd(next, 'S') : nullptr;
      if (!p || end - p < 4) break;
      const int hi = hexDigit(p[2]), lo = hexDigit(p[3]);
      if ((hi | lo) < 0) break;
      const unsigned count = static_cast<unsigned>(hi * 16 + lo);
      const uint8_t* after = p;
      switch (p[1] << 8 | count) {
        case '1' << 8 | (2 + 16 + 1):
          after = plainRun<2, 16, kPlaced, kLook>(p, end, tally);
          break;
        case '2' << 8 | (3 + 16 + 1):
          after = plainRun<3, 16, kPlaced, kLook>(p, end, tally);
          break;
        case '3' << 8 | (4 + 16 + 1):
          after = plainRun<4, 16, kPlaced, kLook>(p, end, tally);
          break;
        case '1' << 8 | (2 + 32 + 1):
          after = plainRun<2, 32, kPlaced, kLook>(p, end, tally);
          break;
        case '2' << 8 | (3 + 32 + 1):
          after = plainRun<3, 32, kPlaced, kLook>(p, end, tally);
          break;
        case '3' << 8 | (4 + 32 + 1):
          after = plainRun<4, 32, kPlaced, kLook>(p, end, tally);
          break;
      }
      if (after == p) break;
      next = after;
    }
    if (tally.records == 0) return false;
    src_.advanceTo(next);
    RunState& st = frame_.state();
    st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + tally.records);
    st.sumLow += static_cast<int64_t>(tally.dataSum);
    dataRecords_ += tally.records;
    if (tally.lowest != UINT32_MAX) noteData(tally.lowest);
    return true;
  }

  // A data byte was read at start from the base: the run's lowest data address, for the hint on
  // an image whose data begin far above its start.
  void noteData(uint32_t start) {
    RunState& st = frame_.state();
    const uint64_t at = uint64_t{base_} + start;
    if (at < st.lowestData) st.lowestData = at;
  }

  // Right after the poll point of the record whose 'S' was just consumed: the fast path takes
  // that record (its number counted again by the fast path) and the plain ones after it. False,
  // with the cursor and the record number as they were, when the record is no plain one.
  bool plainAfterPoll() {
    const uint8_t* const after = src_.cursor();
    RunState& st = frame_.state();
    src_.advanceTo(after - 1);
    st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) - 1);
    pollDone_ = true;
    plainDataRecords();
    pollDone_ = false;
    if (src_.cursor() != after - 1) return true;
    src_.advanceTo(after);
    st.recordNumber = static_cast<int32_t>(static_cast<uint32_t>(st.recordNumber) + 1);
    return false;
  }

  // Data records with kAddress address bytes and kData data bytes from the one whose 'S' is at
  // p on; the end of the last one taken (p when none).
  template <unsigned kAddress, unsigned kData, bool kPlaced, bool kLook>
  const uint8_t* plainRun(const uint8_t* p, const uint8_t* end, Tally& tally) {
    using Record = FixedRecord<1 + kAddress, kData>;
    constexpr unsigned kCount = kAddress + kData + 1;
    constexpr size_t kLength = 2 + 2 * (kCount + 1);  // from the 'S' to the checksum's 2nd digit
    constexpr char kType = static_cast<char>('0' + kAddress - 1);
    const uint8_t* taken = p;
    const uint32_t base = base_, limit = limit_;
    uint32_t line = static_cast<uint32_t>(frame_.state().recordNumber) + tally.records;
    [[maybe_unused]] const uint32_t firstLine = line;
    // The next record's place depends on the line end only, not on the decoding, so that the
    // processor can start on it before this one is checked.
    while (static_cast<size_t>(end - p) > 2 + Record::kTextRead) {
      // The record's number: its own poll point comes first, on the exact path (which hands
      // the record back here once the poll point is past).
      if (static_cast<int32_t>(line + 1) % 100 == 0) {
        if (!pollDone_) break;
        pollDone_ = false;
      }
      prefetchText(p);
      Record r(p + 2);
      if (p[1] != kType || !r.leadValid() || r.lead(0) != kCount) break;
      uint32_t start;
      if constexpr (kPlaced) {
        uint32_t address = r.lead(kAddress - 1) * 256u + r.lead(kAddress);
        if (kAddress >= 3) address |= r.lead(kAddress - 2) << 16;
        if (kAddress == 4) address |= uint32_t{r.lead(1)} << 24;
        // The place in the image from the base; a record outside it is the exact path's error.
        start = address - base;
        if (address < base || start >= limit || limit - start < kData) break;
      } else {
        uint32_t bank = 0;
        if (kAddress == 3) bank = r.lead(1);
        if (kAddress == 4) {
          if (r.lead(1) != 0) break;
          bank = r.lead(2);
        }
        start = bank * kBankSize + r.lead(kAddress - 1) * 256u + r.lead(kAddress);
        if (start + kData > kSpace) break;
      }
      if (start < streamedBytes()) break;  // the exact path marks the bank for rewriting
      // A record across two banks is the exact path's too: their memory need not be in a row.
      const uint32_t offset = start % kBankSize;
      if (offset > kBankSize - kData) break;
      claimBank(start / kBankSize);
      unsigned data;
      uint8_t check;
      if (!r.finish(banks_[start / kBankSize] + offset, data, check) ||
          ((r.leadSum() + data + check) & 0xFF) != 0xFF)
        break;
      if constexpr (kLook)
        sink_->data(uint64_t{base} + start, banks_[start / kBankSize] + offset, kData);
      ++line;
      ++tally.records;
      tally.dataSum += data;
      tally.lowest = std::min(tally.lowest, start);
      const uint8_t* q = p + kLength;
      taken = q;
      p = markAfterLineEnd(q, 'S');
      if (!p) break;
    }
    if constexpr (kLook) sink_->records(kAddress - 1, line - firstLine);
    return taken;
  }

  void claimBank(unsigned b) {
    if (bankClaimed_[b]) return;
    bankClaimed_[b] = true;
    banks_[b] = takeMemory(b);
    std::memset(banks_[b], fill_, kBankSize);
    if (streaming_) streamBelow(b);
  }

  // Memory for bank b. The banks written out while the records are read (the memory reuses
  // pieces exactly where there are such banks) give their memory back first once their write is
  // done, unless they are to be written again at the end.
  uint8_t* takeMemory(unsigned b) {
    for (; givenBack_ < streamed_ && frame_.dest().aheadDone(mark_[givenBack_]); ++givenBack_) {
      if (rewrite_[givenBack_]) continue;
      memory_.giveBack(banks_[givenBack_]);
      banks_[givenBack_] = nullptr;
    }
    return memory_.take(b);
  }

  // The output goes to the destination while the records are read: when bank b is first
  // claimed, the claimed banks in a row from the last one written up to two below b are handed to
  // the writing thread (a record reaches at most one bank beyond its first, so the record that
  // claims b writes into neither). A later record that stores into a bank written so marks it to
  // be written again at the end.
  void streamBelow(unsigned b) {
    while (b >= 2 && streamed_ <= b - 2 && bankClaimed_[streamed_] &&
           (uint64_t{streamed_} + 1) * kBankSize <= limit_) {
      streamedSum_[streamed_] = sumOfBytes(banks_[streamed_], kBankSize);
      mark_[streamed_] = frame_.dest().writeAhead(banks_[streamed_], kBankSize);
      ++streamed_;
    }
  }
  uint32_t streamedBytes() const { return streamed_ * kBankSize; }

  // A record of n bytes from start stores into banks already written: the thread is let finish
  // with them first, and they are written again at the end. A bank whose memory went to another
  // gets memory again, with its bytes read back from the destination.
  void storeIntoWritten(uint32_t start, unsigned n) {
    DestSlot& dest = frame_.dest();
    dest.waitAhead();
    for (uint32_t b = start / kBankSize; b <= (start + n - 1) / kBankSize && b < streamed_; ++b) {
      rewrite_[b] = true;
      if (banks_[b]) continue;
      banks_[b] = takeMemory(b);
      // Should the read fail, the run ends in the destination's write error.
      dest.readBack(uint64_t{b} * kBankSize, banks_[b], kBankSize);
    }
  }

  // Where the n bytes of a record from start are decoded: straight into its bank, or, for a
  // record across two banks, into across_ until place() shares them out.
  uint8_t* decodeTarget(uint32_t start, unsigned n) {
    const uint32_t offset = start % kBankSize;
    return offset + n <= kBankSize ? banks_[start / kBankSize] + offset : across_;
  }
  void place(uint32_t start, const uint8_t* bytes, unsigned n) {
    if (bytes != across_) return;
    const uint32_t first = kBankSize - start % kBankSize;
    std::memcpy(banks_[start / kBankSize] + start % kBankSize, across_, first);
    std::memcpy(banks_[start / kBankSize + 1], across_ + first, n - first);
  }

  // The run has ended with this outcome.
  bool stop(RunOutcome outcome) {
    outcome_ = std::move(outcome);
    return false;
  }
  bool checksumError() { return stop(RunOutcome::recordError(text::kChecksumError, text::kAbort)); }
  bool badRecordType() { return stop(RunOutcome::recordError(text::kBadRecordType, text::kAbort)); }

  bool addressErr(const char* line1, const char* line2) {
    return stop(RunOutcome::recordError(line1, line2));
  }

  RunOutcome missingEnd(const char* line1, const char* line2) {
    return RunOutcome::failed(frame_.sourceLookupName() + " " + line1 + "\r" + line2);
  }

  bool checksumPasses(unsigned recordSum) {
    uint8_t c;
    return readHexByte(src_, c) && static_cast<uint8_t>(recordSum + c) == 0xFF;
  }

  // n fields of two digits into dst, their values added to sum; false when one is no pair of
  // digits or the source ends first.
  bool fields(uint8_t* dst, unsigned n, unsigned& sum) {
    const uint8_t* text = src_.take(2 * size_t{n}, scratch_);
    return text && decodeHexBytes(text, dst, n, sum);
  }

  // S1, S2, S3: kind 1, 2, 3 with 2, 3, 4 address bytes.
  bool dataRecord(int kind) {
    const unsigned addressBytes = static_cast<unsigned>(motorolaAddressBytes('0' + kind));
    uint8_t count;
    if (!readHexByte(src_, count)) return checksumError();
    // A count that leaves no room for address and checksum would mean fewer than no data.
    if (count < addressBytes + 1) return badRecordType();
    const unsigned n = count - addressBytes - 1;
    unsigned recordSum = count;
    uint32_t address = 0;
    for (unsigned i = 0; i + 2 < addressBytes; ++i) {
      uint8_t a;
      if (!readHexByte(src_, a)) return checksumError();
      recordSum += a;
      address = address << 8 | a;
      // The image reaches 16 MiB from the base; an S3 record that starts beyond it is told as
      // soon as its address's top byte is read.
      if (kind == 3 && i == 0 && (uint64_t{a} << 24) >= uint64_t{base_} + kSpace)
        return addressErr(text::kS3Beyond16M, text::kNoFilesFrom16M);
    }
    uint8_t high, low;
    if (!readHexByte(src_, high) || !readHexByte(src_, low)) return checksumError();
    recordSum += high + low;
    address = address << 16 | high * 256u | low;
    const uint64_t top = uint64_t{base_} + kSpace;
    if (kind == 3 && address >= top) return addressErr(text::kS3Beyond16M, text::kNoFilesFrom16M);
    if (n > 0 && address < base_) return addressErr(text::kBelowBase, text::kAbort);
    // A record that runs past the end of its bank goes on in the next; none goes past the top
    // of the 4 GiB space or of the image's 16 MiB.
    const uint64_t last = uint64_t{address} + n - 1;
    if (n > 0 && last >= k4GiB) return addressErr(text::kBeyond4G, text::kAbort);
    if (n > 0 && last >= top) return addressErr(text::kBeyond16M, text::kNoFilesFrom16M);
    if (n > 0 && last - base_ >= limit_) return addressErr(text::kPastRomSize, text::kAbort);
    // A record without data below the base stores nothing; it is read at the image's start.
    const uint32_t start = address < base_ ? 0 : address - base_;
    claimBank(start / kBankSize);
    if (n > 0) claimBank((start + n - 1) / kBankSize);
    if (n > 0 && start < streamedBytes()) storeIntoWritten(start, n);
    unsigned data = 0;
    uint8_t* bytes = nullptr;
    if (n > 0) {
      bytes = decodeTarget(start, n);
      if (!fields(bytes, n, data)) return checksumError();
      place(start, bytes, n);
    }
    recordSum += data;
    frame_.state().sumLow += data;
    if (!checksumPasses(recordSum)) return checksumError();
    ++dataRecords_;
    if (n > 0) noteData(start);
    if (sink_) {
      if (n > 0) sink_->data(address, bytes, n);
      sink_->records(static_cast<unsigned>(kind), 1);
    }
    return true;
  }

  // S5, S6: a count of the S1, S2 and S3 records before it, in countBytes bytes (2, 3); the
  // record's count field is fixed by them.
  bool countRecord(unsigned countBytes) {
    uint8_t count;
    if (!readHexByte(src_, count)) return checksumError();
    if (count != countBytes + 1) return badRecordType();
    unsigned recordSum = count;
    uint8_t value[16];  // wider than needed: GCC 12 cannot see that only countBytes are stored
    if (!fields(value, countBytes, recordSum)) return checksumError();
    if (!checksumPasses(recordSum)) return checksumError();
    uint32_t records = 0;
    for (unsigned i = 0; i < countBytes; ++i) records = records << 8 | value[i];
    if (records != dataRecords_) return addressErr(text::kCountMismatch, text::kAbort);
    if (sink_) sink_->records(countBytes + 3, 1);
    return true;
  }

  // S0: checked, neither stored nor summed.
  bool headerRecord() {
    uint8_t count, high, low;
    if (!readHexByte(src_, count) || !readHexByte(src_, high) || !readHexByte(src_, low))
      return checksumError();
    unsigned recordSum = count + high + low;
    uint8_t text[256];
    if (!fields(text, count > 3 ? count - 3u : 0u, recordSum)) return checksumError();
    if (!checksumPasses(recordSum)) return checksumError();
    if (sink_) sink_->records(0, 1);
    return true;
  }

  // S7, S8, S9: the count covers the address and the checksum, as every record's does; the
  // start address is read and not used for the image. Nothing after the record is read but its
  // next byte: a hex digit there makes the record longer than its count says.
  bool terminationRecord(unsigned addressBytes) {
    uint8_t count;
    if (!readHexByte(src_, count)) return checksumError();
    if (count != addressBytes + 1) return badRecordType();
    unsigned recordSum = count;
    uint8_t address[16];  // wider than needed: GCC 12 cannot see that only addressBytes are stored
    if (!fields(address, addressBytes, recordSum)) return checksumError();
    if (!checksumPasses(recordSum)) return checksumError();
    if (hexDigit(peekByte(src_)) >= 0) return checksumError();
    if (sink_) {
      sink_->records(11 - addressBytes, 1);
      uint32_t start = 0;
      for (unsigned i = 0; i < addressBytes; ++i) start = start << 8 | address[i];
      if (start != 0) sink_->startAddress(start);
    }
    return true;
  }

  // Writes the image from the base up to its ROM size (the setting's, or the one that the
  // highest bank claimed asks for) straight from the banks' memory, the fill for the banks no
  // record stored into.
  void output() {
    streaming_ = false;
    int topBank = kBanks - 1;
    while (!bankClaimed_[topBank]) --topBank;
    const uint64_t size = romSize_ != 0 ? romSize_ : romSize(static_cast<uint32_t>(topBank));
    if (sink_) {  // a look tells the size only
      sink_->imageSize(size);
      outcome_ = RunOutcome::done();
      return;
    }
    const int banks = static_cast<int>((size + kBankSize - 1) / kBankSize);
    // Banks of another fill than 0xFF come from the image too.
    if (fill_ != 0xFF)
      for (int b = 0; b < banks; ++b) claimBank(static_cast<unsigned>(b));
    DestSlot& dest = frame_.dest();
    // The banks written while the records were read, again where a later record stored into
    // them; the rest from the first bank not yet written.
    dest.waitAhead();
    for (uint32_t b = 0; b < streamed_; ++b)
      if (rewrite_[b]) dest.writeAt(uint64_t{b} * kBankSize, banks_[b], kBankSize);
    for (int b = static_cast<int>(streamed_); b < banks;) {
      const size_t from = size_t(b) * kBankSize;
      if (!bankClaimed_[b]) {
        dest.write(unclaimedBank().data(), std::min<size_t>(kBankSize, size - from));
        ++b;
        continue;
      }
      // Claimed banks whose memory lies in a row go in one write.
      int e = b + 1;
      while (e < banks && bankClaimed_[e] && banks_[e] == banks_[b] + size_t(e - b) * kBankSize)
        ++e;
      dest.write(banks_[b], std::min<size_t>(size_t(e - b) * kBankSize, size - from));
      b = e;
    }
    frame_.state().imageSum = static_cast<int64_t>(imageSum(banks, size));
    memory_.release();  // written; the run needs it no more
    banks_.fill(nullptr);
    outcome_ = RunOutcome::done();
  }

  // The sum of the image's bytes, fill included: the banks written while the records were read
  // by their sums then (those a later record stored into from their memory), the others from
  // their memory, the banks no record claimed as the fill. Each bank written ahead lies whole
  // inside the image.
  uint64_t imageSum(int banks, uint64_t size) const {
    uint64_t sum = 0;
    for (int b = 0; b < banks; ++b) {
      const size_t part = std::min<uint64_t>(kBankSize, size - uint64_t(b) * kBankSize);
      if (banks_[b])
        sum += sumOfBytes(banks_[b], part);
      else if (uint32_t(b) < streamed_)
        sum += streamedSum_[b];
      else
        sum += uint64_t{0xFF} * part;
    }
    return sum;
  }

  RunFrame& frame_;
  SourceSlot& src_;
  RunOutcome outcome_;        // how the run ended, once it has
  uint8_t scratch_[2 * 256];  // a record's digits where they straddle two reads
  uint8_t across_[256];       // a record's bytes where they fall into two banks
  BankMemory& memory_;
  std::array<bool, kBanks> bankClaimed_;
  // The memory of each claimed bank; null for a bank not claimed, and for one written out whose
  // memory went to another.
  std::array<uint8_t*, kBanks> banks_;

  // The user's settings: the image is limit_ bytes (16 MiB, or the ROM size) from base_.
  const bool allRecords_;
  const uint8_t fill_;
  const uint32_t base_;
  const uint64_t romSize_;  // 0: automatic
  const uint32_t limit_;
  uint64_t dataRecords_ = 0;  // the S1, S2 and S3 records read so far

  // Banks 0 .. streamed_ - 1 have been handed to the destination, with the marks that tell when
  // their memory is free again; rewrite_ marks those that a later record stored into. Banks
  // before givenBack_ have given their memory back, unless marked.
  bool streaming_;
  uint32_t streamed_ = 0;
  uint32_t givenBack_ = 0;
  std::array<uint64_t, kBanks> mark_;
  std::array<uint64_t, kBanks> streamedSum_;  // the sum of each bank when it was written ahead
  bool pollDone_ = false;  // the next record's poll point has been passed (plainAfterPoll)
  std::array<bool, kBanks> rewrite_;
  // A look's: what the records hold goes here, and no image is written.
  ImageSink* const sink_;
};

RunOutcome motToBin(RunFrame& frame) {
  // The window takes any ROM size up to 4 GiB; the image holds 16 MiB at most, and ends at the
  // top of 4 GiB at most.
  const ConversionSettings& s = frame.settings();
  if (!settingFits(Setting::RomSize, s, SourceFormat::MotorolaS, Target::Binary))
    return RunOutcome::failed(romSizeText(s.romSize) + text::kRomSizeTooLarge + "\r" +
                              romSizeText(romSizeRoom(SourceFormat::MotorolaS, s.base)) +
                              text::kRomSizeAtMost);
  frame.source().readAhead();  // decoding the text takes longer than reading it
  // The source is read on a thread of its own and the banks are written on another: with fewer
  // than three processors to share, the output is left to the end instead.
  const bool streaming = frame.dest().seekable() && frame.outputWhileReading();
  // The whole 24-bit space, 256 banks of 64 KiB; a bank's bytes are set when it is claimed. Where
  // the banks go out while the records are read, their memory serves later banks.
  BankMemory memory(streaming);
  if (!memory) return RunOutcome::failed(std::string(text::kNoMemory) + "\r" + text::kAbort);
  return MotRun(frame, memory, streaming).run();
}

}  // namespace

const Converter kMotToBin = {
    .params = {.kind = ConverterKind::Reader,
               .summaryFirstLine = &text::kMotToBinDone,
               .maxSourceLength = std::numeric_limits<uint64_t>::max(),
               .sizeRefusal = nullptr,
               .progressMaximum = progressMaximum},
    .work = motToBin,
};

}  // namespace zam
