// SPDX-License-Identifier: GPL-3.0-or-later
#include "next_action.h"

#include "screen_references.h"
#include "test_flow.h"

namespace {

// The Next action's screens are the program-wide references, each created on first use.
class ProgramScreens : public NextActionScreens {
public:
    std::string AnswerText(int screen) override { return FormOfQuestion(screen).Text1.Text(); }
    void Hide(int screen) override { Form(screen).Hide(); }
    void Show(int screen) override { Form(screen).Show(); }
};

}  // namespace

void NextAction(int question) {
    ProgramScreens screens;
    NextAction(question, screens);
}
