#!/usr/bin/env python3
"""Writes owserver settings from parallel threads for a while, as several owwrite scripts at once
do: each PATH=V1,V2,... gets a thread of its own that writes its values in turn, each on a
connection of its own, and reads the setting back after every write. A write must be taken (status
0, its size the value's bytes) and the read after it must give the value just written: no other
thread writes that path. When the time is up every path is read once more under /uncached/ and must
hold its thread's last value. Prints one line of counts and exits 0 when all of it held, 1
otherwise (the first faults on stderr).

usage: owserver_writes.py HOST PORT SECONDS PATH=V1,V2,...
"""
import socket
import sys
import threading
import time

from owserver_threads import Tally, exchange, read, run_all

WRITE = 3


def write(host, port, path, value):
    """The status and size of the write's answer, on a connection of its own."""
    with socket.create_connection((host, port), timeout=30) as sock:
        _, status, _, size = exchange(sock, WRITE, path, 0, len(value), value.encode())
    return status, size


def read_once(host, port, path):
    with socket.create_connection((host, port), timeout=30) as sock:
        return read(sock, path, 0)[0]


def writer(host, port, deadline, path, values, tally, last):
    turn = 0
    while time.monotonic() < deadline:
        value = values[turn % len(values)]
        turn += 1
        try:
            status, size = write(host, port, path, value)
            if status != 0 or size != len(value):
                tally.note("%s=%s: status %d, size %d" % (path, value, status, size))
                continue
            last[path] = value
            text = read_once(host, port, path)
            if int(float(text)) != int(value):
                tally.note("%s: %r after writing %s" % (path, text, value))
            else:
                tally.note()
        except (OSError, ValueError) as error:
            tally.note("%s=%s: %s" % (path, value, error))


def main():
    host, port, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    writes = [(item.split("=")[0], item.split("=")[1].split(",")) for item in sys.argv[4:]]
    deadline = time.monotonic() + seconds
    tally = Tally()
    last = {}
    threads = [threading.Thread(target=writer,
                                args=(host, port, deadline, path, values, tally, last))
               for path, values in writes]
    run_all(threads)
    for path, _ in writes:
        try:
            text = read_once(host, port, "/uncached" + path)
            if path not in last or int(float(text)) != int(last[path]):
                tally.note("%s holds %r at the end, not %s" % (path, text, last.get(path)))
        except (OSError, ValueError) as error:
            tally.note("%s at the end: %s" % (path, error))
    return tally.told("written")


if __name__ == "__main__":
    sys.exit(main())
