// The cleaning of a captured DIR listing, fed the capture's bytes as they are
// read: lines end at CR LF, CR or LF, a Ctrl-Z or the end ends the capture, each
// line is cut to 255 characters and ended by CR LF, a line that lists the capture
// file itself is left out, and an empty capture gives one empty line. Runs of
// lines that pass unchanged are handed on as ranges of the capture, so that the
// host can copy them without the bytes coming through the door.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// Where the cleaned listing goes, in order: ranges of the capture taken as they
// are, and bytes of the door's own; false when a step fails.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  virtual bool Copy(std::uint64_t offset, std::uint64_t length) = 0;
  virtual bool Write(std::string_view bytes) = 0;
};

class ListingFilter {
 public:
  explicit ListingFilter(ListingSink& sink) : sink_(sink) {}
  ListingFilter(const ListingFilter&) = delete;
  ListingFilter& operator=(const ListingFilter&) = delete;

  // The next bytes of the capture, which begin at offset (right after the last
  // ones). False when the capture has ended at a Ctrl-Z, or the sink failed: no
  // more bytes are wanted then.
  bool Feed(std::string_view bytes, std::uint64_t offset);
  // The capture's physical end: the last line is ended and everything handed on.
  // False when the sink failed, now or before.
  bool Finish();

 private:
  // The line read so far has ended; ended_by_cr_lf when by CR LF, whose LF lies
  // at end_offset - 1.
  void EndLine(bool ended_by_cr_lf, std::uint64_t end_offset);
  // Hands on the range of unchanged lines not yet handed on.
  void FlushRange();

  ListingSink& sink_;
  bool failed_ = false;
  bool ended_ = false;     // a Ctrl-Z has ended the capture
  bool line_open_ = true;  // a line has begun (the first always does)
  bool after_cr_ = false;  // the line's CR has come; an LF may follow
  std::string line_;       // the line's first 255 characters
  std::uint64_t line_start_ = 0;
  std::uint64_t line_length_ = 0;  // its characters, those past 255 included
  std::uint64_t range_start_ = 0;
  std::uint64_t range_length_ = 0;
};

}  // namespace shell
