#include "srec/mot_to_bin.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "core/hex_codec.h"
#include "core/texts.h"

namespace zam {
namespace {

constexpr uint32_t kBankSize = 65536;
constexpr int kBanks = 256;
constexpr uint32_t kSpace = kBankSize * kBanks;  // 24-bit addresses

// BeginRun raises a maximum below 1 to 1.
double progressMaximum(uint64_t length) { return static_cast<double>(length / kBankSize); }

const ConverterParams kParams = {
    /*pumpAfterNames=*/false,
    NoInputExit::CloseOnly,
    text::kMotToBinDone,
    text::kOutSize,
    SizeFrom::DestWritten,
    /*textReader=*/true,
    /*pumpInSummary=*/false,
    std::numeric_limits<uint64_t>::max(),
    nullptr,
    progressMaximum,
};

// Reads the source straight from the slot's buffer; only the end of a buffer goes the slow way.
class Scanner {
 public:
  explicit Scanner(SourceSlot& src) : src_(src), p_(src.cursor()), e_(src.limit()) {}

  enum Mark { Found, EndedBefore, EndedWhileLooking };

  // Consumes bytes up to and including the next 'S'. EndedBefore when no byte was left at all,
  // EndedWhileLooking when the source ended among bytes that were not 'S'.
  Mark nextMark() {
    if (p_ == e_ && !more()) return EndedBefore;
    for (;;) {
      auto* s = static_cast<const uint8_t*>(std::memchr(p_, 'S', static_cast<size_t>(e_ - p_)));
      if (s) {
        p_ = s + 1;
        return Found;
      }
      p_ = e_;
      if (!more()) return EndedWhileLooking;
    }
  }

  // The next byte, or -1 when the source has ended.
  int get() {
    if (p_ == e_ && !more()) return -1;
    return *p_++;
  }

  // Two hexadecimal digits as a byte; false when either is no digit or the source ended.
  bool byte(uint8_t& out) {
    int hi, lo;
    if (e_ - p_ >= 2) {
      hi = hexdetail::kDigits[p_[0]];
      lo = hexdetail::kDigits[p_[1]];
      p_ += 2;
    } else {
      hi = hexDigit(get());
      lo = hexDigit(get());
    }
    out = static_cast<uint8_t>(static_cast<unsigned>(hi) << 4 | static_cast<unsigned>(lo));
    return (hi | lo) >= 0;
  }

  // n bytes of digit pairs into dst, their values added to sum; false as for byte().
  bool bytes(uint8_t* dst, size_t n, unsigned& sum) {
    if (static_cast<size_t>(e_ - p_) >= 2 * n) {
      const uint8_t* p = p_;
      p_ += 2 * n;
      return decodeHexBytes(p, dst, static_cast<unsigned>(n), sum);
    }
    for (size_t k = 0; k < n; ++k) {
      if (!byte(dst[k])) return false;
      sum += dst[k];
    }
    return true;
  }

  // Bytes consumed so far.
  uint64_t position() {
    src_.advanceTo(p_);
    return src_.position();
  }

 private:
  bool more() {
    src_.advanceTo(p_);
    if (!src_.refill()) return false;
    p_ = src_.cursor();
    e_ = src_.limit();
    return true;
  }

  SourceSlot& src_;
  const uint8_t* p_;
  const uint8_t* e_;
};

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
  MotRun(RunFrame& frame, std::unique_ptr<uint8_t[]> image)
      : frame_(frame), in_(frame.source()), image_(std::move(image)), MotImage(image_.get()) {
    MotBankUsed.fill(false);
    ClaimBank(0);
  }

  void run() {
    RunState& st = frame_.state();
    for (;;) {
      switch (in_.nextMark()) {
        case Scanner::EndedBefore:
          return missingEnd(text::kM1a, text::kM1b);
        case Scanner::EndedWhileLooking:
          return missingEnd(text::kM2a, text::kM2b);
        case Scanner::Found:
          break;
      }
      st.LineNo = static_cast<int32_t>(static_cast<uint32_t>(st.LineNo) + 1);
      if (st.LineNo % 100 == 0 && frame_.poll(static_cast<double>(in_.position() / kBankSize)))
        return;
      int type = in_.get();
      switch (type) {
        case '1':
        case '2':
        case '3':
          if (!dataRecord(type - '0')) return;
          break;
        case '0':
          if (!headerRecord()) return;
          break;
        case '7':
        case '8':
        case '9':
          // S7, S8 and S9 carry 4, 3 and 2 address bytes.
          if (terminationRecord(11 - (type - '0'))) output();
          return;
        case -1:  // an 'S' as the source's last byte: a record cut off
          cSumErr();
          return;
        default:
          frame_.badRecErr();
          frame_.finSub();
          return;
      }
    }
  }

 private:
  void ClaimBank(unsigned b) {
    if (MotBankUsed[b]) return;
    MotBankUsed[b] = true;
    std::memset(MotImage + size_t{b} * kBankSize, 0xFF, kBankSize);
  }

