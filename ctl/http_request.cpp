/*
 * Parses one HTTP/1.0 or 1.1 request at a time from bytes fed in pieces, holding no more than the
 * limits allow. Feed copies body and chunk data in bulk and hands every other byte to TakeByte,
 * which moves through the phases Idle, Head, Body or ChunkSize, ChunkData and ChunkDataEnd, then
 * Trailer. EndLine turns each finished line into the request line, a header or the end of the
 * head, and EndHead picks the framing from Content-Length or Transfer-Encoding. Fail and Complete
 * stop Feed, and Take hands over a complete request and resets for the next one.
 */
#include "ctl/http_request.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace k7310 {
namespace {

// Empty lines a client may send before a request line (some send CRLF after a body); one more is refused.
constexpr int kMaxLeadingEmptyLines = 4;
// A chunk size in hexadecimal: 16 digits hold any 64-bit size, leading zeros included.
constexpr int kMaxChunkSizeDigits = 16;
// What follows a chunk's size on its line (extensions and the spaces before them), which is read and dropped.
constexpr std::size_t kMaxChunkExtensionBytes = 256;
// Content-Length: 19 digits fit 64 bits.
constexpr std::size_t kMaxContentLengthDigits = 19;

// ASCII only: bytes above 0x7F are left as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The size check comes first so std::equal never reads past the end of b.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

// The characters of a field name or method: "Content-Length" passes, while "Content Length" fails
// at the space.
bool IsTchar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// An empty string is not a token, so a line such as ":x" is refused at the name check.
bool IsToken(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsTchar); }

