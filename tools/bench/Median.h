// The middle of a run's figures: what the bench judges a ratio measured in
// rounds by, so that one round the machine's load fell on does not carry it;
// and their spread around it, to show how far the rounds swung.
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

// The least, the middle and the most of a run's figures (at least one).
struct Spread {
  double least;
  double median;
  double most;
};

inline Spread spread(const std::vector<double>& figures) {
  auto range = std::minmax_element(figures.begin(), figures.end());
  return {*range.first, median(figures), *range.second};
}

} // namespace bench
