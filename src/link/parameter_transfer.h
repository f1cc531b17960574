// Parameter sets between the records and the sensor pair, and the single-shot commands
// (teach, reset of maximum and minimum, laser power).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/records.h"
#include "link/outcome.h"

namespace kvex {

// Set 0 (general), 1 (master) or 2 (slave) into pp words 0..14, 32-bit fields high word
// first. Any other set number copies nothing.
void CopyVarsToPP(int set);
// pp words 0..14 into the set, by the same mapping.
void CopyPPtoVars(int set);

// Reads one set: target 1 RAM (command 2), 2 EEPROM (command 4); target 3 sends nothing.
// For set 2 the record is then shown on the panels, whatever the outcome.
void PushGET(int target, int set);
// The same for a caller that decides by the outcome: Ok with "Parameter-frame received! -
// Line Ok!" (nothing and no text for target 3); TimedOut, or PortLost when the port went
// away, with the text the wait left ("Timeout-RS-232...").
Outcome ReadParameterSet(int target, int set);

// Command 11 / command 12 (1 on, 0 off). Both hand a running loop its turn back.
// ResetMaxMin's outcome carries the status text it set (success or time-out).
Outcome ResetMaxMin();
void PowerOnOff(int on);

// Reads the three sets of target 1 (RAM) or 2 (EEPROM) into `held` without changing the
// record or the status line; false when a set did not arrive (`held` then keeps the
// record's values for it).
bool ReadTargetSets(int target, ParameterRecord* held);

// Asked before SEND overwrites anything, with what the target holds now (`read` false
// when it could not be read); false cancels the transfer.
using SendApproval = std::function<bool(const ParameterRecord& held, bool read)>;

// SEND: the records (read back from the controls by the caller) to the target, RAM or
// EEPROM. With `approve`, the sensor's sets are read first and nothing is written unless
// it agrees. A file as the target sends nothing here: see SendParametersToFile.
void SendParameters(const SendApproval& approve = {});
// SEND to the parameter file at `path`; `exists` when a file is there already (and the
// operator agreed to overwrite it). With `approve`, that file is read first and nothing
// is written unless it agrees.
void SendParametersToFile(const std::string& path, bool exists, const SendApproval& approve = {});
// GET: the three sets from the target, RAM or EEPROM, into the records.
void GetParameters();
// GET from the parameter file at `path`: the records take it only when it is valid
// (the status line names the refused key otherwise); the sets are shown either way.
void GetParametersFromFile(const std::string& path);
// TEACH: command 6 with set 0, then the three sets read back from RAM. The outcome's
// text is the closing status text; the caller resets maximum and minimum and shows it.
Outcome TeachSetpoint();

}  // namespace kvex
