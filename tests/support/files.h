#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zam::test {

// A fresh folder that is the current directory for the test's life; removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void writeFile(const std::filesystem::path& p, const std::string& bytes);
void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::string readFile(const std::filesystem::path& p);
std::vector<uint8_t> readBytes(const std::filesystem::path& p);
// Reproducible pseudo-random bytes.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed);
// The names of the folder's entries, sorted (to see that nothing was left behind).
std::vector<std::string> listFolder(const std::filesystem::path& p);
// The locale variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) that a program gets, by name.
using Locale = std::vector<std::pair<std::string, std::string>>;

// Runs a program with arguments (no shell) and returns its exit status; output goes to files
// when given. The program sees only the locale variables given (none by default, so that zam
// speaks Japanese whatever the caller's locale).
int runProgram(const std::vector<std::string>& argv, const std::string& stdoutFile = "",
               const std::string& stderrFile = "", const Locale& locale = {});

}  // namespace zam::test
