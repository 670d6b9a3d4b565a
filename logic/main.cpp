#include "forms.h"
#include "program.h"

int main() {
    forms::Start(MechanicsTest());
}
