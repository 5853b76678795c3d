#include "ihex/hex_to_bin.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/hex_codec.h"
#include "core/record_scan.h"
#include "core/rom_size.h"
#include "core/texts.h"

namespace zam {
namespace {

constexpr size_t kBankSize = size_t{1} << 20;
constexpr uint32_t kSegmentSize = 65536;
constexpr int kBanks = 4096;
constexpr int kSegments = 16;
// SumLow is folded once it passes this, which keeps it far inside 32 bits.
constexpr int64_t kFoldAt = int64_t{1} << 30;

// BeginRun raises a maximum below 1 to 1.
double progressMaximum(uint64_t length) { return static_cast<double>(length / 65536); }

const ConverterParams kParams = {
    .pumpAfterNames = false,
    .noInputExit = NoInputExit::CloseOnly,
    .summaryFirstLine = &text::kHexToBinDone,
    .sizeLabel = &text::kOutSize,
    .sizeFrom = SizeFrom::DestWritten,
    .textReader = true,
    .pumpInSummary = false,
    .maxSourceLength = UINT64_MAX,
    .sizeRefusal = nullptr,
    .progressMaximum = progressMaximum,
};

struct Tally;

// One run of the reader: the current bank in BankBuf, the flags and the write cursor.
class HexReader {
 public:
  explicit HexReader(RunFrame& frame)
      : frame_(frame),
        src_(frame.source()),
        BankBuf(new uint8_t[kBankSize]),
        allRecords_(frame.settings().allRecords),
        fill_(frame.settings().fill),
        baseUnit_(frame.settings().base / kSegmentSize),
        romSize_(frame.settings().romSize),
        placed_(frame.settings().base != 0 || frame.settings().romSize != 0) {}

  void run();

 private:
  enum class Step { Next, Ended };

  void plainDataRecords();
  template <unsigned kData>
  const uint8_t* plainRun(const uint8_t* p, const uint8_t* end, Tally& tally);
  const uint8_t* plainRecord(const uint8_t* p, const uint8_t* end, Tally& tally);
  Step record();
  Step dataRecord(unsigned count, unsigned address, unsigned recSum);
  Step startRecord(unsigned count, unsigned address, unsigned recSum);
  Step endOfFile();
  Step writePlaced();
  void segmentMoved();
  bool inImage(uint32_t start, unsigned count);
  bool place(const uint8_t* data, unsigned count, uint32_t start);
  bool carry();

  void FillBank();
  bool SaveBank();
  bool EnterBank(int n);
  bool recallBank(int n);
  bool fillOnly(int n) const;
  void bankFailure();

  Step missingEnd(const char* first, const char* second);
  Step checksumError();

