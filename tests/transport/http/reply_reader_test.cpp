// The plain engine's reply reader on bytes given here: what it makes of each reply, and that the
// pieces the bytes arrive in never change it.
#include "transport/http/reply_reader.h"

#include <gtest/gtest.h>

#include "transport/http/reply_pieces.h"

namespace rpc {
namespace {

using test::PiecesOutcome;

// Every case in this file uses a reply limit of 100 bytes. The limit cases go just past it: 101
// bytes announced, two 80-byte chunks, or 150 bytes until close.
PiecesOutcome read(std::string_view bytes, std::size_t piece, bool close) {
  return test::read_in_pieces(bytes, piece, close, 100);
}

// Each case runs with pieces of 0 (all at once), 1, 2 and 7 bytes. Size 1 splits every CRLF and
// header name, and 7 cuts at irregular spots, yet every field of the outcome must match the case.
TEST(ReplyReader, ReadsEachReplyTheSameInAnyPieces) {
  struct Case {
    const char* name;
    std::string bytes;
    // When set and the reply is not done after the bytes, read_in_pieces calls put_eof.
    bool close;  // the server closes after the bytes
    // Zero for a finished reply, otherwise the error code of the failing put or put_eof.
    std::uint32_t result;
    // Zero means the header block was never read whole; the complete_headers check relies on this.
    std::uint32_t status;
    const char* reason;
    // nullopt when the reply carries no Content-Length, as in the chunked, until-close and 204
    // cases.
    std::optional<std::uint64_t> length;
    std::string body;
    // The expected values show which replies keep the connection reusable. Only an HTTP/1.1 reply
    // that ends at its own end without Connection: close is true; HTTP/1.0, Connection: close,
    // extra trailing bytes, read-until-close and every failure give false.
    bool reusable;
  };
  // Chunk sizes are hex. In "chunks beyond the limit", 50 is 80 bytes, so the first chunk fits in
  // 100 and the second is cut after 20. The body keeps 80 a's and 20 b's, and the reply fails with
  // reply_too_large.
  const Case cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 0, 200, "OK", 5,
       "hello", true},
      {"reason as sent", "HTTP/1.1 404 Not  Found \r\nContent-Length: 0\r\n\r\n", false, 0, 404,
       "Not  Found ", 0, "", true},
      {"no reason, no blank", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", false, 0, 200, "", 2,
       "ok", true},
      {"no reason", "HTTP/1.1 200 \r\nContent-Length: 2\r\n\r\nok", false, 0, 200, "", 2, "ok",
       true},
      {"chunked with trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\n"
       "T: 1\r\n\r\n",
       false, 0, 200, "OK", std::nullopt, "abcdefg", true},
      {"no chunk but the last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       false, 0, 200, "OK", std::nullopt, "", true},
      {"until close", "HTTP/1.1 200 OK\r\n\r\nuntil close", true, 0, 200, "OK", std::nullopt,
       "until close", false},
      {"interim first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx", false,
       0, 201, "Created", 1, "x", true},
      {"no body for 204", "HTTP/1.1 204 No Content\r\n\r\n", false, 0, 204, "No Content",
       std::nullopt, "", true},
      {"server says close", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nx",
       false, 0, 200, "OK", 1, "x", false},
      {"bytes after the reply", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nxy", false, 0, 200,
       "OK", 1, "x", false},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\nx", false, 0, 200, "OK", 1, "x",
       false},
      // Failures: the header was whole or not, and the body keeps what came before the fault.
      {"nothing", "", true, InternetError::invalid_server_response, 0, "", std::nullopt, "",
       false},
      {"no status line", "hello there\r\n\r\n", false, InternetError::invalid_server_response, 0,
       "", std::nullopt, "", false},
      {"status below 100", "HTTP/1.1 000 X\r\nContent-Length: 1\r\n\r\nx", false,
       InternetError::invalid_server_response, 0, "", std::nullopt, "", false},
      {"header cut", "HTTP/1.1 200 OK\r\nContent-Le", true,
       InternetError::invalid_server_response, 0, "", std::nullopt, "", false},
      {"first line cut", "HTTP/1.1 2", true, InternetError::invalid_server_response, 0, "",
       std::nullopt, "", false},
      {"body cut", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nfirst", true,
       InternetError::connection_aborted, 200, "OK", 9, "first", false},
      {"chunk cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n", true,
       InternetError::connection_aborted, 200, "OK", std::nullopt, "first", false},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\nzz\r\n",
       false, InternetError::invalid_server_response, 200, "OK", std::nullopt, "first", false},
      {"announced beyond the limit", "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\nx", false,
       InternetError::reply_too_large, 200, "OK", 101, "", false},
      {"chunks beyond the limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n50\r\n" + std::string(80, 'a') +
           "\r\n50\r\n" + std::string(80, 'b') + "\r\n0\r\n\r\n",
       false, InternetError::reply_too_large, 200, "OK", std::nullopt,
       std::string(80, 'a') + std::string(20, 'b'), false},
      {"until close beyond the limit", "HTTP/1.1 200 OK\r\n\r\n" + std::string(150, 'c'), true,
       InternetError::reply_too_large, 200, "OK", std::nullopt, std::string(100, 'c'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(7)}) {
      SCOPED_TRACE(piece);
      const PiecesOutcome outcome = read(c.bytes, piece, c.close);
      EXPECT_EQ(outcome.result, c.result);
      // A reply counts as done exactly when it ended without error, so every failing case must
      // leave done false.
      EXPECT_EQ(outcome.done, c.result == 0);
      // complete_headers must be true exactly when the status line and the whole header block were
      // read, which the cases mark with a nonzero status.
      EXPECT_EQ(outcome.reply.complete_headers, c.status != 0);
      EXPECT_EQ(outcome.reply.status, c.status);
      EXPECT_EQ(outcome.reply.reason, c.reason);
      EXPECT_EQ(outcome.reply.content_length, c.length);
      EXPECT_EQ(outcome.reply.body, c.body);
      EXPECT_EQ(outcome.reusable, c.reusable);
    }
  }
}

// A header with no blank line, 400 KiB fed in 4096-byte pieces, must fail rather than be buffered
// without end. The second input has no line end at all, so not even the status line completes.
TEST(ReplyReader, AHeaderWithoutEndFailsAtItsLimitInsteadOfGrowing) {
  const std::string endless = "HTTP/1.1 200 OK\r\nX: " + std::string(400 * 1024, 'x');
  // The failure is invalid_server_response, not the reply_too_large the 100-byte body limit gives,
  // so a check separate from the body limit has to stop the header.
  EXPECT_EQ(read(endless, 4096, false).result, InternetError::invalid_server_response);
  const std::string no_line_end(400 * 1024, 'H');
  EXPECT_EQ(read(no_line_end, 4096, false).result, InternetError::invalid_server_response);
}

}  // namespace
}  // namespace rpc
