#!/usr/bin/python3
"""Checks that the documents of the tree ROOT say what its code does. Prints each statement that
differs, as FILE:LINE: WHAT DIFFERS, and fails when there is one:

- the table of answers of each README, the verdicts and diagnostics of each manual page, and the
  answers and errors of the Windows zip's README.txt in each language name every verdict and
  message the program shows, and no other: the verdicts of check/CheckCommand.h, the messages of
  check/InOutError.cpp, each with the full stop that the error box appends (ui/ShellText.cpp),
  and "I/O error N." (README.txt, for Windows, leaves out those of Linux alone);
- a message that Linux alone shows is named per system: each README's row of it says Linux and
  what Windows shows instead, and README.txt names it nowhere;
- each manual page gives the boxes' title as the program makes it from its file's name
  (ui/ShellText.h: its first letter as it is, the rest in lower case);
- every paragraph of a description of the program (the READMEs, README.txt, the manual pages,
  debian/control, the AppStream metadata, the release pages' templates) that speaks of
  hexadecimal numbers names every prefix that check/IntegerToken.cpp accepts, and each
  description has one;
- every table of the tested desktops (its column "Window manager") names the window managers the
  end-to-end tests run under (tests/linux/CMakeLists.txt, and tests/support/ScriptSupport.sh's
  default), and
  says Wayland in the row of each tested in a Wayland session and only there;
- every `make TARGET` in the code of a Markdown file names a target of the Makefile;
- the groups of tools/dev/install-deps that docs/contributors.md lists are those of
  tools/dev/install-deps;
- no document names a version of the program (CMakeLists.txt's, or one of NEWS.md's): a new
  version is written by tools/release/new-version alone, into the files that it names, so that a
  document names a release's files by a pattern (primecheck-VERSION-win32.msi). The READMEs' table
  of release files, between their release-files markers, is left to its own check.
    CheckDocuments.py ROOT
"""

import html.parser
import os
import re
import sys

import markdown

import CheckMarkdownLinks

READMES = ['README.md', 'README.ru.md']
MANUAL_PAGES = ['docs/primecheck.1.in', 'docs/primecheck.ru.1.in']
# The header of the second column of each README's table of answers.
ANSWER_HEADERS = {'The answer', 'Ответ'}
# The sections of a manual page that hold the verdicts and the messages.
ANSWER_SECTIONS = {'VERDICTS', 'DIAGNOSTICS', 'ОТВЕТЫ', 'ДИАГНОСТИКА'}
WINDOWS_README = 'docs/windows/README.txt'
# The sections of README.txt that list the answers and the errors, by their language.
WINDOWS_ANSWER_SECTIONS = {'Ответы': 'ru', 'Ошибки': 'ru', 'The answers': 'en', 'Errors': 'en'}
# ENOSPC's message, and what Windows shows instead: it reports a full disk with a code of its own
# (ERROR_DISK_FULL, 112), which shows as "I/O error 112.".
LINUX_ONLY = {'Disk full.': 'I/O error 112.'}
# The descriptions of the program, each of which says how hexadecimal numbers are written.
DESCRIPTIONS = READMES + [WINDOWS_README] + MANUAL_PAGES + [
    'debian/control', 'ui/io.github.primecheck.primecheck.metainfo.xml.in',
    'tools/release/pages/index.en.html', 'tools/release/pages/index.ru.html']
HEXADECIMAL = re.compile(r'hexadecimal|шестнадцатеричн', re.I)
WINDOW_MANAGER_HEADERS = {'Window manager', 'Оконный менеджер'}
GROUPS_DOCUMENT = 'docs/contributors.md'
# An error whose message is the system's code: the documents write the code as N.
IO_ERROR = 'I/O error N.'
# The documents, by their names' ends, and the files among them that hold the versions: the
# release notes and the Debian changelog, which tools/release/new-version writes.
DOCUMENT_ENDS = ('.md', '.txt', '.html', '.1.in', '.xml.in', '.desktop')
VERSIONED = {'NEWS.md', 'NEWS.ru.md', 'debian/changelog'}


def read(root, path):
    with open(os.path.join(root, path), encoding='utf-8') as source:
        return source.read()


def line_of(text, needle, start=1):
    """The number of the first line of TEXT from line START on that holds NEEDLE; START if none."""
    for number, line in enumerate(text.splitlines(), start=1):
        if number >= start and needle in line:
            return number
    return start


