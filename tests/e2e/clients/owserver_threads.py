#!/usr/bin/env python3
"""Reads owserver paths from parallel threads for a while, as Home Assistant's integration and
other threaded clients do: each PATH=VALUE gets a thread of its own that opens a connection per
request, and every PATH=VALUE is read once more by threads that share one persistent connection
under a lock. Every answer must be a number equal to VALUE. Prints one line of counts and exits 0
when every request was answered rightly, 1 otherwise (the first faults on stderr).

usage: owserver_threads.py HOST PORT SECONDS PATH=VALUE...
"""
import socket
import struct
import sys
import threading
import time

READ = 2
PERSISTENT = 0x04
HEADER = struct.Struct(">iiiiii")


def exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed after %d of %d bytes" % (len(data), count))
        data += chunk
    return data


def exchange(sock, kind, path, flags, size, value=b""):
    """Sends one request; returns its answer's payload (cut to its size), status, flags and size."""
    payload = path.encode() + b"\0" + value
    sock.sendall(HEADER.pack(0, len(payload), kind, flags, size, 0) + payload)
    while True:
        _, length, status, answer_flags, size, _ = HEADER.unpack(exactly(sock, HEADER.size))
        if length == -1:  # keep-alive while the bus is busy
            continue
        data = exactly(sock, length) if length > 0 else b""
        return data[:size].decode(), status, answer_flags, size


def read(sock, path, flags):
    text, status, answer_flags, _ = exchange(sock, READ, path, flags, 8192)
    if status < 0:
        raise ValueError("error %d" % status)
    return text, answer_flags


class Tally:
    def __init__(self):
        self.lock = threading.Lock()
        self.answered = 0
        self.faults = []

    def note(self, fault=None):
        with self.lock:
            if fault is None:
                self.answered += 1
            else:
                self.faults.append(fault)

    def told(self, counted):
        """Prints the counts, and the first faults on stderr; the exit code."""
        print("%s %d, faults %d" % (counted, self.answered, len(self.faults)))
        for fault in self.faults[:10]:
            print(fault, file=sys.stderr)
        return 0 if self.answered > 0 and not self.faults else 1


def run_all(threads):
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


def check(tally, path, expected, text):
    if abs(float(text) - expected) > 1e-6:
        tally.note("%s: %r, not %s" % (path, text, expected))
    else:
        tally.note()


def own_connections(host, port, deadline, path, expected, tally):
    while time.monotonic() < deadline:
        try:
            with socket.create_connection((host, port), timeout=30) as sock:
                text, _ = read(sock, path, 0)
            check(tally, path, expected, text)
        except (OSError, ValueError) as error:
            tally.note("%s: %s" % (path, error))


def shared_connection(host, port, deadline, paths, tally):
    lock = threading.Lock()
    state = {"sock": None}

    def one(path, expected):
        with lock:
            try:
                if state["sock"] is None:
                    state["sock"] = socket.create_connection((host, port), timeout=30)
                text, flags = read(state["sock"], path, PERSISTENT)
                if not flags & PERSISTENT:
                    state["sock"].close()
                    state["sock"] = None
                check(tally, path, expected, text)
            except (OSError, ValueError) as error:
                if state["sock"] is not None:
                    state["sock"].close()
                state["sock"] = None
                tally.note("shared %s: %s" % (path, error))

    def loop(path, expected):
        while time.monotonic() < deadline:
            one(path, expected)

    threads = [threading.Thread(target=loop, args=each) for each in paths]
    run_all(threads)
    if state["sock"] is not None:
        state["sock"].close()


def main():
    host, port, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    paths = [(item.split("=")[0], float(item.split("=")[1])) for item in sys.argv[4:]]
    deadline = time.monotonic() + seconds
    tally = Tally()
    threads = [threading.Thread(target=own_connections, args=(host, port, deadline, p, v, tally))
               for p, v in paths]
    threads.append(threading.Thread(target=shared_connection,
                                    args=(host, port, deadline, paths, tally)))
    run_all(threads)
    return tally.told("answered")


if __name__ == "__main__":
    sys.exit(main())
