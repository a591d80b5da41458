#!/bin/bash
# Shows that CheckDocuments.py catches what it must, on a small tree of its own whose documents
# drift from its code in each way the check knows: an answer missing, misspelt or the program's no
# longer, in a README, a manual page and the Windows README.txt, which may leave out what Linux
# alone shows but not what Windows shows too; a message of Linux alone that a README's row does
# not say so of, with what Windows shows, and that README.txt names; the boxes' title in another
# case in a manual page, or not named; a description whose paragraph on hexadecimal numbers leaves
# out a prefix that the code accepts, or that has no such paragraph; a window manager missing from
# a table of desktops, one never tested, and a Wayland session not said; a make target that is
# gone; an install group missing and one that is none; the tree's version, or an earlier one of
# NEWS.md, named in a document outside the table of release files (a longer number that holds one
# is no version of it). It must name each, and only those, by file and line.
#   DocumentsMatchProgramTest.sh CHECKER
set -eu
# shellcheck source=tests/support/ScriptSupport.sh
source "$(dirname "$0")/../support/ScriptSupport.sh"
checker=$1

tree=$work/tree
mkdir -p "$tree/check" "$tree/tests/linux" "$tree/tests/support" "$tree/tools/dev" \
    "$tree/docs/windows" "$tree/debian" "$tree/ui" "$tree/tools/release/pages"
echo 'project(primecheck VERSION 2.1.0 LANGUAGES CXX)' > "$tree/CMakeLists.txt"
cat > "$tree/NEWS.md" <<'MARKDOWN'
# News

## 2.1.0 (2027-02-01)

The 2.1.0 release, after 2.0.9.

## 2.0.9 (2027-01-01)

The first.
MARKDOWN
printf 'primecheck (2.1.0-1) unstable; urgency=medium\n' > "$tree/debian/changelog"
cat > "$tree/check/CheckCommand.h" <<'CODE'
inline constexpr std::string_view kVerdictPrime = "Yes";
inline constexpr std::string_view kVerdictNotPrime = "No";
CODE
cat > "$tree/check/InOutError.cpp" <<'CODE'
const char* OwnMessage(int code) noexcept {
    switch (code) {
        case io_code::kFileNotFound:
            return "File not found";
        case io_code::kDiskFull:
            return "Disk full";
        default:
            return nullptr;
    }
}
std::string MessageFor(int code) {
    if (const char* own = OwnMessage(code)) return own;
    return "I/O error " + std::to_string(code);
}
CODE
# This program's hexadecimal numbers come after $, x or 0x, and its boxes' title is "Checker".
cat > "$tree/check/IntegerToken.cpp" <<'CODE'
bool IsHexPrefix(unsigned char byte) { return byte == '$' || byte == 'x'; }
void IntegerToken::Append(unsigned char byte) {
    switch (state_) {
        case State::kZero:
            if (byte == 'x') {
                state_ = State::kHexPrefix;
                break;
            }
            [[fallthrough]];
    }
}
CODE
echo 'qt_add_executable(CHECKER main.cpp)' > "$tree/ui/CMakeLists.txt"
cat > "$tree/tests/linux/CMakeLists.txt" <<'CODE'
    set(desktops mutter-x11 "mutter-wayland -d 144" xfwm4
        icewm)
CODE
echo 'desktop=${PRIMECHECK_DESKTOP:-openbox}' > "$tree/tests/support/ScriptSupport.sh"
cat > "$tree/Makefile" <<'CODE'
.PHONY: run test
run: program
	$(ROOT)/build/primecheck
build-arm64 build-armhf: build-%:
	true
CODE
cat > "$tree/tools/dev/install-deps" <<'CODE'
    case "$group" in
        program) lean="$lean cmake" ;;
        arm64|armhf) lean="$lean dpkg-dev" ;;
        release) lean="$lean gnupg" ;;
        *) echo "install-deps: no group '$group'" >&2; exit 2 ;;
    esac
CODE
cat > "$tree/README.md" <<'MARKDOWN'
# A tree

| The file | The answer |
|---|---|
| `2` | Yes |
| `4` | No — not prime |
| no file | error "File not found." |
| a full disk | error "Disk ful." |
| on Linux, the disk full | error "Disk full." |

Run `make run`, then `make build-armhf`, and `apt-get install make git`:

```sh
make test && make lint
```

- Or a hexadecimal number after `$`, `x` or `0x`: `$11` and `x11` are 17.

<!-- release-files -->
| Your system | The file |
|---|---|
| Windows | `primecheck-VERSION-win32.msi` |
<!-- /release-files -->

Then open `primecheck-2.1.0-win32.msi`,
not `primecheck-12.1.0.zip`, `2.1.01`, schema v2.1.0.1 or `primecheck-VERSION-win32.msi`.
MARKDOWN
cat > "$tree/README.ru.md" <<'MARKDOWN'
# Дерево

| В файле | Ответ |
|---|---|
| `2` | Yes |
| `4` | No |
| нет файла | ошибка «File not found.» |
| в Linux диск полон | ошибка «Disk full.»; в Windows — «I/O error 112.» |
| сбой чтения | ошибка «I/O error N.» |
| что-то ещё | ошибка «Invalid filename.» |

| Рабочий стол | Оконный менеджер | Как |
|---|---|---|
| GNOME | mutter | в X и в сеансе Wayland |
| Xfce | xfwm4 | в X и в сеансе Wayland |
| LXDE | openbox | в X |
| | fluxbox | в X |