def error_box_text(message):
    # As ErrorBoxText (ui/ShellText.cpp): a full stop after a last byte that sorts after ".".
    return message + '.' if message and message.encode()[-1] > ord('.') else message


def program_answers(root):
    """The verdicts and the error boxes' texts that the program shows."""
    header = read(root, 'check/CheckCommand.h')
    verdicts = re.findall(r'kVerdict\w+\s*=\s*"([^"]+)"', header)
    errors = read(root, 'check/InOutError.cpp')
    messages = re.findall(r'case io_code::\w+:\s*return "([^"]+)";', errors)
    if not verdicts or not messages or '"I/O error " + std::to_string(code)' not in errors:
        sys.exit(f'{root}: no verdicts or messages found in check/')
    return set(verdicts) | {error_box_text(m) for m in messages} | {IO_ERROR}


class Tables(html.parser.HTMLParser):
    """The tables of a Markdown file rendered: each a list of rows, each a list of cells' text."""

    def __init__(self, text):
        super().__init__()
        self.tables = []
        self._cell = None
        self.feed(markdown.markdown(text, extensions=['tables']))

    def handle_starttag(self, tag, attrs):
        if tag == 'table':
            self.tables.append([])
        elif tag == 'tr':
            self.tables[-1].append([])
        elif tag in ('td', 'th'):
            self._cell = []

    def handle_data(self, data):
        if self._cell is not None:
            self._cell.append(data)

    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self._cell is not None:
            self.tables[-1][-1].append(' '.join(''.join(self._cell).split()))
            self._cell = None


def table_lines(text, table):
    """The line of TEXT where TABLE's header is, and that of each of its rows, which follow the
    header's delimiter row one a line."""
    header = next((number for number, line in enumerate(text.splitlines(), start=1)
                   if line.lstrip().startswith('|') and all(h in line for h in table[0])), 1)
    return [header] + [header + 1 + row for row in range(1, len(table))]


def answer_of(cell):
    """What a cell of a table of answers says the program shows: a quoted message, or a verdict
    (the text before a dash)."""
    quoted = re.search(r'"([^"]+)"|«([^»]+)»', cell)
    if quoted:
        return quoted.group(1) or quoted.group(2)
    return cell.split(' — ')[0].strip()


def compare_answers(path, named, answers, where, required=None):
    """Faults for what the document at PATH names (answer: line) against ANSWERS, of which it must
    name those REQUIRED (all unless given); a missing one is named at line WHERE."""
    faults = [f'{path}:{line}: "{answer}" is no answer of the program'
              for answer, line in named.items() if answer not in answers]
    faults += [f'{path}:{where}: "{answer}" is missing'
               for answer in sorted((answers if required is None else required) - named.keys())]
    return faults


def check_readme(root, path, answers):
    text = read(root, path)
    tables = [t for t in Tables(text).tables if len(t[0]) == 2 and t[0][1] in ANSWER_HEADERS]
    if len(tables) != 1:
        return [f'{path}:1: no one table of answers (a second column "The answer" or "Ответ")']
    lines = table_lines(text, tables[0])
    named = {}
    faults = []
    for row, line in zip(tables[0][1:], lines[1:]):
        answer = answer_of(row[1])
        named.setdefault(answer, line)
        windows = LINUX_ONLY.get(answer)
        if windows and not ('Linux' in ' '.join(row) and windows in row[1]):
            faults.append(f'{path}:{line}: "{answer}" is shown on Linux alone: its row must say '
                          f'so, and that Windows shows "{windows}"')
    return compare_answers(path, named, answers, lines[0]) + faults


def roff_text(line):
    """The text a roff line shows: a font macro's arguments, joined by spaces (.B, .I) or
    alternating fonts without them (.BI, .IR...), quotes and escapes removed."""
    macro = re.match(r'\.([BIR]{1,2})\s+(.*)', line)
    if macro:
        arguments = [a or b for a, b in re.findall(r'"([^"]*)"|(\S+)', macro.group(2))]
        line = (' ' if len(macro.group(1)) == 1 else '').join(arguments)
    return line.replace('\\-', '-').replace('\\(lq', '"').replace('\\(rq', '"')


def check_manual_page(root, path, answers):
    lines = read(root, path).splitlines()
    named = {}
    section = None
    first = None
    for number, line in enumerate(lines, start=1):
        heading = re.match(r'\.SH\s+"?([^"]*)"?', line)
        if heading:
            section = heading.group(1)
            if section in ANSWER_SECTIONS and first is None:
                first = number
        elif (section in ANSWER_SECTIONS and number >= 2 and lines[number - 2] == '.TP'):
            named.setdefault(roff_text(line), number)
    if first is None:
        return [f'{path}:1: no section of verdicts or diagnostics']
    return compare_answers(path, named, answers, first)


