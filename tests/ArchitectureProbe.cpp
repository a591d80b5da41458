// Says how wide the code is that the machine just ran: run under Wine, it tells whether this
// machine can execute the build's Windows programs at all.
#include <cstdio>

int main() { std::printf("%d-bit code runs\n", static_cast<int>(sizeof(void*) * 8)); }
