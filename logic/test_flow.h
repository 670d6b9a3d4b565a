#pragma once

// The Next action of question screen `question` (1 to 10): scores the typed answer, hides this
// screen and shows the next one, the result screen after question 10.
void NextAction(int question);