def check_windows_readme(root, answers):
    """The answers and errors that README.txt lists in each language: each line that begins with
    one and then, after two spaces or more, a dash (or a translation in brackets and a dash)."""
    lines = read(root, WINDOWS_README).splitlines()
    named = {}
    first = {}
    language = None
    for number, line in enumerate(lines, start=1):
        if number < len(lines) and re.fullmatch(r'-{3,}', lines[number]):
            language = WINDOWS_ANSWER_SECTIONS.get(line)
            if language:
                first.setdefault(language, number)
                named.setdefault(language, {})
            continue
        listed = re.match(r'(\S.*?)\s{2,}(?:\([^)]*\)\s*)?—', line)
        if language and listed:
            named[language].setdefault(listed.group(1), number)
    faults = []
    for language in sorted(set(WINDOWS_ANSWER_SECTIONS.values())):
        if language not in named:
            faults.append(f'{WINDOWS_README}:1: no answers or errors in {language}')
            continue
        faults += compare_answers(WINDOWS_README, named[language], answers, first[language],
                                  answers - LINUX_ONLY.keys())
        faults += [f'{WINDOWS_README}:{line}: "{answer}" is shown on Linux alone'
                   for answer, line in named[language].items() if answer in LINUX_ONLY]
    return faults


def program_title(root):
    """The title of the boxes of the program as installed: its file's name (ui/CMakeLists.txt) up
    to the first dot, its first character as it is and the rest in lower case, as ApplicationTitle
    makes it (ui/ShellText.h, ui/ShellText_qt.cpp)."""
    name = re.search(r'qt_add_executable\((\S+)', read(root, 'ui/CMakeLists.txt'))
    if not name:
        sys.exit(f'{root}: no qt_add_executable in ui/CMakeLists.txt')
    name = name.group(1).split('.')[0]
    return name[:1] + name[1:].lower()


def check_title(root, path, title):
    """Faults for each quoted title of the boxes in the manual page at PATH (a quoted word that is
    the title in any case) that is not TITLE, and for a page that quotes none."""
    found = [(number, quoted)
             for number, line in enumerate(read(root, path).splitlines(), start=1)
             for pair in re.findall(r'"([^"]*)"|«([^»]*)»', roff_text(line))
             for quoted in pair if quoted.lower() == title.lower()]
    if not found:
        return [f'{path}:1: the boxes\' title «{title}» is not named']
    return [f'{path}:{number}: the boxes\' title is «{title}», not «{quoted}»'
            for number, quoted in found if quoted != title]


def hexadecimal_prefixes(root):
    """The prefixes of a hexadecimal number that check/IntegerToken.cpp accepts: the characters of
    IsHexPrefix, and those that the state after a first 0 takes as one."""
    code = read(root, 'check/IntegerToken.cpp')
    alone = re.search(r'bool IsHexPrefix\([^)]*\)\s*\{(.*?)\}', code, re.S)
    after_zero = re.search(r'case State::kZero:(.*?)break;', code, re.S)
    if not alone or not after_zero:
        sys.exit(f'{root}: no IsHexPrefix or State::kZero in check/IntegerToken.cpp')
    prefixes = set(re.findall(r"== '(.)'", alone.group(1)))
    prefixes |= {'0' + letter for letter in re.findall(r"== '(.)'", after_zero.group(1))}
    return prefixes


def paragraphs(path, text):
    """The paragraphs of TEXT as the format of PATH marks them, each a list of its lines' numbers
    and texts: a manual page's text between its paragraph macros, an HTML or XML file's between
    the tags of blocks, a Debian control file's fields and the paragraphs of their text, and
    elsewhere the text between empty lines, list items and table rows."""
    # A line that begins a paragraph; in HTML and XML, a tag that does so, wherever it is.
    if path.endswith('.1.in'):
        breaks = r'\.(?:SH|SS|PP|LP|IP|TP)\b.*'
    elif path.endswith('control'):
        breaks = r'\S.*|\s*\.?'
    else:
        breaks = r'\s*[-|].*|\s*'
    block_tag = re.compile(r'</?(?:p|li|h\d|pre|ul|figure)\b[^>]*>')
    markup = path.endswith(('.html', '.xml', '.xml.in'))
    found = []
    for number, line in enumerate(text.splitlines(), start=1):
        pieces = block_tag.split(line) if markup else [line]
        for index, piece in enumerate(pieces):
            if index > 0 or not found or (not markup and re.fullmatch(breaks, line)):
                found.append([])
            found[-1].append((number, roff_text(piece) if path.endswith('.1.in') else piece))
    return found


