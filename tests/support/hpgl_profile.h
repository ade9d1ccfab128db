// The plotter profile the unit fixtures plot with: BENDER's own HPGL profile, so a test
// plots as a user's first configuration does. Tests that use it link ds_bender.
#pragma once

#include "bender/bender.h"
#include "shared/shared_block.h"

namespace ds::test {

inline void SetHpglProfile(SharedBlock& b) {
  b.PLOTTXT = bender::NewBlock(bender::Config{}).PLOTTXT;
}

}  // namespace ds::test
