/*
 * Turns the FileInfo of one file into the output of zam info, either as aligned lines for people
 * or as one JSON object. Both forms are built by appending to a string from the same small helpers
 * for sums, checksums and messages, so the caller does the printing. The text form leaves out what
 * does not apply, while the JSON form writes every key each time, with null for a missing value.
 */
#include "cli/report.h"

#include <cstdio>

#include "core/formats.h"
#include "core/run_frame.h"

namespace zam::cli {
namespace {

const char* formatName(SourceFormat format) {
  switch (format) {
    case SourceFormat::Binary:
      return "binary";
    case SourceFormat::IntelHex:
      return "intel-hex";
    case SourceFormat::MotorolaS:
      return "motorola-s";
  }
  return "";
}

const char* formatTitle(SourceFormat format) {
  switch (format) {
    case SourceFormat::Binary:
      return "binary";
    case SourceFormat::IntelHex:
      return "Intel HEX";
    case SourceFormat::MotorolaS:
      return "Motorola S";
  }
  return "";
}

// digits is a minimum: with 8, 0x1234 gives 0x00001234, and an address above 32 bits simply grows.
// The longest result, 0x and 16 digits, fits the buffer.
std::string hex(uint64_t value, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

std::string crcText(uint32_t crc) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(crc));
  return buf;
}

// Zero is spelled here instead of going through groupedDecimal; only 1 takes the singular.
std::string bytesText(uint64_t n) {
  return (n == 0 ? std::string("0") : groupedDecimal(n)) + (n == 1 ? " byte" : " bytes");
}

// The lines of a box as one line.
std::string oneLine(const std::string& text, const char* between) {
  // A carriage return is what separates the lines of a box; other characters, a line feed
  // included, pass unchanged.
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += between;
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string infoText(const std::string& file, const FileInfo& info) {
  // An unreadable file gets this single line, since it has no facts to list.
  if (!info.readable) return file + ": error: " + oneLine(info.errorMessage, " ") + "\n";
  std::string out = file + ": " + formatTitle(info.format) + "\n";
  if (info.format != SourceFormat::Binary) {
    out += "  records:     ";
    if (info.records.empty()) out += "none";
    for (size_t i = 0; i < info.records.size(); ++i)
      out += (i ? ", " : "") + info.records[i].first + " " + groupedDecimal(info.records[i].second);
    out += "\n";
  }
  if (info.ranges.empty()) out += "  data:        none\n";
  for (size_t i = 0; i < info.ranges.size(); ++i) {
    const Range& r = info.ranges[i];
    // end is one past the last byte, so the last address is end - 1: start 0x100 and end 0x110
    // print as 0x00000100-0x0000010F. Later ranges are indented to stay under the first.
    out += std::string(i ? "               " : "  data:        ") + hex(r.start, 8) + "-" +
           hex(r.end - 1, 8) + "  " + bytesText(r.length()) + "\n";
  }
  if (info.format != SourceFormat::Binary)
    out += "  start:       " + (info.startAddress ? hex(*info.startAddress, 8) : "none") + "\n";
  out += "  sum:         " + sumText(info.sum) + "\n";
  out += "  CRC-32:      " + crcText(info.crc32) + "\n";
  if (info.imageSize) out += "  image size:  " + bytesText(*info.imageSize) + "\n";
  if (info.canceled) out += "  error:       canceled\n";
  if (!info.errorMessage.empty()) out += "  error:       " + oneLine(info.errorMessage, " ") + "\n";
  return out;
}

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a UTF-8 byte from 0x80 up is negative and would pass the test for
    // control characters below; as unsigned it is copied as it is.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string infoJson(const std::string& file, const FileInfo& info) {
  std::string out = "{\"file\":" + jsonString(file) + ",\"format\":" +
                    (info.readable ? "\"" + std::string(formatName(info.format)) + "\"" : "null") +
                    ",\"records\":{";
  for (size_t i = 0; i < info.records.size(); ++i)
    out += (i ? "," : "") + jsonString(info.records[i].first) + ":" +
           std::to_string(info.records[i].second);
  out += "},\"ranges\":[";
  for (size_t i = 0; i < info.ranges.size(); ++i) {
    const Range& r = info.ranges[i];
    // As in the text form, end is the last address, not one past it, but in decimal.
    out += std::string(i ? "," : "") + "{\"start\":" + std::to_string(r.start) +
           ",\"end\":" + std::to_string(r.end - 1) + ",\"length\":" + std::to_string(r.length()) +
           "}";
  }
  out += "],\"start_address\":" +
         (info.startAddress ? std::to_string(*info.startAddress) : std::string("null"));
  // The CRC is a string because a JSON number could keep neither its hex digits nor its leading
  // zeros.
  out += ",\"sum\":\"" + sumText(info.sum) + "\",\"crc32\":\"" + crcText(info.crc32) + "\"";
  out +=
      ",\"image_size\":" + (info.imageSize ? std::to_string(*info.imageSize) : std::string("null"));
  out += ",\"error\":";
  if (!info.failed) {
    out += "null";
  } else {
    // The message's line breaks become line feeds, which jsonString then escapes, so the object
    // stays on one line. A cancellation takes the place of the message.
    out += "{\"record\":" +
           (info.errorRecord ? std::to_string(*info.errorRecord) : std::string("null")) +
           ",\"message\":" +
           jsonString(info.canceled ? "canceled" : oneLine(info.errorMessage, "\n")) + "}";
  }
  return out + "}";
}

}  // namespace zam::cli