def check_hexadecimal(root, path, prefixes):
    faults = []
    spoken = False
    for lines in paragraphs(path, read(root, path)):
        number = next((n for n, line in lines if HEXADECIMAL.search(line)), None)
        if number is None:
            continue
        spoken = True
        paragraph = ' '.join(line for _, line in lines)
        text = re.sub(r'<[^>]*>', ' ', paragraph)
        words = {word.strip(',.;:()«»"“”`') for word in text.split()}
        missing = sorted(prefixes - words)
        if missing:
            faults.append(f'{path}:{number}: the prefixes of hexadecimal numbers leave out '
                          + ', '.join(missing))
    if not spoken:
        faults.append(f'{path}:1: no paragraph says how hexadecimal numbers are written')
    return faults


def tested_window_managers(root):
    """Each window manager the end-to-end tests run under, and whether in a Wayland session."""
    lists = read(root, 'tests/linux/CMakeLists.txt')
    found = re.search(r'set\(desktops\s+([^)]*)\)', lists)
    default = re.search(r'PRIMECHECK_DESKTOP:-([\w-]+)', read(root, 'tests/support/ScriptSupport.sh'))
    if not found or not default:
        sys.exit(f'{root}: no list of desktops in tests/linux/CMakeLists.txt or '
                 'tests/support/ScriptSupport.sh')
    entries = [entry.strip('"').split()[0]
               for entry in re.findall(r'"[^"]*"|\S+', found.group(1))] + [default.group(1)]
    wayland = {}
    for entry in entries:
        name, _, session = entry.partition('-')
        wayland[name] = wayland.get(name, False) or session == 'wayland'
    return wayland


def check_desktops(path, text, tested):
    faults = []
    for table in Tables(text).tables:
        headers = table[0]
        column = next((i for i, h in enumerate(headers) if h in WINDOW_MANAGER_HEADERS), None)
        if column is None:
            continue
        lines = table_lines(text, table)
        named = {}
        for row, line in zip(table[1:], lines[1:]):
            manager = row[column].split()[0] if row[column] else ''
            named[manager] = line
            if manager not in tested:
                faults.append(f'{path}:{line}: {manager} is not a window manager of the tests')
            elif tested[manager] and 'Wayland' not in ' '.join(row):
                faults.append(f'{path}:{line}: {manager} is tested in a Wayland session too, '
                              'which its row does not say')
            elif not tested[manager] and 'Wayland' in ' '.join(row):
                faults.append(f'{path}:{line}: {manager} is tested on X alone, but its row says '
                              'Wayland')
        faults += [f'{path}:{lines[0]}: {manager}, which the tests run under, is missing'
                   for manager in sorted(tested.keys() - named.keys())]
    return faults


def make_targets(root):
    makefile = read(root, 'Makefile')
    targets = set()
    for line in makefile.splitlines():
        rule = re.match(r'([\w$(). %-][\w$(). %-]*?):(?!=)', line)
        if rule and not line.startswith('\t'):
            targets |= {t for t in rule.group(1).split() if re.fullmatch(r'[\w-]+', t)}
        if line.startswith('.PHONY:'):
            targets |= set(line.split()[1:])
    return targets


class Code(html.parser.HTMLParser):
    """The text of a Markdown file's code spans and blocks."""

    def __init__(self, text):
        super().__init__()
        self.code = []
        self._depth = 0
        self.feed(markdown.markdown(text, extensions=['tables', 'fenced_code']))

    def handle_starttag(self, tag, attrs):
        if tag == 'code':
            self._depth += 1
            self.code.append('')

    def handle_endtag(self, tag):
        if tag == 'code':
            self._depth -= 1

    def handle_data(self, data):
        if self._depth:
            self.code[-1] += data


def check_make_targets(path, text, targets):
    faults = []
    seen = set()
    for code in Code(text).code:
        # make as a command: first on its line, after a separator, or after sudo.
        command = r'(?:^|[;&|(]\s*|sudo\s+)make\s+([a-z][\w-]*)\b(?!=)'
        for target in re.findall(command, code, re.M):
            if target not in targets and target not in seen:
                seen.add(target)
                faults.append(f'{path}:{line_of(text, "make " + target)}: make {target}: no '
                              'such target in the Makefile')
    return faults


