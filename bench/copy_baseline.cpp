// The copy baseline: reads SOURCE in 1 MiB blocks and writes OUT_BYTES bytes, which is what any
// converter must at least do for the same source and output size. It writes them as zam does:
// into a new file beside DEST, which then replaces DEST by a rename. Truncating DEST in place
// instead would free DEST's old pages before the first write, a cost that zam pays only at its
// rename; writing to a name that was removed beforehand would skip that cost, which zam pays
// whenever its destination exists.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: copy_baseline SOURCE DEST OUT_BYTES\n");
    return 2;
  }
  const std::string dest = argv[2];
  const std::string fresh = dest + ".baseline-new";
  ::unlink(fresh.c_str());
  int in = ::open(argv[1], O_RDONLY);
  int out = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (in < 0 || out < 0) return 1;
  unsigned long long want = std::strtoull(argv[3], nullptr, 10);
  std::vector<char> buf(1 << 20);
  unsigned long long written = 0;
  // A block written for every block read, so that reads and writes interleave as a converter's
  // do; then the rest of the output.
  for (;;) {
    ssize_t r = ::read(in, buf.data(), buf.size());
    if (r < 0) return 1;
    if (r == 0) break;
    size_t n = buf.size();
    if (written + n > want) n = static_cast<size_t>(want - written);
    if (n && ::write(out, buf.data(), n) != static_cast<ssize_t>(n)) return 1;
    written += n;
  }
  while (written < want) {
    size_t n = buf.size();
    if (written + n > want) n = static_cast<size_t>(want - written);
    if (::write(out, buf.data(), n) != static_cast<ssize_t>(n)) return 1;
    written += n;
  }
  if (::close(out) != 0 || ::close(in) != 0) return 1;
  return ::rename(fresh.c_str(), dest.c_str()) == 0 ? 0 : 1;
}
