// What the transfer buttons both faces share (RUN, STOP, VIDEO, SEND, GET, TEACH, RESET,
// COMPARE and the touch-panel switch) do on the panels.
#pragma once

#include <cstddef>
#include <string>

#include "core/records.h"

namespace kvex {

// Whether SEND first shows what it would change at the target (off until the start-up
// takes it from the settings, where it defaults to on).
void SetSendPreview(bool on);
bool SendPreview();
// The first line of the list before a SEND: "SEND to EEPROM: 2 changes".
std::string SendHeading(int sendTarget, bool read, size_t changes);
// Lists what SEND would change at the target and lets the operator decide.
bool ApproveSend(const ParameterRecord& held, bool read);
// Reads RAM and EEPROM and lists the fields in which they differ; sends no write.
void ShowRamEepromDifferences();

// The touch timer recorder's tick, held while a transfer runs.
void EnableRecorderTimer(int enabled);
// Toggles the main panel's button help box beside the pressed button. Help notes live
// on the desktop face only.
void TransferButtonHelp(int panel, int control, const char* text);
// Before the video loop: the recorder's start dimmed and the memory target RAM on both
// faces.
void PrepareVideo();
// The teach cursors of the face in use stand at the taught positions.
void ShowTeachCursors();

// The main panel's touch-panel switch: whether it asks for the touch face, and the touch
// panel shown (with its RUN button idle) or hidden.
bool TouchFaceChosen();
void ShowTouchFace();
void HideTouchFace();

}  // namespace kvex