def install_groups(root):
    """The groups of tools/dev/install-deps: the patterns of its case over each group named."""
    script = read(root, 'tools/dev/install-deps')
    cases = re.search(r'case "\$group" in\n(.*?)\n\s*esac', script, re.S)
    if not cases:
        sys.exit(f'{root}: no case over the groups in tools/dev/install-deps')
    groups = set()
    for pattern in re.findall(r'^\s*([\w|-]+)\)', cases.group(1), re.M):
        groups |= set(pattern.split('|'))
    return groups


def check_install_groups(root, groups):
    text = read(root, GROUPS_DOCUMENT)
    listed = re.search(r'`tools/dev/install-deps GROUP\.\.\.`[^(]*\(([^)]*)\)', text)
    if not listed:
        return [f'{GROUPS_DOCUMENT}:1: no list of the groups of `tools/dev/install-deps GROUP...`']
    line = line_of(text, '`tools/dev/install-deps GROUP...`')
    named = set(re.findall(r'`([\w-]+)`', listed.group(1)))
    faults = [f'{GROUPS_DOCUMENT}:{line}: {group} is no group of tools/dev/install-deps'
              for group in sorted(named - groups)]
    faults += [f'{GROUPS_DOCUMENT}:{line}: the group {group} of tools/dev/install-deps is missing'
               for group in sorted(groups - named)]
    return faults


def program_versions(root):
    """The tree's version and every version that NEWS.md has notes of."""
    version = r'(\d+\.\d+\.\d+)'
    project = re.search(r'^project\(primecheck VERSION ' + version, read(root, 'CMakeLists.txt'),
                        re.M)
    if not project:
        sys.exit(f'{root}: no project(primecheck VERSION X.Y.Z) in CMakeLists.txt')
    return {project.group(1)} | set(re.findall(r'^## ' + version, read(root, 'NEWS.md'), re.M))


def is_document(path):
    name = path.rsplit('/', 1)[-1]
    return ((path.endswith(DOCUMENT_ENDS) and name != 'CMakeLists.txt')
            or path.startswith('debian/')) and path not in VERSIONED


def check_versions(path, text, versions):
    """Each line of TEXT that names one of VERSIONS (the READMEs' table of release files too,
    which names them by a pattern that make-pages fills in)."""
    alternatives = '|'.join(map(re.escape, sorted(versions)))
    named = re.compile(r'(?<![\d.])(' + alternatives + r')(?!\.?\d)')
    return [f'{path}:{number}: names version {found.group(1)}: write VERSION (or a pattern) '
            'instead'
            for number, line in enumerate(text.splitlines(), start=1)
            for found in [named.search(line)] if found]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    root = sys.argv[1]
    answers = program_answers(root)
    title = program_title(root)
    prefixes = hexadecimal_prefixes(root)
    tested = tested_window_managers(root)
    targets = make_targets(root)
    faults = []
    for path in READMES:
        faults += check_readme(root, path, answers)
    for path in MANUAL_PAGES:
        faults += check_manual_page(root, path, answers)
        faults += check_title(root, path, title)
    faults += check_windows_readme(root, answers)
    for path in DESCRIPTIONS:
        faults += check_hexadecimal(root, path, prefixes)
    markdown_files = sorted(path for path in CheckMarkdownLinks.tree_files(root)
                            if path.endswith('.md'))
    for path in markdown_files:
        text = read(root, path)
        faults += check_desktops(path, text, tested)
        faults += check_make_targets(path, text, targets)
    faults += check_install_groups(root, install_groups(root))
    versions = program_versions(root)
    for path in sorted(path for path in CheckMarkdownLinks.tree_files(root) if is_document(path)):
        try:
            text = read(root, path)
        except UnicodeDecodeError:
            continue
        faults += check_versions(path, text, versions)
    for fault in faults:
        print(fault)
    if faults:
        sys.exit(1)
    print(f'the documents name the program\'s {len(answers)} answers, each where it is shown, the '
          f'boxes\' title «{title}», the {len(prefixes)} hexadecimal prefixes, the {len(tested)} '
          'window managers tested, targets of the Makefile and the groups of '
          f'tools/dev/install-deps, and none of its {len(versions)} versions')


if __name__ == '__main__':
    main()
