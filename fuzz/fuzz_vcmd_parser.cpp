// Fuzzes the command interpreter's command line grammar and its DIR listing
// formatter. The grammar: segments are trimmed, non-empty and free of "|", "<" and
// ">"; redirection names are single words; a line without those characters is one
// segment, the line itself; the word splitters lose nothing but their delimiters.
// The formatter, over listings of odd host names (control bytes, bytes above 127,
// 255-character names, blanks) with their DOS names as the platform gives them:
// every line ends in CR LF, no line holds a CR, an LF or another control byte, the
// layout has the lines it should, and every entry line of the long style has its
// fixed columns (43 characters, then the host name of an alias).
//
// Input: byte 0 bit 0 picks the grammar or the formatter; the rest is its material.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "platform/dos/dos_names.h"
#include "vcmd/command_line.h"
#include "vcmd/dir_format.h"

namespace {

using fuzz::Require;

FUZZ_ORACLE bool IsBlank(char c) { return c == ' ' || c == '\t'; }
FUZZ_ORACLE bool Has(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != s.npos; }

// The text with every character in chars removed.
FUZZ_ORACLE std::string Without(std::string_view s, std::string_view chars) {
  std::string out;
  for (char c : s) {
    if (chars.find(c) == chars.npos) out += c;
  }
  return out;
}

FUZZ_ORACLE std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

FUZZ_ORACLE void CheckWords(const std::vector<std::string>& words) {
  for (const std::string& w : words) Require(!w.empty(), "a splitter gave an empty word");
}

void FuzzGrammar(std::string_view line) {
  std::vector<vcmd::CommandSegment> segments;
  const bool ok = vcmd::ParseCommandLine(line, segments);
  if (!Has(line, "|<>")) {
    Require(ok, "a line without pipes or redirections was refused");
    if (TrimBlanks(line).empty()) {
      Require(segments.empty(), "a blank line gave a command");
    } else {
      Require(segments.size() == 1 && segments[0].text == TrimBlanks(line), "a plain line did not stay whole");
    }
  }
  if (ok) {
    std::size_t pipes = 0;
    for (char c : line) pipes += c == '|';
    Require(segments.size() <= pipes + 1, "more segments than pipes allow");
    std::size_t kept = 0;
    for (const vcmd::CommandSegment& s : segments) {
      Require(!s.text.empty() && !IsBlank(s.text.front()) && !IsBlank(s.text.back()),
              "a segment is empty or untrimmed");
      Require(!Has(s.text, "|<>"), "a segment kept a pipe or redirection character");
      Require(!Has(s.input, " \t|<>") && !Has(s.output, " \t|<>"), "a redirection name is not one word");
      Require(!s.append || !s.output.empty(), "an append without an output file");
      kept += s.text.size() + s.input.size() + s.output.size();
    }
    Require(kept <= line.size(), "the segments hold more than the line");
  }

  // The word splitters on the line as a command and as its rest.
  const vcmd::CommandWord word = vcmd::SplitCommandWord(line);
  std::string_view unblanked = line;
  while (!unblanked.empty() && IsBlank(unblanked.front())) unblanked.remove_prefix(1);
  Require(word.name + word.rest == unblanked, "the command word and its rest are not the command");
  const bool slash_path = !word.name.empty() && word.name[0] == '/';
  Require(!Has(word.name, " \t,;=+") && (slash_path || !Has(word.name, "/")), "the command word holds a delimiter");

  const std::vector<std::string> args = vcmd::SplitArguments(line);
  CheckWords(args);
  std::string joined;
  for (const std::string& a : args) {
    Require(!Has(a, " \t,;=") && a.find('/', 1) == a.npos, "an argument holds a delimiter or an inner slash");
    joined += a;
  }
  Require(joined == Without(line, " \t,;="), "the arguments lost characters");

  const std::vector<std::string> tail = vcmd::SplitTail(line);
  CheckWords(tail);
  joined.clear();
  for (const std::string& w : tail) joined += w;
  Require(joined == Without(line, " \t"), "the tail's words lost characters");
}

// A host name: mostly short and plain, sometimes anything up to 255 bytes.
std::string HostName(FuzzedDataProvider& in) {
  std::string name = in.ConsumeRandomLengthString(255);
  if (name.empty()) name = "x";
  return name;
}

vcmd::DirBlock Block(FuzzedDataProvider& in, bool first) {
  vcmd::DirBlock block;
  block.directory = std::string("C:\\") + in.ConsumeRandomLengthString(first ? 64 : 200);
  const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 24);
  std::vector<std::string> hosts;
  for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) hosts.push_back(HostName(in));
  const std::vector<std::string> dos = platform::dos::ShortNamesFor(hosts);
  if (in.ConsumeBool()) {
    block.entries.push_back({".", ".", true, 0, vcmd::StampOf(in.ConsumeIntegral<std::int64_t>())});
    block.entries.push_back({"..", "..", true, 0, vcmd::StampOf(in.ConsumeIntegral<std::int64_t>())});
  }
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    vcmd::DirEntry e;
    e.host_name = hosts[i];
    e.dos_name = dos[i];
    e.directory = in.ConsumeBool();
    e.size = e.directory ? 0 : in.ConsumeIntegral<std::uint32_t>();  // find-first's sizes are 32-bit
    e.stamp = vcmd::StampOf(in.ConsumeIntegral<std::int64_t>());
    block.entries.push_back(std::move(e));
  }
  return block;
}

