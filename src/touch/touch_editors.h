// Digit editors of the numeric page and the recorder increment buttons.
#pragma once

// 1 closes an editor, anything else opens it.
void DimmTSD_MVALDigits(int state);
void DimmTSD_SETPTDigits(int state);
void DimmTSD_TOLPLUSDigits(int state);
void DimmTSD_TOLMINUSDigits(int state);
