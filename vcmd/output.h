// Where a command's output goes: the console, a redirected file, a buffer that
// feeds a pipe, or nowhere. Every line the interpreter writes ends with CR LF.
#pragma once

#include <string>
#include <string_view>

namespace vcmd {

class Output {
 public:
  virtual ~Output() = default;
  // Writes bytes as they are.
  virtual void Write(std::string_view bytes) = 0;
  // Hands buffered bytes on (before a program writes to the same place).
  virtual void Flush() {}
  // A part of a longer output is done (DIR's folder): hands it on now, or soon
  // enough that a reader sees the output come as it is made.
  virtual void PartDone() { Flush(); }
  // Whether a write has failed (a full disk, a closed descriptor).
  virtual bool Failed() const { return false; }
  // Writes text and the line end CR LF.
  void Line(std::string_view text);
};

// Collects the output in memory (pipes into programs, tests).
class StringOutput final : public Output {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& Str() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// Throws the output away (redirection to NUL, a pipe into a command that reads none).
class NullOutput final : public Output {
 public:
  void Write(std::string_view) override {}
};

// Writes to a host descriptor through a buffer of fixed size; the descriptor is
// not closed here. A command that finishes its output in parts (DIR, a folder at a
// time) says so after each: the first part goes out at once, later ones once a
// few milliseconds have passed since the last write (or the buffer is full), so a
// reader on a pipe sees the output as it comes, in few reads however small the parts.
class DescriptorOutput final : public Output {
 public:
  explicit DescriptorOutput(int fd) : fd_(fd) {}
  ~DescriptorOutput() override { Flush(); }
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;
  void Write(std::string_view bytes) override;
  void Flush() override;
  void PartDone() override;
  bool Failed() const override { return failed_; }

 private:
  // Large enough that a big listing goes out in few writes (and a reader on a
  // pipe needs few reads): a pipe's usual 64 KiB.
  static constexpr std::size_t kBufferSize = 65536;
  // How long a finished part may wait in the buffer for the parts after it.
  static constexpr long long kPartWaitNs = 10'000'000;
  int fd_;
  long long flushed_at_ns_ = -1;  // the steady clock at the last write out; -1: none yet
  bool failed_ = false;
  std::size_t used_ = 0;
  char buffer_[kBufferSize];
};

}  // namespace vcmd
