// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_references.h"

#include <memory>
#include <string>
#include <vector>

#include "answer_key.h"
#include "question_screens.h"
#include "result_screen.h"

namespace {

struct References {
    std::vector<std::unique_ptr<forms::Screen>> screens;
    std::vector<forms::Screen*> all;

    References() {
        for (int question = 1; question <= kQuestionCount; ++question) {
            Add(QuestionScreen(question));
        }
        Add(ResultScreen());
    }

    void Add(forms::ScreenDescription description) {
        screens.push_back(std::make_unique<forms::Screen>(std::move(description)));
        all.push_back(screens.back().get());
    }
};

References& TheReferences() {
    static References references;
    return references;
}

}  // namespace

forms::Screen& Form(int number) {
    References& references = TheReferences();
    if (number < 1 || number > int(references.all.size())) {
        const std::string name = "Form" + std::to_string(number);
        throw forms::RuntimeError(
            {.english = "there is no screen " + name, .russian = "экрана " + name + " нет"});
    }
    return *references.all[number - 1];
}

std::span<forms::Screen* const> AllScreens() {
    return TheReferences().all;
}
