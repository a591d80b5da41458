// A program built without the hardening that CheckHardenedExecutable.py asks for, which it must
// name: the string functions checked, but no stack protector, and a section that is writable and
// executable, as code that patches itself would have.
#include <cstring>

asm(".section .wx, \"dwx\"\n.long 0\n.text");

int main(int /*argc*/, char** argv) {
    char name[8];
    std::strcpy(name, argv[0]);  // checked: argv[0] is far longer
    return name[0];
}