// The listing's lines without their CR LF; every line must have one.
FUZZ_ORACLE std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    Require(end != text.npos, "the listing's last line has no CR LF");
    const std::string line = text.substr(pos, end - pos);
    for (char c : line) {
      const auto u = static_cast<unsigned char>(c);
      Require(u >= 0x20 && u != 0x7F, "a listing line holds a CR, an LF or another control byte");
    }
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

// One entry line of the long style: the fixed columns, then the alias's host name.
FUZZ_ORACLE void CheckLongLine(const std::string& line, const vcmd::DirEntry& e) {
  constexpr std::size_t kFixedColumns = 43;
  const std::size_t expected = kFixedColumns + (vcmd::IsAlias(e) ? 1 + vcmd::SafeName(e.host_name).size() : 0);
  Require(line.size() == expected, "a long entry line is not as long as its layout");
  Require(line[8] == ' ' && line[12] == ' ' && line[26] == ' ' && line[35] == ' ' && line[36] == ' ' && line[39] == ':',
          "a long entry line's columns moved");
  Require(line[42] == 'a' || line[42] == 'p', "a long entry line's time has no a or p");
  Require(line.compare(13, 5, "<DIR>") == 0 ? e.directory : !e.directory,
          "<DIR> shown for a file or missing for a directory");
}

void FuzzFormatter(FuzzedDataProvider& in) {
  vcmd::DirListing l;
  l.drive = static_cast<char>('A' + in.ConsumeIntegralInRange<int>(0, 25));
  l.label = in.ConsumeRandomLengthString(16);
  l.serial = in.ConsumeIntegral<std::uint32_t>();
  l.free_bytes = in.ConsumeIntegral<std::uint64_t>();
  l.recursive = in.ConsumeBool();
  l.style = static_cast<vcmd::DirStyle>(in.ConsumeIntegralInRange<int>(0, 2));
  const std::size_t blocks = in.ConsumeIntegralInRange<std::size_t>(0, 3);
  for (std::size_t b = 0; b < blocks; ++b) l.blocks.push_back(Block(in, b == 0));

  const std::string text = vcmd::FormatDirListing(l);
  const std::vector<std::string> lines = Lines(text);
  // Only the bare style of a directory holding nothing but "." and ".." is empty.
  Require(!lines.empty() || l.style == vcmd::DirStyle::kBare, "an empty listing");

  std::size_t shown = 0;
  for (const vcmd::DirBlock& b : l.blocks) shown += !b.entries.empty();
  if (shown == 0) {
    Require(lines.back() == "File not found", "an empty search does not say File not found");
    return;
  }
  if (l.style == vcmd::DirStyle::kBare) {
    std::size_t names = 0;
    for (const vcmd::DirBlock& b : l.blocks) {
      for (const vcmd::DirEntry& e : b.entries) names += e.dos_name != "." && e.dos_name != "..";
    }
    Require(lines.size() == names, "the bare listing does not have one line a name");
    return;
  }
  // Header of five lines, then per block its entry rows and a count; later blocks
  // start with three lines of their own.
  std::size_t at = 5;
  bool first = true;
  for (const vcmd::DirBlock& b : l.blocks) {
    if (b.entries.empty()) continue;
    if (!first) at += 3;
    first = false;
    if (l.style == vcmd::DirStyle::kLong) {
      for (const vcmd::DirEntry& e : b.entries) {
        Require(at < lines.size(), "the listing ends inside a block");
        CheckLongLine(lines[at++], e);
      }
    } else {
      const std::size_t rows = (b.entries.size() + 4) / 5;
      for (std::size_t r = 0; r < rows; ++r) {
        Require(at < lines.size(), "the listing ends inside a block");
        Require(lines[at++].size() < 80, "a wide row reaches the 80th column");
      }
    }
    Require(at < lines.size() && lines[at++].find(" file(s)") != std::string::npos, "a block has no count line");
  }
  at += l.recursive ? 3 : 0;
  Require(at + 1 == lines.size() && lines.back().size() >= 43 && lines.back().ends_with(" bytes free"),
          "the listing does not end with the free bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    FuzzGrammar(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  } else {
    FuzzedDataProvider in(data + 1, size - 1);
    FuzzFormatter(in);
  }
  return 0;
}
