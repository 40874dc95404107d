/*
 * Builds one sentence naming the needed and the actual window size, then wraps it greedily at
 * blanks into lines no wider than the window and drops the lines beyond its height.
 */
#include "terminal/size_notice.h"

#include "screen/screen.h"

namespace zk {

std::vector<std::string> size_notice(int columns, int rows) {
  std::string text = "zkmenu needs a window of at least " + std::to_string(screen_columns) + "x" +
                     std::to_string(screen_rows) + "; this one is " + std::to_string(columns) + "x" +
                     std::to_string(rows) + ".";
  std::vector<std::string> lines;
  // With a width of 0 the cutting loop below would erase nothing and never end; a negative one
  // would become a huge unsigned number.
  if (columns <= 0 || rows <= 0) return lines;
  const auto width = static_cast<std::size_t>(columns);
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t space = text.find(' ', start);
    std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
    start = space == std::string::npos ? text.size() : space + 1;
    while (word.size() > width) {  // a word wider than the window is cut
      // The line collected so far goes out first, so the pieces stay in order.
      if (!line.empty()) lines.push_back(line);
      line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (word.empty()) continue;
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(line);
  if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(static_cast<std::size_t>(rows));
  return lines;
}

}  // namespace zk
