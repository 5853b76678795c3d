#pragma once

#include <string>

#include "app/file_info.h"

namespace zam::cli {

// zam info's lines for one file: its name and format, then one line for each fact, indented,
// with a line for each data range.
std::string infoText(const std::string& file, const FileInfo& info);
// The same as one JSON object on one line (no line end), with the keys file, format, records,
// ranges, start_address, sum, crc32, image_size and error.
std::string infoJson(const std::string& file, const FileInfo& info);

// A JSON string: quotes, backslashes and control characters escaped, UTF-8 kept as it is.
std::string jsonString(const std::string& text);

}  // namespace zam::cli