  bool cSumErr() {
    frame_.cSumErr();
    frame_.finSub();
    return false;
  }

  // The failure boxes that name the record: name, record number, text; second line.
  bool addressErr(const char* line1, const char* line2) {
    frame_.failEnding(frame_.sourceLookupName() + " " + std::to_string(frame_.state().LineNo) +
                      line1 + "\r" + line2);
    return false;
  }

  void missingEnd(const char* line1, const char* line2) {
    frame_.failEnding(frame_.sourceLookupName() + " " + line1 + "\r" + line2);
  }

  bool checksumPasses(unsigned RecSum) {
    uint8_t c;
    return in_.byte(c) && static_cast<uint8_t>(RecSum + c) == 0xFF;
  }

  // S1, S2, S3: kind 1, 2, 3 with 2, 3, 4 address bytes.
  bool dataRecord(int kind) {
    const unsigned addressBytes = static_cast<unsigned>(kind) + 1;
    uint8_t count;
    if (!in_.byte(count)) return cSumErr();
    // A count that leaves no room for address and checksum would mean fewer than no data.
    if (count < addressBytes + 1) {
      frame_.badRecErr();
      frame_.finSub();
      return false;
    }
    const unsigned n = count - addressBytes - 1;
    unsigned RecSum = count;
    uint8_t MotBank = 0;
    if (kind >= 2) {
      if (!in_.byte(MotBank)) return cSumErr();
      if (kind == 3) {
        if (MotBank != 0) return addressErr(text::kS3TooHigh, text::kNo16M);
        if (!in_.byte(MotBank)) return cSumErr();
      }
      RecSum += MotBank;
    }
    uint8_t high, low;
    if (!in_.byte(high) || !in_.byte(low)) return cSumErr();
    RecSum += high + low;
    const uint32_t start = uint32_t{MotBank} * kBankSize + high * 256u + low;
    // A record that runs past the end of its bank goes on in the next; none goes past the top.
    if (n > 0 && start + n - 1 >= kSpace) return addressErr(text::kPast16M, text::kNo16M);
    ClaimBank(MotBank);
    if (n > 0) ClaimBank((start + n - 1) / kBankSize);
    unsigned data = 0;
    if (!in_.bytes(MotImage + start, n, data)) return cSumErr();
    RecSum += data;
    frame_.state().SumLow += data;
    if (!checksumPasses(RecSum)) return cSumErr();
    return true;
  }

  // S0: checked, neither stored nor summed.
  bool headerRecord() {
    uint8_t count, high, low;
    if (!in_.byte(count) || !in_.byte(high) || !in_.byte(low)) return cSumErr();
    unsigned RecSum = count + high + low;
    uint8_t text[256];
    if (!in_.bytes(text, count > 3 ? count - 3u : 0u, RecSum)) return cSumErr();
    if (!checksumPasses(RecSum)) return cSumErr();
    return true;
  }

  // S7, S8, S9: the count is not used; the start address is read and ignored.
  bool terminationRecord(unsigned addressBytes) {
    uint8_t count;
    if (!in_.byte(count)) return cSumErr();
    unsigned RecSum = count;
    uint8_t address[16];  // wider than needed: GCC 12 cannot see that only addressBytes are stored
    if (!in_.bytes(address, addressBytes, RecSum)) return cSumErr();
    if (!checksumPasses(RecSum)) return cSumErr();
    return true;
  }

  // Writes the image from address 0 up to its ROM size straight from MotImage, 0xFF for the
  // banks no record stored into.
  void output() {
    int MotTopBank = kBanks - 1;
    while (!MotBankUsed[MotTopBank]) --MotTopBank;
    const int banks = MotTopBank == 0   ? 1
                      : MotTopBank == 1 ? 2
                      : MotTopBank <= 3 ? 4
                      : MotTopBank <= 7 ? 8
                                        : (MotTopBank / 16 + 1) * 16;
    DestSlot& dest = frame_.dest();
    for (int b = 0; b < banks;) {
      if (!MotBankUsed[b]) {
        dest.write(unclaimedBank().data(), kBankSize);
        ++b;
        continue;
      }
      int e = b;
      while (e < banks && MotBankUsed[e]) ++e;
      dest.write(MotImage + size_t(b) * kBankSize, size_t(e - b) * kBankSize);
      b = e;
    }
    image_.reset();  // written; the run needs it no more
    MotImage = nullptr;
    frame_.successEnding();
  }

  RunFrame& frame_;
  Scanner in_;
  std::unique_ptr<uint8_t[]> image_;
  uint8_t* MotImage;
  std::array<bool, kBanks> MotBankUsed;
};

}  // namespace

void MotToBin(RunFrame& frame) {
  if (!frame.BeginRun(kParams)) return;
  // The whole 24-bit space, 256 banks of 64 KiB; a bank's bytes are set when it is claimed.
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[kSpace]);
  if (!image) {
    frame.failEnding(std::string(text::kNoMemory) + "\r" + text::kAbort);
    return;
  }
  MotRun(frame, std::move(image)).run();
}

}  // namespace zam
