#include "test_flow.h"

#include "scoring.h"
#include "screens/screen_references.h"

void NextAction(int question) {
    forms::Screen& current = Form(question);
    ScoreAnswer(question, current.Text("Text1"));
    // In this order: the next screen appears only once this one is gone.
    current.Hide();
    Form(question + 1).Show();
}
