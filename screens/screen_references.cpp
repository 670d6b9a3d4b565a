// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_references.h"

#include <memory>
#include <string>
#include <vector>

#include "answer_key.h"

namespace {

// Keeps one shared set of screen references, built at the first call that needs it, and hands out
// references into it by number.
struct References {
    std::vector<std::unique_ptr<QuestionForm>> questions;
    ResultForm result;
    // Points into questions and result without owning them. The unique_ptrs keep each form at a
    // fixed address while the vector grows.
    std::vector<forms::Screen*> all;

    References() {
        for (int question = 1; question <= kQuestionCount; ++question) {
            questions.push_back(std::make_unique<QuestionForm>(question));
            all.push_back(questions.back().get());
        }
        all.push_back(&result);
    }
};

References& TheReferences() {
    // A local static is built once, on first use, and lives until the program exits, so the
    // references handed out stay valid.
    static References references;
    return references;
}

}  // namespace

forms::Screen& Form(int number) {
    // The result screen follows the last question: with ten questions, 11 leads to Form11.
    if (number == kQuestionCount + 1) {
        return Form11();
    }
    if (number < 1 || number > kQuestionCount) {
        const std::string name = "Form" + std::to_string(number);
        throw forms::RuntimeError(
            {.english = "there is no screen " + name, .russian = "экрана " + name + " нет"});
    }
    return FormOfQuestion(number);
}

QuestionForm& FormOfQuestion(int question) {
    References& references = TheReferences();
    if (question < 1 || question > int(references.questions.size())) {
        const std::string name = "Form" + std::to_string(question);
        throw forms::RuntimeError({.english = "there is no question screen " + name,
                                   .russian = "экрана вопроса " + name + " нет"});
    }
    // Question 3 is element 2.
    return *references.questions[question - 1];
}

ResultForm& Form11() {
    return TheReferences().result;
}

std::span<forms::Screen* const> AllScreens() {
    return TheReferences().all;
}
