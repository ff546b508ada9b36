// A share without files, flagged for the fetch folder, offered while ferrin
// saves another share there: ferrin lets it go at once and goes on with
// the first, which must arrive whole. The peer holds back the second half
// of the first share's largest file until the empty share's release has
// come, so that the first share cannot be complete, nor let go, before it:
// the order the road checks is certain, not a race between the release
// and the rest of the data.
#pragma once

#include "FetchRoad.h"

namespace peer {

// The session must have been started with fetchDir as ferrin's FetchDir.
FetchResult fetchWithEmptyShareMidway(PeerSession& session, const SourceTree& tree,
                                      const std::string& sourceRoot, const std::string& fetchDir,
                                      int timeout);

} // namespace peer
