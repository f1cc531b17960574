// Mode selectors, memory target, sub-panel toggles and the face switch.
#pragma once

namespace kvex {

// Shows sub-panel `which` (0 general, 1 master, 2 slave, 3 calibration, 4 recorder)
// and sets the five toggles to match, as the operator's toggle would.
void SetSubPanel(int which);

// Callbacks of the layout resource, bound by name.
int CC_BINSWmMode(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
// Accepts the event and returns 0 without touching another control; the choice counts from the
// next read-back.
int CC_DROPAnaMode(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_DROPedmodeA(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
int CC_DROPedmodeB(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
// Choosing 2 or 3 also sets the switch mode to 1 and opens the setpoint entry.
int CC_DropEvalMode(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
// Opens or closes the two tolerance entries on both faces, depending on the choice.
int CC_DROPHardwareMode(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int CC_DROPopMode(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
// Beyond its own power entry, choice 2 also moves the trigger selector, which both power sides
// share; the last side to choose 2 determines the trigger label.
int CC_DROPpmodeA(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_DROPpmodeB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
// Changes the status label and nothing else on the panels.
int CC_DROPpolarity(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int CC_DROPtrigMode(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
// Either mouse button closes the box; opening it is up to the control it explains.
int CC_HelpText1(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_HelpText2(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_HelpText3(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
// Shifts the main panel's setpoint marker on commit, while CC_NUMTeachA copies the position
// between the faces.
int CC_NEDITeachA(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_NEDITeachB(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int CC_NUMTeachA(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_NUMTeachB(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
// Serves two events: a value change is mirrored to the other face, a right-click toggles the help
// box on the desktop face.
int CC_NUMToleranceLO(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
int CC_NUMToleranceUP(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);
// Switching this button off falls back to RAM, so one target stays chosen.
int CC_RBTEeprom(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
int CC_RBTFile(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);
// Cannot be switched off by its own click: RAM is the fall-back, and another target has to be
// chosen to leave it.
int CC_RBTRam(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
// Pressing the toggle of a panel that is already open shows it again and does not close it; the
// same holds for the other four toggles.
int CC_TOGGBTN_Calib(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Para0(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Para1(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Para2(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
int CC_TOGGBTN_Recorder(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
// A left click already sets stop_flag, before the pop-up opens on commit. Returns 1 when the
// button was switched off, 0 otherwise.
int CC_TOGGBTNConnect(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);

}  // namespace kvex
