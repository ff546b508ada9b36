// A download cancelled in ferrin's downloads window as a user cancels one:
// the pointer over the row's Cancel button, a click. What it measures is
// how long the cancel takes to reach the peer, from the click until
// ferrin's abort is read, while the peer sends the file as fast as ferrin
// takes it.
#pragma once

#include "PeerSession.h"
#include "SourceTree.h"

#include <string>
#include <vector>

namespace peer {

struct CancelResult {
  bool ok = false;
  std::string problem;
  std::vector<double> ms;              // each cancel: from the click to the abort
  std::vector<uint64_t> sentMeanwhile; // the bytes the peer sent in that time
};

// The tree's files are offered for the fetch folder `cancels` times, one
// share after the other; each download is cancelled once the peer has sent
// `after` bytes of it, and the next share is offered once ferrin has let
// the last one go.
CancelResult cancelFromTheWindow(PeerSession& session, const SourceTree& tree, int cancels,
                                 uint64_t after, int timeout);

} // namespace peer
