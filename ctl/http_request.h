// HTTP/1.0 and HTTP/1.1 requests read from a connection's bytes as they arrive, within limits that are enforced
// before anything beyond them is kept: the header block's length, the number of header lines, the body's length
// (refused on Content-Length before the body is read, and counted chunk by chunk as a chunked body arrives). No Qt:
// the API's server feeds it what its socket reads; the unit tests and the fuzz target feed it bytes directly.
//
// Strict where leniency lets one request hide in another: a request with both Content-Length and Transfer-Encoding,
// two Content-Length values, a Transfer-Encoding other than a lone "chunked", a folded header line, a space before a
// header's colon, a control character in a header line, or a request target that is not an absolute path is refused
// with 400 (or the status named below), and the parser reads nothing more: the connection is answered and closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k7310 {

struct HttpLimits {
  // The request line and the header lines together, with their line ends and the empty line that ends them.
  std::size_t headerBytes = 8192;
  std::size_t headerLines = 64;
  // The body: the Content-Length, or the sum of a chunked body's chunks.
  std::size_t bodyBytes = 4096;
};

struct HttpRequest {
  std::string method;  // as sent: "GET", "PUT", ... (a token; case kept)
  std::string target;  // the request target as sent, an absolute path with an optional query: "/api/v1/units?x"
  int minorVersion = 1;  // HTTP/1.0 or HTTP/1.1
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed of spaces and tabs
  std::string body;
  // Whether the connection stays open after the answer: HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with
  // "Connection: keep-alive". (Connection's value is a comma-separated list, compared without case.)
  bool keepAlive = true;

  // The value of the first header named `name` (compared without case); nullopt when there is none.
  std::optional<std::string_view> Header(std::string_view name) const;
  // How many headers are named `name`.
  std::size_t HeaderCount(std::string_view name) const;
};

class HttpRequestParser {
 public:
  enum class State {
    NeedMore,  // the request is not whole yet
    Complete,  // Take() gives it; the bytes after it (a pipelined request) wait for the next Feed
    Failed,    // Status() and Reason() say why; the connection is answered and closed, Feed takes nothing more
  };

  explicit HttpRequestParser(HttpLimits limits = {});

  // Reads from `bytes` until the current request is complete or has failed, or the bytes are used up. Returns how
  // many bytes it took: the caller keeps the rest (the start of the next request) and gives it again after Take().
  // Never keeps more than the limits allow: a header block longer than headerBytes fails with 431 as soon as it is,
  // a Content-Length over bodyBytes fails with 413 before any of the body is taken, a chunked body fails with 413 as
  // soon as its chunks pass bodyBytes.
  std::size_t Feed(std::string_view bytes);

  State GetState() const { return state_; }
  // After Failed: 400 (malformed), 413 (body too long), 431 (header block too long or too many lines), 501 (a
  // transfer coding other than chunked, or a method that is not a token), 505 (an HTTP version other than 1.0/1.1).
  int Status() const { return status_; }
  // After Failed: a short English sentence for the log and the error body ("the header block is over 8192 bytes").
  const std::string& Reason() const { return reason_; }
  // Whether any byte of the current request has been taken (the connection is not idle between requests).
  bool Started() const;

  // After Complete: the request, and the parser is ready for the next one.
  HttpRequest Take();

 private:
  enum class Phase {
    Idle,           // between requests: empty lines are skipped
    Head,           // the request line and the header lines
    Body,           // a Content-Length body
    ChunkSize,      // a chunk's size line, with its extensions
    ChunkData,      // a chunk's data
    ChunkDataEnd,   // the line end after a chunk's data
    ChunkDataCrlf,  // its LF after a CR
    Trailer,        // the trailer lines after the last chunk
  };

  void Reset();
  void Fail(int status, std::string reason);
  void TakeByte(char c);
  void TakeChunkSizeByte(char c);
  void EndLine();
  void RequestLine(std::string_view line);
  void EndHead();
  void Complete();

  HttpLimits limits_;
  State state_ = State::NeedMore;
  int status_ = 0;
  std::string reason_;
  Phase phase_ = Phase::Idle;
  HttpRequest request_;
  std::string line_;  // the header line being read (never over headerBytes)
  bool pendingCr_ = false;  // a CR was taken: only an LF may follow
  int emptyLines_ = 0;  // skipped before the request line
  std::size_t headBytes_ = 0;  // the header block and the trailer lines so far
  std::size_t headLines_ = 0;  // header and trailer lines so far
  std::uint64_t bodyLeft_ = 0;  // of the Content-Length body or the current chunk
  std::uint64_t chunkSize_ = 0;
  int chunkDigits_ = 0;
  std::size_t chunkExtBytes_ = 0;  // what follows the chunk size on its line
  bool extension_ = false;  // a ';' began the chunk's extensions
};

}  // namespace k7310