  RunFrame& frame_;
  SourceSlot& src_;
  std::unique_ptr<uint8_t[]> BankBuf;
  std::array<int16_t, kBanks> BankUsed{};
  std::array<int16_t, kSegments> SegUsed{};
  int CurBank = 0;
  int CurSeg = 0;
  int32_t SegAddr = 0;
  int32_t LinAddr = 0;
  int32_t SegOffset = 0;
  bool bankBlank_ = false;  // BankBuf holds the fill only (FillBank and nothing stored since)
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
  // The highest 64 KiB unit (CurBank * 16 + CurSeg) selected so far, -1 for none yet.
  int64_t topUnit_ = -1;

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
};

bool HexReader::linearPollDue() const {
  return !segmentSeen_ && (afterLinear_ || (linearOnly_ && src_.position() >= nextPoll_));
}

// The poll point of a source without type-02 records; true when the run has ended there.
bool HexReader::linearPoll() {
  linearOnly_ = true;
  afterLinear_ = false;
  nextPoll_ = src_.position() + 65536;
  return frame_.poll(progress());
}

// The cursor moved to another segment: what of it lies inside the image.
void HexReader::segmentMoved() {
  const int64_t unit = int64_t{CurBank} * kSegments + CurSeg;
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
  const uint64_t at = static_cast<uint64_t>(CurBank * kSegments + CurSeg) * kSegmentSize + start;
  const uint64_t base = uint64_t{baseUnit_} * kSegmentSize;
  if (at < base) {
    frame_.recordFailEnding(text::kBelowBase, text::kAbort);
    return false;
  }
  if (at + count > k4GiB) return true;
  if (romSize_ != 0 && at + count - base > romSize_) {
    frame_.recordFailEnding(text::kPastRomSize, text::kAbort);
    return false;
  }
  return true;
}

void HexReader::FillBank() {
  if (bankBlank_) return;
  std::memset(BankBuf.get(), fill_, kBankSize);
  bankBlank_ = true;
}

// The bank slot has recorded what failed; the box names the work file's folder and why.
void HexReader::bankFailure() { frame_.ioFailEnding(); }

// Writes BankBuf whole to the place of CurBank in the run's work file (slot 3), which the run
// alone can see and which goes with every ending of the run.
bool HexReader::SaveBank() {
  if (fillOnly(CurBank)) return true;
  if (!frame_.slots().bank.save(CurBank, BankBuf.get(), kBankSize)) {
    bankFailure();
    return false;
  }
  return true;
}

// A bank seen before comes back from the work file; a new one starts as the fill.
bool HexReader::EnterBank(int n) {
  CurBank = n;
  const bool ok = recallBank(n);
  BankUsed[n] = -1;
  return ok;
}

// Bank n's bytes into BankBuf: from the work file when the bank was used and set aside, else the
// fill. False, after the failure ending, when the work file cannot be read.
bool HexReader::recallBank(int n) {
  if (n >= kBanks || !BankUsed[n] || fillOnly(n)) {
    FillBank();
    return true;
  }
  bankBlank_ = false;
  if (!frame_.slots().bank.load(n, BankBuf.get(), kBankSize)) {
    bankFailure();
    return false;
  }
  return true;
}

// Whether bank n lies wholly outside an image placed by a base or a ROM size: a data record there
// ends the run, so the bank never holds anything but the fill, and it is not set aside.
bool HexReader::fillOnly(int n) const {
  if (!placed_) return false;
  const uint64_t start = uint64_t{static_cast<uint32_t>(n)} * kBankSize;
  const uint64_t base = uint64_t{baseUnit_} * kSegmentSize;
  return start + kBankSize <= base || (romSize_ != 0 && start >= base + romSize_);
}

// Moves the cursor to the next segment, or to segment 0 of the next bank after segment 15.
// False when the run has ended: a bank file failed, or the cursor would leave the 4 GiB space.
bool HexReader::carry() {
  if (CurSeg < kSegments - 1) {
    ++CurSeg;
    SegUsed[CurSeg] = -1;
    segmentMoved();
    return true;
  }
  if (CurBank == kBanks - 1) {
    frame_.recordFailEnding(text::kBeyondTop, text::kAbort);
    return false;
  }
  if (!SaveBank() || !EnterBank(CurBank + 1)) return false;
  CurSeg = 0;
  SegUsed[0] = -1;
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
    std::memcpy(BankBuf.get() + static_cast<size_t>(CurSeg) * kSegmentSize + p, data, n);
    bankBlank_ = false;
    data += n;
    count -= n;
    p += n;
  }
  return true;
}

HexReader::Step HexReader::missingEnd(const char* first, const char* second) {
  frame_.failEnding(frame_.sourceLookupName() + " " + first + "\r" + second);
  return Step::Ended;
}

HexReader::Step HexReader::checksumError() {
  frame_.cSumErr();
  return Step::Ended;
}

HexReader::Step HexReader::dataRecord(unsigned count, unsigned address, unsigned recSum) {
  const uint8_t* s = src_.take(2 * count + 2, scratch_);
  if (!s) return checksumError();
  const uint32_t start = address + static_cast<uint32_t>(SegOffset);
  // A record inside the current segment is decoded in place; one that runs past its end, or
  // begins beyond it, into a buffer that place() carries into the next segments.
  const bool inSegment = start < kSegmentSize && start + count <= kSegmentSize;
  uint8_t data[256];
  uint8_t* at =
      inSegment ? BankBuf.get() + static_cast<size_t>(CurSeg) * kSegmentSize + start : data;
  unsigned dataSum = 0;
  uint8_t check[1];
  if (!decodeHexBytes(s, at, count, dataSum) || !decodeHexBytes(s + 2 * count, check, 1, recSum) ||
      ((recSum + dataSum) & 0xFF) != 0)
    return checksumError();
  if (!inSegment) {
    if (!inImage(start, count) || !place(data, count, start)) return Step::Ended;
  } else {
    // Inside the segment but cut by the base or the ROM size: the record's error.
    if ((start >= segLimit_ || start + count > segLimit_) && !inImage(start, count))
      return Step::Ended;
    if (count > 0) bankBlank_ = false;
  }
  RunState& st = frame_.state();
  st.SumLow += dataSum;
  if (st.SumLow >= kFoldAt) frame_.FoldSum();
  return Step::Next;
}

// What the fast path has done since it last told the run state.
struct Tally {
  uint32_t records = 0;
  uint64_t dataSum = 0;
  bool stored = false;
};

// The fast path: data records that lie whole in the source's buffer and inside the current
// segment, decoded a record at a time straight from the buffer into BankBuf. It stops at the first
// record that is anything else (another type, a carry, an error, a record cut by the end of the
// buffer) and leaves the cursor where that record's search for ':' begins, so that the exact
// path takes it from there with its own messages and record numbers. What it did for the records
// before is what the exact path would have done for them.
void HexReader::plainDataRecords() {
  const uint8_t* next = src_.cursor();  // the end of the last record taken
  const uint8_t* end = src_.limit();
  if (!segmentSeen_ && (afterLinear_ || linearOnly_)) {
    // The records up to a poll point only: it comes on the exact path.
    if (linearPollDue()) return;
    if (linearOnly_ && static_cast<uint64_t>(end - next) > nextPoll_ - src_.position())
      end = next + (nextPoll_ - src_.position());
  }
  Tally tally;
  for (;;) {
    const uint8_t* p = nextMark(next, end, ':');
    if (!p || end - p < 11) break;
    const int hi = hexDigit(p[1]), lo = hexDigit(p[2]);
    if ((hi | lo) < 0) break;
    const unsigned count = static_cast<unsigned>(hi * 16 + lo);
    // Records of 16 and 32 bytes (objcopy's and ours, srec_cat's) have loops of their own.
    const uint8_t* after = count == 16   ? plainRun<16>(p, end, tally)
                           : count == 32 ? plainRun<32>(p, end, tally)
                                         : p;
    if (after == p) after = plainRecord(p, end, tally);
    if (after == p) break;
    next = after;
  }
  if (tally.records == 0) return;
  src_.advanceTo(next);
  RunState& st = frame_.state();
  st.LineNo = static_cast<int32_t>(static_cast<uint32_t>(st.LineNo) + tally.records);
  if (tally.stored) bankBlank_ = false;
  st.SumLow += static_cast<int64_t>(tally.dataSum);
  if (st.SumLow >= kFoldAt) frame_.FoldSum();
}

// Records of kData data bytes from the one whose ':' is at p on, as long as they are plain data
// records inside the segment; the end of the last one taken (p when none).
template <unsigned kData>
const uint8_t* HexReader::plainRun(const uint8_t* p, const uint8_t* end, Tally& tally) {
  using Record = FixedRecord<4, kData>;
  constexpr size_t kLength = 11 + 2 * kData;  // from the ':' to the checksum's second digit
  uint8_t* const segment = BankBuf.get() + static_cast<size_t>(CurSeg) * kSegmentSize;
  const uint32_t limit = segLimit_;
  const uint8_t* taken = p;
  // The next record's place depends on the line end only, not on the decoding, so that the
  // processor can start on it before this one is checked.
  while (static_cast<size_t>(end - p) > Record::kTextRead) {
    prefetchText(p);
    Record r(p + 1);
    if (!r.leadValid() || r.lead(0) != kData || r.lead(3) != 0x00) break;
    const uint32_t start = r.lead(1) * 256u + r.lead(2) + static_cast<uint32_t>(SegOffset);
    if (start + kData > limit) break;
    unsigned data;
    uint8_t check;
    if (!r.finish(segment + start, data, check) || ((r.leadSum() + data + check) & 0xFF) != 0)
      break;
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
const uint8_t* HexReader::plainRecord(const uint8_t* p, const uint8_t* end, Tally& tally) {
  uint8_t head[4];
  unsigned recSum = 0;
  if (!decodeHexBytes(p + 1, head, 4, recSum) || head[3] != 0x00) return p;
  const unsigned count = head[0];
  if (static_cast<size_t>(end - p) < 11 + 2 * size_t{count}) return p;
  const uint32_t start = head[1] * 256u + head[2] + static_cast<uint32_t>(SegOffset);
  if (start >= segLimit_ || start + count > segLimit_) return p;
  uint8_t* at = BankBuf.get() + static_cast<size_t>(CurSeg) * kSegmentSize + start;
  unsigned data = 0;
  uint8_t check[1];
  if (!decodeHexBytes(p + 9, at, count, data) ||
      !decodeHexBytes(p + 9 + 2 * count, check, 1, recSum) || ((recSum + data) & 0xFF) != 0)
    return p;
  ++tally.records;
  tally.dataSum += data;
  tally.stored |= count > 0;
  return p + 11 + 2 * count;
}

// One record, from the character after its ':'.
HexReader::Step HexReader::record() {
  RunState& st = frame_.state();
  st.LineNo = static_cast<int32_t>(static_cast<uint32_t>(st.LineNo) + 1);
  const uint8_t* h = src_.take(8, scratch_);
  uint8_t head[4];
  unsigned recSum = 0;
  if (!h || !decodeHexBytes(h, head, 4, recSum)) return checksumError();
  const unsigned count = head[0];
  const unsigned type = head[3];

  if (type != 0x02 && linearPollDue() && linearPoll()) return Step::Ended;
  afterLinear_ = false;

  if (type == 0x00) return dataRecord(count, head[1] * 256u + head[2], recSum);

  if (type == 0x02) {
    segmentSeen_ = true;
    // The poll point of the reader, before the record's value is read.
    if (frame_.poll(static_cast<double>(src_.position() / 65536))) return Step::Ended;
    const uint8_t* s = src_.take(6, scratch_);
    uint8_t v[3];
    if (!s || !decodeHexBytes(s, v, 3, recSum)) return checksumError();
    SegAddr = v[0] * 256 + v[1];
    SegOffset = (SegAddr % 4096) * 16;
    CurSeg = (SegAddr / 4096 + LinAddr) % 16;
    SegUsed[CurSeg] = -1;
    segmentMoved();
    if ((recSum & 0xFF) != 0) return checksumError();
    return Step::Next;
  }

  if (type == 0x04) {
    const uint8_t* s = src_.take(6, scratch_);
    uint8_t v[3];
    if (!s || !decodeHexBytes(s, v, 3, recSum)) return checksumError();
    if ((recSum & 0xFF) != 0) return checksumError();
    int32_t value = v[0] * 256 + v[1];
    // Leaving the bank saves it and entering one loads it. A record that selects the bank
    // already current would only write BankBuf out and read the same bytes back: it is skipped.
    if (value / 16 != CurBank && !SaveBank()) return Step::Ended;
    LinAddr = value;
    CurSeg = (LinAddr + SegAddr / 4096) % 16;
    SegUsed[CurSeg] = -1;
    if (LinAddr / 16 != CurBank && !EnterBank(LinAddr / 16)) return Step::Ended;
    segmentMoved();
    afterLinear_ = true;
    return Step::Next;
  }

  if (type == 0x01) {
    const uint8_t* s = src_.take(2, scratch_);
    uint8_t v[1];
    if (!s || !decodeHexBytes(s, v, 1, recSum) || (recSum & 0xFF) != 0) return checksumError();
    return endOfFile();
  }

  if (allRecords_ && (type == 0x03 || type == 0x05))
    return startRecord(count, head[1] * 256u + head[2], recSum);

  frame_.badRecErr();
  return Step::Ended;
}

// Types 03 and 05 (start segment address, start linear address): four bytes of address at
// address field 0000, checked and not used for the image.
HexReader::Step HexReader::startRecord(unsigned count, unsigned address, unsigned recSum) {
  if (count != 4 || address != 0) {
    frame_.badRecErr();
    return Step::Ended;
  }
  const uint8_t* s = src_.take(10, scratch_);
  uint8_t v[5];
  if (!s || !decodeHexBytes(s, v, 5, recSum) || (recSum & 0xFF) != 0) return checksumError();
  return Step::Next;
}

// The End Of File record: the destination from address 0, bank by bank, 1 MiB at a time.
HexReader::Step HexReader::endOfFile() {
  if (placed_) return writePlaced();
  DestSlot& dest = frame_.dest();
  int TopBank = 0;
  for (int n = kBanks - 1; n > 0; --n) {
    if (BankUsed[n]) {
      TopBank = n;
      break;
    }
  }
  if (TopBank == 0) {
    // A single-bank image keeps the ROM size that its highest selected segment asks for.
    int h = 0;
    for (int s = kSegments - 1; s >= 1; --s) {
      if (SegUsed[s]) {
        h = s;
        break;
      }
    }
    dest.write(BankBuf.get(), static_cast<size_t>(romSize(static_cast<uint32_t>(h))));
  } else {
    if (!SaveBank()) return Step::Ended;
    // A source in address order leaves every bank in the work file at its own place: the work
    // file is then the image, and becomes the destination without a copy.
    if (frame_.slots().destFromBanks(0, TopBank + 1, uint64_t{kBankSize} * (TopBank + 1))) {
      frame_.successEnding();
      return Step::Ended;
    }
    for (int n = 0; n <= TopBank; ++n) {
      if (!recallBank(n)) return Step::Ended;
      if (frame_.writeOutput(BankBuf.get(), kBankSize, progress())) return Step::Ended;
      if (frame_.ioFailed()) {
        frame_.ioFailEnding();
        return Step::Ended;
      }
    }
  }
  frame_.successEnding();
  return Step::Ended;
}

// The End Of File record of an image placed by a base or a ROM size: the destination from the
// base, the ROM size's bytes or, automatically, the ROM size of the highest 64 KiB unit selected
// from the base on; a bank at a time, the fill for banks no record selected and for anything
// past the top of the 4 GiB space.
HexReader::Step HexReader::writePlaced() {
  const uint64_t base = uint64_t{baseUnit_} * kSegmentSize;
  uint64_t size = romSize_;
  if (size == 0)
    size = romSize(topUnit_ > int64_t{baseUnit_} ? static_cast<uint32_t>(topUnit_ - baseUnit_) : 0);
  const uint64_t end = base + size;
  const int firstBank = static_cast<int>(base / kBankSize);
  // An image inside the current bank is written from BankBuf; any other from the bank files.
  const bool fromFiles =
      !(firstBank == CurBank && end <= (uint64_t{static_cast<uint32_t>(CurBank)} + 1) * kBankSize);
  if (fromFiles && !SaveBank()) return Step::Ended;
  // As for the default image: banks saved in address order from a base on a bank's start make
  // the work file the image.
  if (fromFiles && base % kBankSize == 0) {
    const uint64_t banks = (size + kBankSize - 1) / kBankSize;
    if (firstBank + banks <= uint64_t{kBanks} &&
        frame_.slots().destFromBanks(firstBank, static_cast<int>(banks), size)) {
      frame_.successEnding();
      return Step::Ended;
    }
  }
  DestSlot& dest = frame_.dest();
  for (uint64_t at = base; at < end;) {
    const uint64_t bankStart = at / kBankSize * kBankSize;
    const uint64_t stop = std::min(end, bankStart + kBankSize);
    const int n = static_cast<int>(bankStart / kBankSize);
    if (fromFiles && !recallBank(n)) return Step::Ended;
    const uint8_t* from = BankBuf.get() + (at - bankStart);
    const size_t length = static_cast<size_t>(stop - at);
    // An image that spans the work file's banks, or a long fill, is written with poll points.
    if (!fromFiles)
      dest.write(from, length);
    else if (frame_.writeOutput(from, length, progress()))
      return Step::Ended;
    if (frame_.ioFailed()) {
      frame_.ioFailEnding();
      return Step::Ended;
    }
    at = stop;
  }
  frame_.successEnding();
  return Step::Ended;
}

void HexReader::run() {
  FillBank();
  BankUsed[0] = -1;
  segmentMoved();
  for (;;) {
    plainDataRecords();
    // Line ends and any other text up to the next ':' are skipped.
    switch (src_.skipPast(':')) {
      case SourceSlot::Mark::EndedBefore:
        missingEnd(text::kM1a, text::kM1b);
        return;
      case SourceSlot::Mark::EndedWhileLooking:
        missingEnd(text::kM2a, text::kM2b);
        return;
      case SourceSlot::Mark::Found:
        break;
    }
    if (record() == Step::Ended) return;
  }
}

}  // namespace

void HexToBin(RunFrame& frame) {
  if (!frame.BeginRun(kParams)) return;
  // The window takes any ROM size up to 4 GiB; the image ends at the top of 4 GiB at most.
  const ConversionSettings& s = frame.settings();
  if (s.romSize > k4GiB - s.base) {
    frame.failEnding(romSizeText(s.romSize) + text::kRomSizeTooLarge + "\r" +
                     romSizeText(k4GiB - s.base) + text::kRomSizeMax);
    return;
  }
  frame.source().readAhead();  // decoding the text takes longer than reading it
  auto reader = std::make_unique<HexReader>(frame);
  reader->run();
}

}  // namespace zam
