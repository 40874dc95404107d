#pragma once
// How a program ended, in the two numbers that say it: spawnl's value
// (DOS's kind of ending in the high byte, the exit code in the low byte)
// and the exit status a shell reports for a program a signal ended.

namespace zk {

// DOS's kinds of ending. A Linux program killed by a signal counts as
// broken off, with the signal's number as its code.
enum class EndingKind : int {
  normal = 0,
  broken_off = 1,  // by Ctrl-C or Ctrl-Break, or DOSBox ended before the program
};

// spawnl's value: (kind << 8) | code, each a byte.
constexpr int spawn_value(int kind, int code) { return (kind & 0xFF) << 8 | (code & 0xFF); }
constexpr int spawn_value(EndingKind kind, int code) { return spawn_value(static_cast<int>(kind), code); }

// The exit status of a program that `signal_number` ended, as a shell
// reports it: the menu ends with it for a signal that ends the menu.
constexpr int signal_exit_status(int signal_number) { return 128 + signal_number; }

}  // namespace zk