// A control byte other than HTAB, or DEL.
bool IsControl(char c) {
  // Cast to unsigned so that bytes of 0x80 and above, where char is signed, do not count as
  // control bytes.
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 for a byte that is not a hex digit; TakeChunkSizeByte refuses on it.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view TrimSpaces(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Whether the comma-separated list `list` holds `token` (compared without case).
bool ListHas(std::string_view list, std::string_view token) {
  // Example: "keep-alive, Close" checks "keep-alive", drops it with its comma, then matches "
  // Close" once trimmed. When no comma is left, substr(0, npos) takes the whole rest.
  while (true) {
    const auto comma = list.find(',');
    if (EqualNoCase(TrimSpaces(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

// Gives the first match only, as a view into the request's own string, so it is valid while the
// request and its headers are unchanged.
std::optional<std::string_view> HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (EqualNoCase(n, name)) return std::string_view(v);
  }
  return std::nullopt;
}

// EndHead uses this to refuse duplicate Content-Length or Transfer-Encoding headers.
std::size_t HttpRequest::HeaderCount(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(headers.begin(), headers.end(), [&](const auto& h) { return EqualNoCase(h.first, name); }));
}

HttpRequestParser::HttpRequestParser(HttpLimits limits) : limits_(limits) {}

// Leading empty lines keep the phase Idle, so a connection that has sent only line ends counts as
// not started (closed without a 408).
bool HttpRequestParser::Started() const { return phase_ != Phase::Idle || state_ != State::NeedMore; }

// Reset after the move lets the next pipelined request start from Idle with fresh counters.
HttpRequest HttpRequestParser::Take() {
  if (state_ != State::Complete) return {};
  HttpRequest taken = std::move(request_);
  Reset();
  return taken;
}

// A fresh parser with the same limits clears every counter and the buffered line at once.
void HttpRequestParser::Reset() { *this = HttpRequestParser(limits_); }

// The partial line's memory is given back, since a failed parser keeps nothing further. Feed's
// loop stops at its next check.
void HttpRequestParser::Fail(int status, std::string reason) {
  state_ = State::Failed;
  status_ = status;
  reason_ = std::move(reason);
  line_.clear();
  line_.shrink_to_fit();
}

// Returns how many bytes were used. It stops at Complete or Failed, so bytes of a following
// pipelined request stay with the caller. Example: with 3 body bytes left, "abcGET /" returns 3.
std::size_t HttpRequestParser::Feed(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size() && state_ == State::NeedMore) {
    if (phase_ == Phase::Body || phase_ == Phase::ChunkData) {
      const std::size_t n = static_cast<std::size_t>(
          std::min<std::uint64_t>(bodyLeft_, static_cast<std::uint64_t>(bytes.size() - taken)));
      request_.body.append(bytes.substr(taken, n));
      taken += n;
      bodyLeft_ -= n;
      // A Content-Length body is now whole; a chunk must still be followed by its line end.
      if (bodyLeft_ == 0) {
        if (phase_ == Phase::Body) {
          state_ = State::Complete;
        } else {
          phase_ = Phase::ChunkDataEnd;
        }
      }
      continue;
    }
    TakeByte(bytes[taken]);
    ++taken;
  }
  return taken;
}

void HttpRequestParser::TakeByte(char c) {
  // A CR ends a line only when an LF follows at once; anywhere else it is refused, since agents disagree on it.
  if (pendingCr_) {
    pendingCr_ = false;
    if (c != '\n') return Fail(400, "a CR is not followed by an LF");
  }
  switch (phase_) {
    case Phase::Idle:
      // Only LFs are counted, so "\r\n" counts once; the fifth empty line is refused.
      if (c == '\r' || c == '\n') {
        pendingCr_ = c == '\r';
        if (c == '\n' && ++emptyLines_ > kMaxLeadingEmptyLines) {
          return Fail(400, "too many empty lines before the request line");
        }
        return;
      }
      // Falls through so that the first byte of the request line counts against the header budget
      // and goes into the line.
      phase_ = Phase::Head;
      [[fallthrough]];
    case Phase::Head:
    case Phase::Trailer:
      // Every byte of the head and of the trailer counts, CR and LF included, and the count is not
      // reset in between, so trailers share the header budget.
      if (++headBytes_ > limits_.headerBytes) {
        return Fail(431, "the header block is over " + std::to_string(limits_.headerBytes) + " bytes");
      }
      if (c == '\r') {
        pendingCr_ = true;
      } else if (c == '\n') {
        EndLine();
      } else {
        line_.push_back(c);
      }
      return;
    case Phase::ChunkSize:
      return TakeChunkSizeByte(c);
    // A bare LF is taken here as well as CRLF.
    case Phase::ChunkDataEnd:
      if (c == '\r') {
        pendingCr_ = true;
        phase_ = Phase::ChunkDataCrlf;
        return;
      }
      if (c != '\n') return Fail(400, "a chunk's data is not followed by a line end");
      phase_ = Phase::ChunkSize;
      return;
    case Phase::ChunkDataCrlf:
      // The LF after the CR (checked above).
      phase_ = Phase::ChunkSize;
      return;
    case Phase::Body:
    case Phase::ChunkData:
      return;  // taken in bulk by Feed
  }
}

// A size line is hex digits, then optionally spaces or tabs and a ';' extension, then the line
// end. chunkExtBytes_ at zero means the digits are still being read.
void HttpRequestParser::TakeChunkSizeByte(char c) {
  if (c == '\r') {
    pendingCr_ = true;  // the line ends at the LF
    return;
  }
  const bool lineEnd = c == '\n';
  if (chunkExtBytes_ == 0 && !lineEnd && c != ';' && c != ' ' && c != '\t') {
    // Still in the size's digits.
    const int v = HexValue(c);
    if (v < 0) return Fail(400, "a chunk size is not hexadecimal");
    if (++chunkDigits_ > kMaxChunkSizeDigits) return Fail(400, "a chunk size has too many digits");
    chunkSize_ = chunkSize_ * 16 + static_cast<std::uint64_t>(v);
    // Checked after every digit against what is left of the budget. Example: with 4096 bytes and
    // an empty body, "100" gives 256, and "1001" gives 4097, which is refused with 413.
    if (chunkSize_ > limits_.bodyBytes - request_.body.size()) {
      return Fail(413, "the body is over " + std::to_string(limits_.bodyBytes) + " bytes");
    }
    return;
  }
  // An empty size line, or one that starts with ';' or a space, is refused.
  if (chunkDigits_ == 0) return Fail(400, "a chunk size line has no size");
  if (!lineEnd) {
    // Spaces may only lead to an extension; the extension itself is skipped within its cap.
    if (++chunkExtBytes_ > kMaxChunkExtensionBytes) return Fail(400, "a chunk's extensions are too long");
    if (IsControl(c)) return Fail(400, "a chunk extension holds a control character");
    if (!extension_) {
      if (c == ';') {
        extension_ = true;
      } else if (c != ' ' && c != '\t') {
        return Fail(400, "a chunk size is followed by something other than an extension");
      }
    }
    return;
  }
  // Digits followed by spaces with no ';' after them are refused.
  if (!extension_ && chunkExtBytes_ > 0) return Fail(400, "a chunk size is followed by spaces");
  // A zero size is the last chunk; the trailer then ends at an empty line through EndLine.
  if (chunkSize_ == 0) {
    phase_ = Phase::Trailer;
  } else {
    bodyLeft_ = chunkSize_;
    phase_ = Phase::ChunkData;
  }
  // Cleared for the next size line.
  chunkSize_ = 0;
  chunkDigits_ = 0;
  chunkExtBytes_ = 0;
  extension_ = false;
}

void HttpRequestParser::EndLine() {
  std::string line;
  line.swap(line_);
  // An empty line ends either the head (EndHead) or the trailer (Complete).
  if (line.empty()) {
    if (request_.method.empty()) return Fail(400, "the request line is empty");  // unreachable: Idle skips it
    return phase_ == Phase::Trailer ? Complete() : EndHead();
  }
  // Until RequestLine succeeds the method is empty, so the first line of the head is always read
  // as the request line.
  if (request_.method.empty() && phase_ == Phase::Head) return RequestLine(line);
  // Header and trailer lines count together; the request line does not.
  if (++headLines_ > limits_.headerLines) {
    return Fail(431, "there are over " + std::to_string(limits_.headerLines) + " header lines");
  }
  if (line.front() == ' ' || line.front() == '\t') return Fail(400, "a header line is folded");
  const auto colon = line.find(':');
  if (colon == std::string::npos) return Fail(400, "a header line has no colon");
  const std::string_view name = std::string_view(line).substr(0, colon);
  // "Host : x" is refused, since no whitespace may come between a name and its colon.
  if (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
    return Fail(400, "a header name is followed by a space");
  }
  if (!IsToken(name)) return Fail(400, "a header name is not a token");
  const std::string_view value = TrimSpaces(std::string_view(line).substr(colon + 1));
  if (std::any_of(value.begin(), value.end(), IsControl)) {
    return Fail(400, "a header value holds a control character");
  }
  // Trailer fields are checked, then dropped: none of them may change how the request is read or answered.
  if (phase_ == Phase::Head) request_.headers.emplace_back(name, value);
}

void HttpRequestParser::RequestLine(std::string_view line) {
  // Tabs are refused as well, so the parts are split only by single spaces.
  if (std::any_of(line.begin(), line.end(), [](char c) { return IsControl(c) || c == '\t'; })) {
    return Fail(400, "the request line holds a control character");
  }
  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Requires two spaces with a non-empty method and target. "GET / HTTP/1.1 x" gets past this
  // check, but its version "HTTP/1.1 x" then matches nothing and is refused with 400.
  if (sp2 == std::string_view::npos || sp1 == 0 || sp2 == sp1 + 1) {
    return Fail(400, "the request line is not a method, a target and a version");
  }
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (version == "HTTP/1.1") {
    request_.minorVersion = 1;
  } else if (version == "HTTP/1.0") {
    request_.minorVersion = 0;
  } else if (version.size() == 8 && version.starts_with("HTTP/") && IsDigit(version[5]) && version[6] == '.' &&
             IsDigit(version[7])) {
    return Fail(505, "HTTP/" + std::string(version.substr(5)) + " is not supported");
  } else {
    return Fail(400, "the request line does not end in an HTTP version");
  }
  if (!IsToken(method)) return Fail(501, "the method is not a token");
  if (target.front() != '/') return Fail(400, "the request target is not an absolute path");
  if (std::any_of(target.begin(), target.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return Fail(400, "the request target holds a byte outside ASCII");
  }
  request_.method = method;
  request_.target = target;
}

void HttpRequestParser::EndHead() {
  HttpRequest& r = request_;
  const std::size_t lengths = r.HeaderCount("Content-Length");
  const std::size_t codings = r.HeaderCount("Transfer-Encoding");
  if (lengths > 0 && codings > 0) return Fail(400, "the request has both Content-Length and Transfer-Encoding");
  if (lengths > 1) return Fail(400, "the request has more than one Content-Length");
  if (codings > 1) return Fail(400, "the request has more than one Transfer-Encoding");

  // HTTP/1.1 keeps the connection open by default and 1.0 does not. "close" in any Connection
  // header wins at once, while "keep-alive" only turns it on.
  bool keepAlive = r.minorVersion == 1;
  for (const auto& [name, value] : r.headers) {
    if (!EqualNoCase(name, "Connection")) continue;
    if (ListHas(value, "close")) {
      keepAlive = false;
      break;
    }
    if (ListHas(value, "keep-alive")) keepAlive = true;
  }
  r.keepAlive = keepAlive;

  phase_ = Phase::Body;
  if (codings == 1) {
    const std::string_view coding = *r.Header("Transfer-Encoding");
    if (r.minorVersion == 0) return Fail(400, "an HTTP/1.0 request has a Transfer-Encoding");
    if (coding.empty()) return Fail(400, "the Transfer-Encoding is empty");
    // Only "chunked" on its own is accepted; "gzip, chunked" gets 501.
    if (!EqualNoCase(coding, "chunked")) return Fail(501, "the transfer coding is not chunked alone");
    phase_ = Phase::ChunkSize;
    return;
  }
  if (lengths == 1) {
    const std::string_view text = *r.Header("Content-Length");
    // 19 digits stay below 2^64, so the sum below cannot overflow.
    if (text.empty() || text.size() > kMaxContentLengthDigits || !std::all_of(text.begin(), text.end(), IsDigit)) {
      return Fail(400, "the Content-Length is not a number");
    }
    std::uint64_t length = 0;
    for (const char c : text) length = length * 10 + static_cast<std::uint64_t>(c - '0');
    if (length > limits_.bodyBytes) {
      return Fail(413, "the body is over " + std::to_string(limits_.bodyBytes) + " bytes");
    }
    bodyLeft_ = length;
    // The limit check above bounds the reserve by bodyBytes.
    r.body.reserve(static_cast<std::size_t>(length));
  }
  // With no length and no coding, or a length of 0, the request is complete with an empty body.
  if (bodyLeft_ == 0) Complete();
}

void HttpRequestParser::Complete() { state_ = State::Complete; }

}  // namespace k7310
