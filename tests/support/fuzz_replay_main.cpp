// A fuzz target's entry point run over a corpus in the ordinary build (no libFuzzer): every file under the folders
// given, whole, cut in half, and with each of its first bytes set in turn to a few other values (a hex digit, a
// non-hex byte), and the empty input: the seeds alone hold mostly zero fields, which hide a field read from the
// wrong place. A broken property aborts (fuzz_check.h); the sanitizer build
// reports memory faults. A corpus folder with no input fails, so that a missing seed run cannot pass unseen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kMutatedBytes = 512;

void Run(const std::string& input) {
  // A copy of exactly the input's size, so that a read past its end is a sanitizer finding.
  std::vector<std::uint8_t> bytes(input.begin(), input.end());
  LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " CORPUS_DIR...\n";
    return 2;
  }
  Run({});
  for (int a = 1; a < argc; ++a) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(argv[a], error))
      if (e.is_regular_file()) files.push_back(e.path());
    if (error || files.empty()) {
      std::cerr << argv[a] << ": no inputs" << (error ? " (" + error.message() + ")" : std::string()) << "\n";
      return 1;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      std::ifstream in(f, std::ios::binary);
      const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.eof() && in.fail()) {
        std::cerr << f << ": cannot read\n";
        return 1;
      }
      Run(input);
      Run(input.substr(0, input.size() / 2));
      for (std::size_t i = 0; i < std::min<std::size_t>(input.size(), kMutatedBytes); ++i) {
        for (const char c : {'0', '7', 'F', '\xFF'}) {
          if (input[i] == c) continue;
          std::string mutated = input;
          mutated[i] = c;
          Run(mutated);
        }
      }
    }
    std::cout << argv[a] << ": " << files.size() << " inputs replayed\n";
  }
  return 0;
}
