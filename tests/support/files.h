#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zam::test {

// A fresh folder for the test's life; removed afterwards. Tests name their files in it with
// dir / "name". Only a test of the window's own use of the current directory enters it (and
// gets the previous current directory back at the end).
class TempFolder {
 public:
  enum class Current { Stay, Enter };
  explicit TempFolder(Current current = Current::Stay);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // empty unless the folder was entered
};

// A new folder of a unique name in parent, only for this process (mode 0700 on POSIX); throws
// std::runtime_error when none can be made.
std::filesystem::path makeFolder(const std::filesystem::path& parent, const std::string& prefix);

void writeFile(const std::filesystem::path& p, const std::string& bytes);
void writeFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);
std::string readFile(const std::filesystem::path& p);
std::vector<uint8_t> readBytes(const std::filesystem::path& p);
// Reproducible pseudo-random bytes.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed);
// The names of the folder's entries, sorted (to see that nothing was left behind).
std::vector<std::string> listFolder(const std::filesystem::path& p);
// Why the test peer `name` (objcopy, srec_cat) at `path` cannot run here, or "" when it can:
// it is missing, or this is the Windows build, and the peers are Linux programs.
std::string peerAbsence(const std::string& path, const char* name);
// What zam writes on standard error for an error of these lines ("\n" between them, a last "\n"
// or none): each line after "zam: ", each ending in "\n".
std::string zamErrorLines(const std::string& lines);

// The locale variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) that a program gets, by name.
using Locale = std::vector<std::pair<std::string, std::string>>;

// Runs a program with arguments (no shell) and returns its exit status; output goes to files
// when given. The program starts in folder when one is given, as if a shell were there. It sees
// only the locale variables given (none by default, so that zam speaks Japanese whatever the
// caller's locale).
int runProgram(const std::vector<std::string>& argv, const std::string& stdoutFile = "",
               const std::string& stderrFile = "", const std::filesystem::path& folder = {},
               const Locale& locale = {});

}  // namespace zam::test
