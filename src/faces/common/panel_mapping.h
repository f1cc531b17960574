// Panel mapping: the controls of both faces against the parameter and calibration
// records, the replacement of out-of-range values, the mode-dependent dimming and
// the status labels that name the active modes.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace kvex {

// What the fill and the read-back do on one face's own pages: the entries a read-back
// takes the sets from and the graphs a fill resets. The caller passes the active face's.
struct FacePanelSet;
const FacePanelSet& DesktopPanelSet();
const FacePanelSet& TouchPanelSet();

// Fills the controls of both faces from the records (after every read from a sensor
// or a file, and at start-up). Out-of-range values are first replaced in the record.
// The graphs of `active` are reset.
void SetPanelValues(const FacePanelSet& active);

// Reads the controls of `active` back into the records (before a send, a teach or a
// file save). Stores what the controls hold; checks nothing, except that a power entry
// still showing the measured power (DYN, EXT) leaves the set's Power as it is.
void GetPanelValues(const FacePanelSet& active);

// Writes the laser power of a sensor set into one of its power entries: the measured
// power `dynpow` in DYN and EXT mode, the set's Power in STA mode.
void ShowLaserPower(int panel, int ctrl, const ParaSensor& set, uint16_t dynpow);

// Applies an evaluation mode: its ranges, the dimming of the desktop teach entries
// and the main panel's evaluation-mode label.
void ActivateSettings(uint16_t mode);

// 1 (or more) dims, 0 enables SEND, GET, VIDEO, RUN and TEACH of both faces.
void DimmButtons(uint16_t state);

// The start-up set-up of InitGUI: power entries, setpoint and tolerance entries,
// labels (start-up texts) and teach entries, as the panel fill does them.
void StartupPanelSetup();

// ---- the rules behind the panel work, free of any panel ---------------------------

// Replaces out-of-range values in the record, as a panel fill does before showing
// them. n is the number of virtual pixels of the CCD line.
void ApplyRangeReplacements(ParameterRecord* rec, uint16_t n);

// Entered millimetres to the µm a record field holds, truncated toward zero. A value
// that is a whole number of µm up to binary rounding (12.345 shown from 12345 µm)
// gives that number, so a fill followed by a read-back never loses a micrometre.
int32_t PanelMmToUm(double mm);

// Teach entries dimmed by an evaluation mode.
struct TeachDimming {
    bool master;
    bool slave;
};
TeachDimming TeachEntryDimming(uint16_t evalMode);

// Status labels: each exists on the main panel and on the touch graph and numeric
// pages. The three operations that set them use slightly different texts.
enum class LabelSource { PanelFill, StartUp, Selector };

struct LabelTexts {
    const char* main;
    const char* graph;  // pTGraph
    const char* num;    // pTNum
};

LabelTexts EvalModeLabel(uint16_t evalMode);  // main == nullptr for modes above 4
LabelTexts MasterPowerModeLabel(uint16_t powerMode);
LabelTexts SlavePowerModeLabel(uint16_t powerMode);
// Trigger label written when the master (slave = false) or the slave is in Power-Mode 2.
LabelTexts TriggerDynPwLabel(LabelSource source, bool slave);
// Trigger label from the trigger selector's value.
LabelTexts TriggerSelectorLabel(uint16_t triggerMode);
LabelTexts PolarityLabel(LabelSource source, uint16_t polarity);

// Writes one set of label texts to the three labels of a kind.
enum class StatusLabel { EvalMode, MasterPowerMode, SlavePowerMode, Trigger, Polarity };
void SetStatusLabel(StatusLabel label, const LabelTexts& texts);

// Dims or enables the teach entries of both faces (desktop only when desktopOnly).
void DimmTeachEntries(uint16_t evalMode, bool desktopOnly);

// Video thresholds: every entry of thdArrayA/thdArrayB from the sets' percentages.
void FillThresholdArrays();

}  // namespace kvex
