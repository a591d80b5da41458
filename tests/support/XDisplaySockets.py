#!/usr/bin/env python3
"""Takes a free X display for an X server that a Wayland compositor starts, as kwin_wayland_wrapper
does: the display's lock file, holding the compositor's process id, and the two sockets where X
clients connect (the file in /tmp/.X11-unix and the abstract socket of the same name). Then runs
COMMAND, which becomes that process, with --xwayland-fd for each socket and --xwayland-display
naming the display. The display's name goes to FILE; the caller removes the lock file and the
socket file once the compositor has ended.
  XDisplaySockets.py FILE COMMAND [ARGUMENT...]
"""

import os
import socket
import sys

SOCKETS = "/tmp/.X11-unix"


def listening(address):
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        listener.bind(address)
        listener.listen(128)
    except OSError:
        listener.close()
        raise
    return listener


def take_display():
    """Returns a free display's number and its listening sockets, the lock file made."""
    # On a machine where no X server has run yet, made as an X server makes it.
    try:
        os.mkdir(SOCKETS)
        os.chmod(SOCKETS, 0o1777)
    except FileExistsError:
        pass
    for number in range(1, 1000):
        lock = f"/tmp/.X{number}-lock"
        try:
            descriptor = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        # The X servers' own format: the process id, ten characters wide; this process becomes
        # the compositor.
        os.write(descriptor, b"%10d\n" % os.getpid())
        os.close(descriptor)
        path = f"{SOCKETS}/X{number}"
        try:
            on_file = listening(path)
        except OSError:
            os.unlink(lock)
            continue
        try:
            return number, [on_file, listening("\0" + path)]
        except OSError:
            on_file.close()
            os.unlink(path)
            os.unlink(lock)
    sys.exit("no free X display")


def main():
    file, command = sys.argv[1], sys.argv[2:]
    number, listeners = take_display()
    arguments = []
    for listener in listeners:
        listener.set_inheritable(True)
        arguments += ["--xwayland-fd", str(listener.fileno())]
    with open(file, "w", encoding="ascii") as named:
        named.write(f":{number}\n")
    os.execvp(command[0], command + arguments + ["--xwayland-display", f":{number}"])


if __name__ == "__main__":
    main()
