// Callbacks the resource names whose behaviour is not written yet. Each one accepts
// every event and does nothing, so the panels load and run; the folder that implements
// a callback removes its entry here in the same change.
#include "station/callbacks.h"

namespace kvex {}  // namespace kvex
