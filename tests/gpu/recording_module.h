#pragma once
// What the recording test module keeps of each launch.

#include <string>
#include <vector>

struct RecordedLaunch {
  std::string name;
  unsigned grid[3];
  unsigned block[3];
  std::vector<std::vector<unsigned char>> params;
};
