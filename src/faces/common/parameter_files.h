// SEND and GET of both faces: to and from the sensor, or a parameter file the operator
// picks here.
#pragma once

#include "link/parameter_transfer.h"

namespace kvex {

// SEND to the target; a file is asked for in a save dialog and, when it is there
// already, overwritten only after the operator agrees.
void SendToTarget(const SendApproval& approve = {});
// GET from the target; a file is asked for in an open dialog.
void GetFromTarget();

}  // namespace kvex
