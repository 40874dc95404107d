#pragma once
// The terminal's answers to "where is the cursor?" (ESC [ 6 n) among the
// keys: ESC [ row ; column R. It is also what Shift+F3 and the like send,
// so an answer is taken for one only while one is expected.

#include <deque>
#include <optional>
#include <string_view>

namespace zk {

struct CursorReport {
  int column = 0;  // 1-based
  int row = 0;
};

class CursorReports {
 public:
  // The terminal was asked once more. Its answer may come at any later
  // moment, even long after the asker gave up waiting.
  void expect() { ++expected_; }
  int expected() const { return expected_; }
  // Takes the parameters of ESC [ ... R as the next answer, if one is
  // expected and they are "row;column"; false when they are a key's.
  bool take_answer(std::string_view parameters);
  // The oldest answer that came and was not taken yet.
  std::optional<CursorReport> next();

 private:
  int expected_ = 0;
  std::deque<CursorReport> answers_;
};

}  // namespace zk
