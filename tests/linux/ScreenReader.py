#!/usr/bin/python3
"""Prints, one a line, the texts that a screen reader reads in the window named TITLE of the
program whose process id is PID: the names and descriptions of everything inside the window, as
the program gives them to the accessibility bus (AT-SPI). Fails while there is no such window.
    ScreenReader.py PID TITLE"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def texts(node):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        for text in (child.get_name(), child.get_description()):
            if text:
                yield text
        yield from texts(child)


def main():
    pid, title = int(sys.argv[1]), sys.argv[2]
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        program = desktop.get_child_at_index(index)
        if program is None or program.get_process_id() != pid:
            continue
        for window in (program.get_child_at_index(i) for i in range(program.get_child_count())):
            if window is not None and window.get_name() == title:
                print("\n".join(texts(window)))
                return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
