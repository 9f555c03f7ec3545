// Arbitrary bytes into the API's request reader, in pieces whose sizes the input chooses, over small limits so that
// every limit is reached often.
// Properties: a Feed takes no more than it is given, all of it while the request is not whole, and nothing once it is
// whole or refused; a refusal is final and carries one of the statuses the reader answers with; a whole request's
// body, header lines and header block are within the limits, and Take() leaves the reader idle.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ctl/http_request.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace k7310;
  using State = HttpRequestParser::State;
  if (size < 2) return 0;
  // The first two bytes choose the limits, so that the fuzzer reaches each of them with short inputs.
  const HttpLimits limits{static_cast<std::size_t>(16 + (data[0] & 0x7F) * 4),
                          static_cast<std::size_t>(1 + (data[0] >> 5)), static_cast<std::size_t>(data[1])};
  HttpRequestParser p(limits);
  // The rest of the input is pieces, each after a byte that gives its size (0: all that is left), as a socket might
  // deliver them; what a Feed leaves is given again with the next piece, as the server does.
  std::string pending;
  std::size_t at = 2;
  while (at < size) {
    const std::size_t want = data[at++];
    const std::size_t n = want == 0 ? size - at : std::min(want, size - at);
    pending.append(reinterpret_cast<const char*>(data + at), n);
    at += n;
    while (!pending.empty()) {
      const std::size_t taken = p.Feed(pending);
      K7310_FUZZ_CHECK(taken <= pending.size());
      pending.erase(0, taken);
      if (p.GetState() == State::NeedMore) {
        K7310_FUZZ_CHECK(pending.empty());
        break;
      }
      K7310_FUZZ_CHECK(p.Started());
      K7310_FUZZ_CHECK(p.Feed(pending) == 0);
      if (p.GetState() == State::Failed) {
        const int s = p.Status();
        K7310_FUZZ_CHECK(s == 400 || s == 413 || s == 431 || s == 501 || s == 505);
        K7310_FUZZ_CHECK(!p.Reason().empty());
        K7310_FUZZ_CHECK(p.Feed("GET / HTTP/1.1\r\n\r\n") == 0 && p.GetState() == State::Failed);
        return 0;
      }
      const HttpRequest r = p.Take();
      K7310_FUZZ_CHECK(p.GetState() == State::NeedMore && !p.Started());
      K7310_FUZZ_CHECK(r.body.size() <= limits.bodyBytes);
      K7310_FUZZ_CHECK(r.headers.size() <= limits.headerLines);
      K7310_FUZZ_CHECK(r.minorVersion == 0 || r.minorVersion == 1);
      K7310_FUZZ_CHECK(!r.method.empty() && !r.target.empty() && r.target[0] == '/');
      // The request line and each header line, at their shortest (a bare LF, no spaces), and the empty line.
      std::size_t headBytes = r.method.size() + 1 + r.target.size() + 1 + 8 + 1 + 1;
      for (const auto& [name, value] : r.headers) headBytes += name.size() + 1 + value.size() + 1;
      K7310_FUZZ_CHECK(headBytes <= limits.headerBytes);
    }
  }
  return 0;
}
