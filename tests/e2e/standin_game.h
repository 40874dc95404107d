#pragma once
// A game directory with a configuration and the three stand-ins (the game,
// the tile-set editor, the statistics generator) that the demo also uses,
// for the e2e tests that start programs from the menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "vterm_harness.h"

namespace zk::e2e {

class StandInGame : public ::testing::Test {
 protected:
  explicit StandInGame(std::string_view configuration) {
    game.write("zkmenu.cfg", configuration);
    for (const char* program : {"zandorik.exe", "vindrel.exe", "kalvimo.exe"}) {
      std::filesystem::copy_file(std::filesystem::path(ZK_E2E_STANDIN_DIR) / program, game / program);
      std::filesystem::permissions(game / program, std::filesystem::perms::owner_all);
    }
  }

  GameDirectory game;
};

}  // namespace zk::e2e
