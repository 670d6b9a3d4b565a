#include "screens/forms/forms.h"
#include "screens/screen_references.h"

int main() {
    forms::Start(forms::Program{"mechanics-test", AllScreens(), &Form(1)});
}
