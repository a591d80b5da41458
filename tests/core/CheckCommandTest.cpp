/*
 * Runs the whole check on real input files and observes it from both sides: the verdict callback
 * notes what was shown and whether the file was open, and the tests look again after RunCheck has
 * returned or thrown. Each test writes its input first, then runs the check through the fixture or
 * directly.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "check/CheckCommand.h"
#include "check/InOutError.h"
#include "tests/support/InputDirectory.h"

namespace {

// Stands in for the window: records each verdict and whether the file was open while it showed.
class CheckCommand : public InputDirectory {
protected:
    std::optional<std::string> Run() {
        // Cleared first, so a run that fails cannot leave an earlier verdict looking like its own.
        verdict_.reset();
        RunCheck([this](std::string_view verdict) {
            verdict_ = std::string(verdict);
            // Has to be asked inside the callback, since RunCheck closes the file as soon as the
            // callback returns.
            openWhileShown_ = InputIsOpen();
        });
        return verdict_;
    }

    // Runs the check expecting an error, and returns its code.
    int RunFailing() {
        try {
            Run();
        } catch (const EInOutError& error) {
            return error.ErrorCode();
        }
        // Marks the test failed but does not stop it; the 0 returned then matches none of the
        // expected codes.
        ADD_FAILURE() << "no error was raised";
        return 0;
    }

    // The verdict that the last run showed, if any, and whether the file was open meanwhile.
    const std::optional<std::string>& Shown() const { return verdict_; }
    bool OpenWhileShown() const { return openWhileShown_; }

private:
    std::optional<std::string> verdict_;
    // Run does not reset this, so it describes the latest run that reached its verdict.
    bool openWhileShown_ = false;
};

TEST_F(CheckCommand, ShowsVerdictWhileFileIsOpenThenReleasesIt) {
    for (const auto& [input, verdict] :
         {std::pair{"17", kVerdictPrime}, std::pair{"2", kVerdictPrime},
          std::pair{"4", kVerdictNotPrime}, std::pair{"513\n", kVerdictNotPrime},
          std::pair{"1", kVerdictNotPrime}, std::pair{"-1", kVerdictNotPrime},
          std::pair{"2147483647", kVerdictPrime}}) {
        WriteInput(input);
        EXPECT_EQ(Run(), std::string(verdict)) << input;
        EXPECT_TRUE(OpenWhileShown()) << input;
        EXPECT_FALSE(InputIsOpen()) << input;
    }
}

// The second run shows that a failure leaves nothing behind that would spoil the next check.
TEST_F(CheckCommand, MissingFileShowsNoVerdictAndAFileCreatedLaterIsRead) {
    EXPECT_EQ(RunFailing(), io_code::kFileNotFound);
    EXPECT_FALSE(Shown().has_value());
    WriteInput("17");
    EXPECT_EQ(Run(), std::string(kVerdictPrime));
}

// "abc" breaks the number syntax at its first byte, while the empty file has no token at all. Both
// errors are raised by SkipLine, before any verdict.
TEST_F(CheckCommand, InvalidOrMissingNumberShowsNoVerdictAndReleasesFile) {
    for (const auto& [input, code] :
         {std::pair{"abc", io_code::kInvalidNumber}, std::pair{"", io_code::kReadBeyondEnd}}) {
        WriteInput(input);
        EXPECT_EQ(RunFailing(), code) << input;
        EXPECT_FALSE(Shown().has_value()) << input;
        EXPECT_FALSE(InputIsOpen()) << input;
    }
}

TEST_F(CheckCommand, ChangedFileChangesTheNextVerdict) {
    WriteInput("17");
    EXPECT_EQ(Run(), std::string(kVerdictPrime));
    WriteInput("9");
    EXPECT_EQ(Run(), std::string(kVerdictNotPrime));
}

// The callback throws before Close is reached, so the file is released by the destructor during
// unwinding.
TEST_F(CheckCommand, ErrorFromTheVerdictLeavesUntouchedAndReleasesFile) {
    WriteInput("17");
    EXPECT_THROW(RunCheck([](std::string_view) { throw EInOutError(42); }), EInOutError);
    EXPECT_FALSE(InputIsOpen());
}

}  // namespace
