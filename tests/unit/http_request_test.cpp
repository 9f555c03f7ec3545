// The API's request reader: requests whole and byte by byte, pipelining, and every refusal with its status and with
// no byte taken beyond the limit that refused it.
#include "ctl/http_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace k7310 {
namespace {

using namespace std::string_literals;
using State = HttpRequestParser::State;
// Marks a case whose byte count is not checked; on failure any count is accepted, on success the
// whole input must be taken anyway.
constexpr std::size_t kAll = std::string::npos;

// One input fed to a fresh parser, with the state it must end in; status is checked only for
// Failed cases and body and keepAlive only for Complete ones.
struct Case {
  const char* name;
  std::string input;
  State state;
  int status = 0;  // when Failed
  std::string body = {};  // when Complete
  bool keepAlive = true;
  // For refusals, the number of bytes the parser consumed before it stopped; this checks that it
  // never reads past the byte that broke a limit or the grammar.
  std::size_t taken = kAll;  // how many bytes the parser takes; kAll: the whole input
  HttpLimits limits = {};
};

// Argument order is header block bytes, header line count, body bytes; the cases use it to shrink
// a limit so the edge is reachable with short inputs.
HttpLimits Limits(std::size_t headerBytes, std::size_t headerLines, std::size_t bodyBytes) {
  return HttpLimits{headerBytes, headerLines, bodyBytes};
}

// A complete POST head to /api with a Host header; `lines` must end in a line break, and the blank
// line that ends the head is added here, so body bytes follow directly.
std::string Head(const std::string& lines) { return "POST /api HTTP/1.1\r\nHost: k\r\n" + lines + "\r\n"; }
// The head of a chunked POST; chunk text is appended after it, and its size is the base of the
// byte counts in the chunk cases.
const std::string kChunked = Head("Transfer-Encoding: chunked\r\n");

const std::vector<Case>& Cases() {
  // Built once on first use and kept for both feeding styles. Worked counts: a 35-byte limit fits
  // exactly the 16-byte request line, 17 bytes of "X: " plus twelve v and CRLF, and the final
  // CRLF; with thirteen v the block is 36 bytes and is refused at byte 36. A chunk size of "1001"
  // is 4097, refused after its four digits; "801" after 2048 bytes sums to 4097 and is refused on
  // its third digit.
  static const std::vector<Case> cases = {
      // Accepted.
      {"get", "GET / HTTP/1.1\r\nHost: k\r\n\r\n", State::Complete},
      {"put with a length", "PUT /api/v1/units/0 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", State::Complete, 0,
       "hello"},
      {"zero length", "PUT /x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", State::Complete},
      {"length with spaces around", "PUT /x HTTP/1.1\r\nContent-Length:  \t3 \r\n\r\nabc", State::Complete, 0, "abc"},
      {"bare LF line ends", "GET /a?b=c HTTP/1.1\nHost: k\n\n", State::Complete},
      {"empty lines before", "\r\n\nGET / HTTP/1.1\r\n\r\n", State::Complete},
      {"1.0 closes", "GET / HTTP/1.0\r\n\r\n", State::Complete, 0, "", false},
      {"1.0 keep-alive", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", State::Complete, 0, "", true},
      {"1.1 close in a list", "GET / HTTP/1.1\r\nConnection: keep-alive, CLOSE\r\n\r\n", State::Complete, 0, "", false},
      {"1.1 close in a second header", "GET / HTTP/1.1\r\nConnection: x\r\nconnection: close\r\n\r\n",
       State::Complete, 0, "", false},
      {"1.1 close-ish token", "GET / HTTP/1.1\r\nConnection: closed\r\n\r\n", State::Complete},
      {"chunked with extensions and trailers",
       kChunked + "5;a=b;c\r\nhello\r\n0006 ;q=\"x y\"\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n", State::Complete, 0,
       "hello world"},
      {"chunked, bare LF and case", Head("transfer-encoding: CHUNKED\n") + "3\nabc\n0\n\n", State::Complete, 0, "abc"},
      {"chunked up to the limit", kChunked + "800\r\n" + std::string(2048, 'a') + "\r\n800\r\n" +
                                      std::string(2048, 'b') + "\r\n0\r\n\r\n",
       State::Complete, 0, std::string(2048, 'a') + std::string(2048, 'b')},
      {"header block of exactly the limit", "GET / HTTP/1.1\r\nX: " + std::string(12, 'v') + "\r\n\r\n",
       State::Complete, 0, "", true, kAll, Limits(35, 64, 4096)},

      // Request line.
      {"HTTP/2.0", "PRI * HTTP/2.0\r\n\r\n", State::Failed, 505},
      {"HTTP/1.2", "GET / HTTP/1.2\r\n", State::Failed, 505},
      {"version garbage", "GET / HTTP/1.1x\r\n", State::Failed, 400},
      {"version lower case", "GET / http/1.1\r\n", State::Failed, 400},
      {"no version", "GET /\r\n", State::Failed, 400},
      {"two spaces", "GET  / HTTP/1.1\r\n", State::Failed, 400},
      {"space in target", "GET /a b HTTP/1.1\r\n", State::Failed, 400},
      {"method not a token", "G@T / HTTP/1.1\r\n", State::Failed, 501},
      {"target without slash", "GET api HTTP/1.1\r\n", State::Failed, 400},
      {"absolute-form target", "GET http://k/ HTTP/1.1\r\n", State::Failed, 400},
      {"asterisk target", "OPTIONS * HTTP/1.1\r\n", State::Failed, 400},
      {"control byte in target", std::string("GET /a\x01 HTTP/1.1\r\n"), State::Failed, 400},
      {"byte over 0x7F in target", "GET /\xC3\xA9 HTTP/1.1\r\n", State::Failed, 400},
      {"bare CR in request line", "GET / HTTP/1.1\rHost: k\r\n", State::Failed, 400, "", true, 16},
      {"too many empty lines", "\r\n\r\n\r\n\r\n\r\nGET / HTTP/1.1\r\n\r\n", State::Failed, 400, "", true, 10},

      // Header lines.
      {"obs-fold", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", State::Failed, 400},
      {"first header folded", "GET / HTTP/1.1\r\n\tX: a\r\n\r\n", State::Failed, 400},
      {"space before colon", "GET / HTTP/1.1\r\nHost : k\r\n\r\n", State::Failed, 400},
      {"no colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", State::Failed, 400},
      {"empty name", "GET / HTTP/1.1\r\n: k\r\n\r\n", State::Failed, 400},
      {"NUL in value", "GET / HTTP/1.1\r\nX: a\0b\r\n\r\n"s, State::Failed, 400},
      {"DEL in value", "GET / HTTP/1.1\r\nX: a\x7F\r\n\r\n", State::Failed, 400},
      {"bare CR in value", "GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", State::Failed, 400, "", true, 22},
      {"header block one over the limit", "GET / HTTP/1.1\r\nX: " + std::string(13, 'v') + "\r\n\r\n",
       State::Failed, 431, "", true, 36, Limits(35, 64, 4096)},
      {"endless header line", "GET / HTTP/1.1\r\nX: " + std::string(200, 'v'), State::Failed, 431, "", true, 65,
       Limits(64, 64, 4096)},
      {"too many lines", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n", State::Failed, 431, "", true,
       40, Limits(8192, 3, 4096)},

      // Framing the body.
      {"length and chunked", Head("Content-Length: 3\r\nTransfer-Encoding: chunked\r\n") + "0\r\n\r\n", State::Failed,
       400},
      {"chunked and length", Head("Transfer-Encoding: chunked\r\nContent-Length: 3\r\n") + "abc", State::Failed, 400},
      {"two different lengths", Head("Content-Length: 3\r\nContent-Length: 4\r\n") + "abcd", State::Failed, 400},
      {"the same length twice", Head("Content-Length: 3\r\nContent-Length: 3\r\n") + "abc", State::Failed, 400},
      {"a list of lengths", Head("Content-Length: 3, 3\r\n") + "abc", State::Failed, 400},
      {"signed length", Head("Content-Length: +3\r\n") + "abc", State::Failed, 400},
      {"hex length", Head("Content-Length: 0x3\r\n") + "abc", State::Failed, 400},
      {"space inside length", Head("Content-Length: 1 2\r\n"), State::Failed, 400},
      {"empty length", Head("Content-Length:\r\n"), State::Failed, 400},
      {"20-digit length", Head("Content-Length: 00000000000000000003\r\n") + "abc", State::Failed, 400},
      {"length over the body limit", Head("Content-Length: 4097\r\n") + std::string(4097, 'x'), State::Failed, 413,
       "", true, Head("Content-Length: 4097\r\n").size()},
      {"19-digit length", Head("Content-Length: 9999999999999999999\r\n"), State::Failed, 413},
      {"gzip coding", Head("Transfer-Encoding: gzip\r\n"), State::Failed, 501},
      {"gzip then chunked", Head("Transfer-Encoding: gzip, chunked\r\n"), State::Failed, 501},
      {"chunked twice in a list", Head("Transfer-Encoding: chunked, chunked\r\n"), State::Failed, 501},
      {"two coding headers", Head("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"), State::Failed, 400},
      {"chunked in 1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", State::Failed, 400},

      // Chunks.
      {"chunk size over the limit", kChunked + "1001\r\n" + std::string(4097, 'x'), State::Failed, 413, "", true,
       kChunked.size() + 4},
      {"chunks summing over the limit", kChunked + "800\r\n" + std::string(2048, 'a') + "\r\n801\r\n", State::Failed,
       413, "", true, kChunked.size() + 5 + 2048 + 2 + 3},
      {"chunk size not hex", kChunked + "g\r\n", State::Failed, 400},
      {"chunk size signed", kChunked + "+1\r\na\r\n0\r\n\r\n", State::Failed, 400},
      {"chunk size missing", kChunked + "\r\n", State::Failed, 400},
      {"chunk extension without size", kChunked + ";a\r\n", State::Failed, 400},
      {"chunk size of 17 digits", kChunked + "00000000000000001\r\n", State::Failed, 400, "", true,
       kChunked.size() + 17},
      {"chunk size then space", kChunked + "3 \r\nabc\r\n0\r\n\r\n", State::Failed, 400},
      {"chunk extension too long", kChunked + "3;" + std::string(300, 'e') + "\r\n", State::Failed, 400, "", true,
       kChunked.size() + 1 + 256 + 1},
      {"control byte in extension", kChunked + "3;a\x01\r\n", State::Failed, 400},
      {"chunk data too long", kChunked + "3\r\nabcd\r\n0\r\n\r\n", State::Failed, 400},
      {"bare CR after chunk data", kChunked + "3\r\nabc\rX", State::Failed, 400},
      {"folded trailer", kChunked + "0\r\nX: 1\r\n 2\r\n\r\n", State::Failed, 400},
      {"trailers over the line limit", Head("Transfer-Encoding: chunked\r\n") + "0\r\nA: 1\r\nB: 2\r\n\r\n",
       State::Failed, 431, "", true, kAll, Limits(8192, 3, 4096)},
      {"trailers over the header block", kChunked + "0\r\nX: " + std::string(100, 't') + "\r\n\r\n", State::Failed,
       431, "", true, kChunked.size() + 3 + 9, Limits(kChunked.size() + 8, 64, 4096)},
  };
  return cases;
}

// What one feeding run ended with; request stays default-constructed unless the parser reached
// Complete.
struct Outcome {
  std::size_t taken = 0;
  State state = State::NeedMore;
  int status = 0;
  HttpRequest request;
};

// Reads state and status before taking anything, because Take() resets the parser for the next
// request.
Outcome Finish(HttpRequestParser& p, std::size_t taken) {
  Outcome o{taken, p.GetState(), p.Status(), {}};
  if (o.state == State::Complete) o.request = p.Take();
  return o;
}

// The whole input in one Feed call; the return value is how many bytes the parser took.
Outcome FeedWhole(const Case& c) {
  HttpRequestParser p(c.limits);
  return Finish(p, p.Feed(c.input));
}

// Feeds one byte per call for as long as the parser still wants more, so every split point inside
// the input is exercised.
Outcome FeedByteByByte(const Case& c) {
  HttpRequestParser p(c.limits);
  std::size_t taken = 0;
  while (taken < c.input.size() && p.GetState() == State::NeedMore) {
    const std::size_t n = p.Feed(std::string_view(c.input).substr(taken, 1));
    // A single-byte feed must never report more than one byte taken.
    EXPECT_LE(n, 1U);
    // The parser declined the byte while still waiting; without this break the loop would spin on
    // the same byte.
    if (n == 0) break;
    taken += n;
  }
  return Finish(p, taken);
}

// Each case is run twice, whole and byte by byte, and both runs must agree with the case and with
// each other.
TEST(HttpRequestParser, CasesWholeAndByteByByte) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Outcome whole = FeedWhole(c);
    const Outcome bytewise = FeedByteByByte(c);
    for (const Outcome* o : {&whole, &bytewise}) {
      ASSERT_EQ(o->state, c.state);
      if (c.state == State::Failed) {
        EXPECT_EQ(o->status, c.status);
        // Cases without a byte count only check the state and status.
        if (c.taken != kAll) {
          EXPECT_EQ(o->taken, c.taken);
        }
      } else {
        // Every accepted case is a single request with no trailing bytes, so it must consume
        // exactly the input.
        EXPECT_EQ(o->taken, c.input.size());
        EXPECT_EQ(o->request.body, c.body);
        EXPECT_EQ(o->request.keepAlive, c.keepAlive);
      }
    }
    // However the bytes arrive, the parser stops at the same byte with the same request.
    EXPECT_EQ(whole.taken, bytewise.taken);
    EXPECT_EQ(whole.request.method, bytewise.request.method);
    EXPECT_EQ(whole.request.target, bytewise.request.target);
    EXPECT_EQ(whole.request.headers, bytewise.request.headers);
  }
}

// The target keeps its query string, and header names are kept as sent. Values lose spaces and
// tabs at both ends but keep inner ones ("a ,b"). Header() matches names without regard to case
// and returns the first match; HeaderCount counts repeats; an empty value is "" rather than
// nullopt.
TEST(HttpRequestParser, RequestParts) {
  HttpRequestParser p;
  const std::string in =
      "PUT /api/v1/units/3?force=1 HTTP/1.0\r\nHost: k\r\nX-Empty:\r\nx-list: \t a ,b \t\r\nX-List: c\r\n"
      "Content-Length: 2\r\n\r\n{}";
  ASSERT_EQ(p.Feed(in), in.size());
  ASSERT_EQ(p.GetState(), State::Complete);
  const HttpRequest r = p.Take();
  EXPECT_EQ(r.method, "PUT");
  EXPECT_EQ(r.target, "/api/v1/units/3?force=1");
  EXPECT_EQ(r.minorVersion, 0);
  ASSERT_EQ(r.headers.size(), 5U);
  EXPECT_EQ(r.headers[2].first, "x-list");
  EXPECT_EQ(r.headers[2].second, "a ,b");
  EXPECT_EQ(r.Header("X-LIST"), "a ,b");
  EXPECT_EQ(r.HeaderCount("x-list"), 2U);
  EXPECT_EQ(r.Header("x-empty"), "");
  EXPECT_EQ(r.Header("Missing"), std::nullopt);
  EXPECT_EQ(r.body, "{}");
}

// A Content-Length in the trailer neither joins the headers nor changes how the body was framed.
TEST(HttpRequestParser, TrailersAreNotHeaders) {
  HttpRequestParser p;
  const std::string in = kChunked + "1\r\na\r\n0\r\nContent-Length: 7\r\n\r\n";
  ASSERT_EQ(p.Feed(in), in.size());
  const HttpRequest r = p.Take();
  EXPECT_EQ(r.body, "a");
  EXPECT_EQ(r.HeaderCount("Content-Length"), 0U);
}

// Each Feed stops at the end of one request, so the caller can handle requests one at a time.
// Blank lines before the third request are skipped. The second request's target is /api from
// kChunked.
TEST(HttpRequestParser, PipelinedRequestsOneAtATime) {
  const std::string first = "PUT /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
  const std::string second = kChunked + "2\r\nde\r\n0\r\n\r\n";
  const std::string third = "\r\nGET /c HTTP/1.1\r\nConnection: close\r\n\r\n";
  const std::string all = first + second + third;
  // A 16-byte body limit, which the final request below breaks.
  HttpRequestParser p(Limits(200, 8, 16));
  std::string_view rest = all;
  std::vector<HttpRequest> got;
  while (!rest.empty()) {
    const std::size_t n = p.Feed(rest);
    ASSERT_EQ(p.GetState(), State::Complete);
    // A completed request blocks further input until it is taken, so bytes of the next request are
    // never mixed in.
    EXPECT_EQ(p.Feed(rest.substr(n)), 0U);  // nothing more until the request is taken
    got.push_back(p.Take());
    EXPECT_EQ(p.GetState(), State::NeedMore);
    EXPECT_FALSE(p.Started());
    rest.remove_prefix(n);
  }
  ASSERT_EQ(got.size(), 3U);
  EXPECT_EQ(got[0].body, "abc");
  EXPECT_EQ(got[1].target, "/api");
  EXPECT_EQ(got[1].body, "de");
  EXPECT_EQ(got[2].target, "/c");
  EXPECT_FALSE(got[2].keepAlive);
  // The limits outlive Take(): the next request is held to them too.
  EXPECT_EQ(p.Feed("PUT / HTTP/1.1\r\nContent-Length: 17\r\n\r\n"), 38U);
  EXPECT_EQ(p.Status(), 413);
}

// Blank lines before a request do not count as started; the first byte of the method does, and
// Take() clears it.
TEST(HttpRequestParser, StartedCountsOnlyTheRequestsOwnBytes) {
  HttpRequestParser p;
  EXPECT_FALSE(p.Started());
  // The trailing CR is consumed even though its LF has not arrived yet.
  EXPECT_EQ(p.Feed("\r\n\r"), 3U);
  EXPECT_FALSE(p.Started());
  EXPECT_EQ(p.Feed("\nG"), 2U);
  EXPECT_TRUE(p.Started());
  EXPECT_EQ(p.Feed("ET / HTTP/1.1\r\n\r\n"), 17U);
  EXPECT_TRUE(p.Started());
  p.Take();
  EXPECT_FALSE(p.Started());
}

TEST(HttpRequestParser, FailedIsFinal) {
  HttpRequestParser p;
  // Only the 16-byte request line is read; the version is refused with 505 before the headers are
  // looked at.
  EXPECT_EQ(p.Feed("GET / HTTP/3.0\r\nHost: k\r\n\r\n"), 16U);
  ASSERT_EQ(p.GetState(), State::Failed);
  EXPECT_EQ(p.Status(), 505);
  EXPECT_FALSE(p.Reason().empty());
  // A failed parser takes nothing more; Take() gives an empty request and the state stays Failed.
  EXPECT_EQ(p.Feed("GET / HTTP/1.1\r\n\r\n"), 0U);
  EXPECT_EQ(p.Take().method, "");
  EXPECT_EQ(p.GetState(), State::Failed);
}

// A client announcing 50 MB: refused on its head, none of the body taken, whatever came with it.
TEST(HttpRequestParser, LargeContentLengthRefusedOnTheHead) {
  const std::string head = "PUT /api/v1/units/0 HTTP/1.1\r\nContent-Length: 52428800\r\n\r\n";
  const std::string all = head + std::string(1 << 20, 'x');
  HttpRequestParser p;
  // The parser stops at the end of the head: the declared length is checked against the 4096-byte
  // default before any body byte is consumed.
  EXPECT_EQ(p.Feed(all), head.size());
  EXPECT_EQ(p.GetState(), State::Failed);
  EXPECT_EQ(p.Status(), 413);
  EXPECT_EQ(p.Reason(), "the body is over 4096 bytes");
}

// A header block that never ends is refused at the first byte past the limit, even when it arrives in one piece.
TEST(HttpRequestParser, EndlessHeaderBlockRefusedAtTheLimit) {
  const std::string flood = "GET / HTTP/1.1\r\n" + std::string(1 << 20, 'a');
  HttpRequestParser p;
  // The default 8192-byte limit counts the 16-byte request line too, so the parser stops after
  // byte 8193, the first one beyond the limit, and reads none of the rest of the megabyte.
  EXPECT_EQ(p.Feed(flood), 8193U);
  EXPECT_EQ(p.Status(), 431);
  EXPECT_EQ(p.Reason(), "the header block is over 8192 bytes");
}

}  // namespace
}  // namespace k7310
