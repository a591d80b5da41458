#include "check/CheckCommand.h"

#include <cstdint>

#include "check/IsPrime.h"
#include "check/NumberFile.h"

void RunCheck(const std::function<void(std::string_view verdict)>& showVerdict) {
    TNumberFile file;  // its destructor releases the file when an error leaves early
    file.Open();
    const std::int32_t number = file.ReadInteger();
    file.SkipLine();
    showVerdict(IsPrime(number) ? kVerdictPrime : kVerdictNotPrime);
    file.Close();
}
