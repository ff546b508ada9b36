// The middle of a run's figures: what the bench judges a ratio measured in
// rounds by, so that one round the machine's load fell on does not carry it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

inline double median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  size_t half = figures.size() / 2;
  return figures.size() % 2 ? figures[half] : (figures[half - 1] + figures[half]) / 2;
}

} // namespace bench
