// The caller's side of a session as a real terminal shows it: the exact bytes the
// caller receives fed into libvterm, an 80-column terminal of 25 rows (or as many as
// asked for), with its cells read back as PC characters and colours so they can be
// compared with the local screen model.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_support {

class CallerScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // A colour that has no PC colour number (direct RGB, or an index above 15).
  static constexpr int kUnmapped = -1;

  struct Cell {
    std::uint8_t character = ' ';  // the byte the door sent for this cell; '?' when none maps
    int foreground = 7;            // PC colour 0-15, bold shown as bright; kUnmapped
    int background = 0;            // PC colour 0-7; kUnmapped
    bool bold = false;
    bool blink = false;
  };

  // What the fed bytes are: the PC bytes the door sends a caller, or the UTF-8 the
  // local console draws on the sysop's terminal (its glyphs are read back as PC bytes).
  enum class Encoding { kPcBytes, kUtf8 };

  explicit CallerScreen(Encoding encoding = Encoding::kPcBytes, int rows = kRows, int columns = kColumns);
  ~CallerScreen();
  CallerScreen(const CallerScreen&) = delete;
  CallerScreen& operator=(const CallerScreen&) = delete;

  // Feeds the caller's bytes. Bytes 80h-FFh (the PC's own characters) reach libvterm
  // as the private-use code points U+E080-U+E0FF, so each cell keeps its byte.
  void Feed(std::string_view bytes);

  // Screen column and row from 1.
  Cell At(int column, int row) const;
  std::string Row(int row) const;  // characters of a row, trailing blanks removed
  int CursorColumn() const;
  int CursorRow() const;
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  Encoding encoding_;
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace testing_support
