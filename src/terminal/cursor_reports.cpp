/*
 * Parses cursor reports into a queue: an expected answer is counted off as it is stored, and
 * next() hands them out oldest first.
 */
#include "terminal/cursor_reports.h"

#include <charconv>
#include <system_error>

namespace zk {

namespace {

// "row;column" of a cursor report, both whole numbers from 1 up.
std::optional<CursorReport> cursor_position(std::string_view numbers) {
  std::size_t separator = numbers.find(';');
  if (separator == std::string_view::npos) return std::nullopt;
  auto whole_number = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value);
    // Text left over fails too: "3;4;5" splits at the first semicolon, and "4;5" is no whole
    // number.
    if (error != std::errc{} || stop != end || value < 1) return std::nullopt;
    return value;
  };
  std::optional<int> row = whole_number(numbers.substr(0, separator));
  std::optional<int> column = whole_number(numbers.substr(separator + 1));
  if (!row || !column) return std::nullopt;
  // The report names the row first: "12;40" is column 40, row 12.
  return CursorReport{*column, *row};
}

}  // namespace

bool CursorReports::take_answer(std::string_view parameters) {
  if (expected_ == 0) return false;
  std::optional<CursorReport> report = cursor_position(parameters);
  if (!report) return false;
  answers_.push_back(*report);
  // Parameters that do not parse never get here, so the answer is still awaited.
  --expected_;
  return true;
}

std::optional<CursorReport> CursorReports::next() {
  if (answers_.empty()) return std::nullopt;
  CursorReport report = answers_.front();
  answers_.pop_front();
  return report;
}

}  // namespace zk