- Шестнадцатеричное число после `$`, `x`
  или `0x`.

Прежний выпуск: `primecheck_2.0.9~deb12_amd64.deb`.
MARKDOWN
cat > "$tree/docs/primecheck.1.in" <<'ROFF'
.SH VERDICTS
.TP
.B Yes
prime
.TP
.B No
not prime
.SH DIAGNOSTICS
.TP
.B File not found.
none
.TP
.BI "I/O error " N .
the system's
.SH DESCRIPTION
Its boxes are captioned \(lqChecker\(rq,
or \(lqCHECKER\(rq.
.IP \(bu 2
A hexadecimal number after
.BR $ ,
.B x
or
.BR 0x .
ROFF
cat > "$tree/docs/primecheck.ru.1.in" <<'ROFF'
.SH ОТВЕТЫ
.TP
.B Yes
простое
.TP
.B No
не простое
.SH ДИАГНОСТИКА
.TP
.B File not found.
нет
.TP
.B Disk full.
полон
.TP
.BI "I/O error " N .
системная
.SH ОПИСАНИЕ
В заголовке окон \(em имя программы.
.IP \(bu 2
Шестнадцатеричное число после
.B $
или
.BR 0x .
ROFF
cat > "$tree/docs/windows/README.txt" <<'TEXT'
Ответы
------
Yes          — простое.
No           (не простое) — любое другое.

Ошибки
------
File not found.   — нет in.txt.
I/O error N.      — другая ошибка
                    с кодом N.
После ошибки окно остаётся открытым.

The answers
-----------
Yes          (prime) — the number is prime.

Errors
------
File not found.   — there is no in.txt.
Disk ful.         — the disk is full.
Disk full.        — the disk is full.

- A hexadecimal number after $, x or 0x.
- Шестнадцатеричное число после $ или x.

Version 2.1.0.
TEXT
cat > "$tree/debian/control" <<'CONTROL'
Package: checker
# A field of its own, whose x is no prefix named by the Description.
Description: checks
 Hexadecimal numbers after $
 or 0x.
CONTROL
cat > "$tree/ui/io.github.primecheck.primecheck.metainfo.xml.in" <<'XML'
<component>
  <p xml:lang="en">Hexadecimal ones after $, x or 0x.</p>
  <p>Шестнадцатеричные числа, например $11.</p>
</component>
XML
cat > "$tree/tools/release/pages/index.en.html" <<'HTML'
<p>Hexadecimal numbers too, after <code>$</code>,
<code>x</code> or <code>0x</code>.</p>
HTML
echo '<p>Программа проверяет числа.</p>' > "$tree/tools/release/pages/index.ru.html"
cat > "$tree/docs/contributors.md" <<'MARKDOWN'
# Contributors

`tools/dev/install-deps GROUP...` installs the packages of each part of the work (`program`,
`arm64`, `armhf`, `docs`).

| Desktop | Window manager | How |
|---|---|---|
| GNOME | mutter | on X |
| (none) | icewm | on X |
MARKDOWN

status=0
"$checker" "$tree" > "$work/found" || status=$?
[ "$status" -eq 1 ] || { cat "$work/found"; fail "the checker ended with $status, not 1"; }
cat > "$work/expected" <<'FAULTS'
README.md:8: "Disk ful." is no answer of the program
README.md:3: "I/O error N." is missing
README.md:9: "Disk full." is shown on Linux alone: its row must say so, and that Windows shows "I/O error 112."
README.ru.md:10: "Invalid filename." is no answer of the program
docs/primecheck.1.in:1: "Disk full." is missing
docs/primecheck.1.in:17: the boxes' title is «Checker», not «CHECKER»
docs/primecheck.ru.1.in:1: the boxes' title «Checker» is not named
docs/windows/README.txt:20: "Disk ful." is no answer of the program
docs/windows/README.txt:13: "I/O error N." is missing
docs/windows/README.txt:13: "No" is missing
docs/windows/README.txt:21: "Disk full." is shown on Linux alone
docs/windows/README.txt:24: the prefixes of hexadecimal numbers leave out 0x
docs/primecheck.ru.1.in:21: the prefixes of hexadecimal numbers leave out x
debian/control:4: the prefixes of hexadecimal numbers leave out x
ui/io.github.primecheck.primecheck.metainfo.xml.in:3: the prefixes of hexadecimal numbers leave out $, 0x, x
tools/release/pages/index.ru.html:1: no paragraph says how hexadecimal numbers are written
README.md:14: make lint: no such target in the Makefile
README.ru.md:15: xfwm4 is tested on X alone, but its row says Wayland
README.ru.md:17: fluxbox is not a window manager of the tests
README.ru.md:12: icewm, which the tests run under, is missing
docs/contributors.md:8: mutter is tested in a Wayland session too, which its row does not say
docs/contributors.md:6: openbox, which the tests run under, is missing
docs/contributors.md:6: xfwm4, which the tests run under, is missing
docs/contributors.md:3: docs is no group of tools/dev/install-deps
docs/contributors.md:3: the group release of tools/dev/install-deps is missing
README.md:25: names version 2.1.0: write VERSION (or a pattern) instead
README.ru.md:22: names version 2.0.9: write VERSION (or a pattern) instead
docs/windows/README.txt:26: names version 2.1.0: write VERSION (or a pattern) instead
FAULTS
diff "$work/expected" "$work/found" || fail "the checker named not the faults expected (<) but (>)"
echo "the documents' check names each statement that differs from the code, and only those"
